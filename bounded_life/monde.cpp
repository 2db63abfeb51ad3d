// monde.cpp: the bounded world's block, its clearing and toggling, the exact
// neighbour sum of the nine border cases and the generation step, which sums
// the inside of the world in blocks of eight cells the compiler can vectorise.
#include "monde.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

int taille_monde_delimitee = 20;
int tailleAffichage = 30;
const int naissance[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
const int survie[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};

// The one way this program ends for want of memory: one line on stderr and
// status 1, through the same _Exit as torus_life's failOutOfMemory (whose
// comment says why), so both programs end alike. Standard output is flushed
// by hand since _Exit does not.
[[noreturn]] static void quitteFauteDeMemoire(long long cellules)
{
    std::fprintf(stderr, "Mémoire insuffisante pour %lld cellules du monde.\n", cellules);
    std::fflush(stdout);
    std::_Exit(1);
}

// Memory for the world or for a step: the program cannot go on without it.
static std::vector<int> blocDeCellules(long long cellules)
{
    try {
        return std::vector<int>(static_cast<size_t>(cellules), 0);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    quitteFauteDeMemoire(cellules);
}

std::vector<int> allocationMonde(int capacite)
{
    return blocDeCellules(static_cast<long long>(capacite) * capacite);
}

int capaciteMonde(const std::vector<int>& monde)
{
    const long long cellules = static_cast<long long>(monde.size());
    long long k = static_cast<long long>(std::sqrt(static_cast<double>(cellules)));
    // The square root of a double may be one off either way for large blocks.
    while (k * k > cellules) {
        --k;
    }
    while ((k + 1) * (k + 1) <= cellules) {
        ++k;
    }
    return static_cast<int>(k);
}

void initMonde(std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    std::fill(monde.begin(), monde.begin() + static_cast<long long>(n) * n, 0);
}

void changeCellule(std::vector<int>& monde, int clic_x, int clic_y)
{
    const int n = taille_monde_delimitee;
    const long long bord = static_cast<long long>(n) * tailleAffichage;
    // Tested before dividing: -29 / 30 is 0 and would land on the first cell.
    if (clic_x < 0 || clic_y < 0 || clic_x >= bord || clic_y >= bord) {
        return;
    }
    const int colonne = clic_x / tailleAffichage;
    const int ligne = clic_y / tailleAffichage;
    int& cellule = monde[static_cast<size_t>(colonne) * n + ligne];
    cellule = (cellule == 0) ? 1 : 0;
}

// Value of cell (x, y) of a world of n cells per side, widened for summing.
static long long valeurCellule(const std::vector<int>& monde, int n, int x, int y)
{
    return monde[static_cast<size_t>(x) * n + y];
}

int nombreVoisinsVivants(const std::vector<int>& monde, int cel_x, int cel_y)
{
    const int n = taille_monde_delimitee;
    const int x = cel_x;
    const int y = cel_y;
    const int d = n - 1;
    // 64 bits hold any sum of eight ints, whatever a level put in the world.
    long long nbrVoisinsVivants = 0;
    if (x == 0 && y == 0) {
        nbrVoisinsVivants = valeurCellule(monde, n, x + 1, y) + valeurCellule(monde, n, x, y + 1) +
                            valeurCellule(monde, n, x + 1, y + 1);
    } else if (x == 0 && y == d) {
        nbrVoisinsVivants = valeurCellule(monde, n, x + 1, y) + valeurCellule(monde, n, x, y - 1) +
                            valeurCellule(monde, n, x + 1, y - 1);
    } else if (x == d && y == 0) {
        nbrVoisinsVivants = valeurCellule(monde, n, x - 1, y) + valeurCellule(monde, n, x, y + 1) +
                            valeurCellule(monde, n, x - 1, y + 1);
    } else if (x == d && y == d) {
        nbrVoisinsVivants = valeurCellule(monde, n, x - 1, y) + valeurCellule(monde, n, x, y - 1) +
                            valeurCellule(monde, n, x - 1, y - 1);
    } else if (x == 0) {
        nbrVoisinsVivants =
            valeurCellule(monde, n, x, y - 1) + valeurCellule(monde, n, x + 1, y - 1) +
            valeurCellule(monde, n, x + 1, y) + valeurCellule(monde, n, x + 1, y + 1) +
            valeurCellule(monde, n, x, y + 1);
    } else if (x == d) {
        nbrVoisinsVivants =
            valeurCellule(monde, n, x, y - 1) + valeurCellule(monde, n, x - 1, y - 1) +
            valeurCellule(monde, n, x - 1, y) + valeurCellule(monde, n, x - 1, y + 1) +
            valeurCellule(monde, n, x, y + 1);
    } else if (y == 0) {
        nbrVoisinsVivants =
            valeurCellule(monde, n, x - 1, y) + valeurCellule(monde, n, x - 1, y + 1) +
            valeurCellule(monde, n, x, y + 1) + valeurCellule(monde, n, x + 1, y + 1) +
            valeurCellule(monde, n, x + 1, y);
    } else if (y == d) {
        nbrVoisinsVivants =
            valeurCellule(monde, n, x - 1, y) + valeurCellule(monde, n, x - 1, y - 1) +
            valeurCellule(monde, n, x, y - 1) + valeurCellule(monde, n, x + 1, y - 1) +
            valeurCellule(monde, n, x + 1, y);
    } else {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) {
                    nbrVoisinsVivants += valeurCellule(monde, n, x + dx, y + dy);
                }
            }
        }
    }
    // Saturating keeps a sum past the int range outside 0..8, as it truly is.
    return static_cast<int>(std::clamp<long long>(nbrVoisinsVivants, INT_MIN, INT_MAX));
}

// Next value of a cell holding v whose neighbour sum is n. The tables are read
// at constant indices only, so the compiler folds them into a few compares and
// the block loop below keeps no lookup that would stop it being vectorised. A
// sum outside 0..8 matches no index: a live cell dies, a dead one stays dead.
static inline int prochaineValeur(int v, int n)
{
    int naitre = 0;
    int survivre = 0;
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        naitre |= (n == k) & (naissance[k] == 1);
        survivre |= (n == k) & (survie[k] != 0);
    }
    // Masks instead of branches, so that the block loop has no control flow.
    const int estVivante = -static_cast<int>(v == 1);
    const int estMorte = -static_cast<int>(v == 0);
    return (survivre & estVivante) | (naitre & estMorte) | (v & ~(estVivante | estMorte));
}

// Non-zero when v lies outside [-2^28, 2^28). Eight values inside that range
// add up inside the int range, so wrapping 32-bit sums of them are exact.
static inline unsigned horsPlage(int v)
{
    return (static_cast<unsigned>(v) + 0x10000000u) >> 29;
}

// True when no cell of the column is horsPlage.
static bool colonneSansDebordement(const int* colonne, int n)
{
    unsigned grand = 0;
    int y = 0;
    for (; y + 8 <= n; y += 8) {
        for (int k = 0; k < 8; ++k) {
            grand |= horsPlage(colonne[y + k]);
        }
    }
    for (; y < n; ++y) {
        grand |= horsPlage(colonne[y]);
    }
    return grand == 0;
}

// Rows 1 up to the last whole block of eight before row n - 1 of an inside
// column, from the old columns g (x - 1), c (x) and d (x + 1), with wrapping
// 32-bit sums; returns the first row left. Each block is a fixed loop of eight
// so the compiler vectorises it; the pointers never overlap (sortie is scratch).
// The values of d in those rows are checked on the way into grand.
static int lignesRapides(const int* __restrict g, const int* __restrict c, const int* __restrict d,
                         int* __restrict sortie, int n, unsigned& grand)
{
    int y = 1;
    for (; y + 8 <= n - 1; y += 8) {
        for (int k = 0; k < 8; ++k) {
            const int i = y + k;
            grand |= horsPlage(d[i]);
            const unsigned somme =
                static_cast<unsigned>(g[i - 1]) + static_cast<unsigned>(g[i]) +
                static_cast<unsigned>(g[i + 1]) + static_cast<unsigned>(c[i - 1]) +
                static_cast<unsigned>(c[i + 1]) + static_cast<unsigned>(d[i - 1]) +
                static_cast<unsigned>(d[i]) + static_cast<unsigned>(d[i + 1]);
            sortie[i] = prochaineValeur(c[i], static_cast<int>(somme));
        }
    }
    return y;
}

// Next generation of column x into sortie, from the unchanged columns x - 1 to
// x + 1; returns whether column x + 1 has no horsPlage value. sures: columns
// x - 1 and x have none, so an inside column may take the fast rows, which are
// computed again through the exact sum should column x + 1 turn out to hold a
// large value. The top and bottom rows and the tail always take the exact sum.
static bool colonneSuivante(const std::vector<int>& monde, int n, int x, bool sures, int* sortie)
{
    const int* c = monde.data() + static_cast<size_t>(x) * n;
    const int* d = c + n;
    int y = 0;
    bool droiteSure = true;
    if (x > 0 && x < n - 1 && sures) {
        unsigned grand = horsPlage(d[0]);
        y = lignesRapides(c - n, c, d, sortie, n, grand);
        for (int i = y; i < n; ++i) {
            grand |= horsPlage(d[i]);
        }
        droiteSure = grand == 0;
        if (droiteSure) {
            sortie[0] = prochaineValeur(c[0], nombreVoisinsVivants(monde, x, 0));
        } else {
            y = 0;
        }
    } else if (x < n - 1) {
        droiteSure = colonneSansDebordement(d, n);
    }
    for (; y < n; ++y) {
        sortie[y] = prochaineValeur(c[y], nombreVoisinsVivants(monde, x, y));
    }
    return droiteSure;
}

// Column by column: mondeSuivant holds the next generation two columns at a
// time. New column x waits there and is written back only once column x + 1
// is done, so every sum reads the old generation, and the world is read and
// written once per step with a scratch of 2N cells instead of N*N.
void reglesEvolutions(std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    std::vector<int> mondeSuivant = blocDeCellules(2LL * n);
    int* colonnes[2] = {mondeSuivant.data(), mondeSuivant.data() + n};
    int* const debut = monde.data();

    bool gaucheSure = true;
    bool centreSure = colonneSansDebordement(debut, n);
    for (int x = 0; x < n; ++x) {
        const bool droiteSure =
            colonneSuivante(monde, n, x, gaucheSure && centreSure, colonnes[x & 1]);
        if (x > 0) {
            std::memcpy(debut + static_cast<size_t>(x - 1) * n, colonnes[(x - 1) & 1],
                        sizeof(int) * n);
        }
        gaucheSure = centreSure;
        centreSure = droiteSure;
    }
    std::memcpy(debut + static_cast<size_t>(n - 1) * n, colonnes[(n - 1) & 1], sizeof(int) * n);
}
