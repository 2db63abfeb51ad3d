// monde.cpp: the bounded world's block and every write of it but the step
// (clearing, toggling, single cells, a level's values), each keeping the count
// of cells holding values other than 0 and 1; that count's walk; and the exact
// neighbour sum of the nine border cases. The step is in etape.cpp.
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
long long cellulesAutres = 0;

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

std::vector<int> blocDeCellules(long long cellules)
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
    std::vector<int> monde = blocDeCellules(static_cast<long long>(capacite) * capacite);
    cellulesAutres = 0;
    return monde;
}

// 1 for a value other than 0 and 1, 0 for those two.
static long long estAutre(int valeur)
{
    return static_cast<unsigned>(valeur) > 1u ? 1 : 0;
}

long long compteCellulesAutres(const std::vector<int>& monde)
{
    const long long total = static_cast<long long>(taille_monde_delimitee) * taille_monde_delimitee;
    const int* cellules = monde.data();
    // Blocks of eight with one counter per lane, so the compiler vectorises it.
    long long parVoie[8] = {};
    long long i = 0;
    for (; i + 8 <= total; i += 8) {
        for (int k = 0; k < 8; ++k) {
            parVoie[k] += estAutre(cellules[i + k]);
        }
    }
    long long autres = 0;
    for (; i < total; ++i) {
        autres += estAutre(cellules[i]);
    }
    for (const long long a : parVoie) {
        autres += a;
    }
    return autres;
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
    cellulesAutres = 0;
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
    const int avant = monde[static_cast<size_t>(colonne) * n + ligne];
    ecritCellule(monde, colonne, ligne, avant == 0 ? 1 : 0);
}

void ecritCellule(std::vector<int>& monde, int x, int y, int valeur)
{
    int& cellule = monde[static_cast<size_t>(x) * taille_monde_delimitee + y];
    cellulesAutres += estAutre(valeur) - estAutre(cellule);
    cellule = valeur;
}

// Rows of a level stored together: each column then takes this many
// consecutive ints (a cache line's worth) at a time, instead of one int a whole column
// away from the last.
static const size_t lignesParBande = 16;

// Sets the size to taille and stores valeur(k), for k below cellules (at most
// taille*taille), in cell (k mod taille, k div taille). The cells past the
// last value keep what the block holds under the new stride, so the count
// comes from a walk over the whole world.
template <typename Valeur>
static void placeEnBandes(std::vector<int>& monde, int taille, size_t cellules, Valeur valeur)
{
    taille_monde_delimitee = taille;
    const size_t cote = static_cast<size_t>(taille);
    cellules = std::min(cellules, cote * cote);
    int* const bloc = monde.data();
    const size_t lignesCompletes = cellules / cote;
    size_t ligne = 0;
    for (; ligne + lignesParBande <= lignesCompletes; ligne += lignesParBande) {
        for (size_t colonne = 0; colonne < cote; ++colonne) {
            int* const cellule = bloc + colonne * cote + ligne;
            for (size_t l = 0; l < lignesParBande; ++l) {
                cellule[l] = valeur((ligne + l) * cote + colonne);
            }
        }
    }
    // The last rows, fewer than a band and perhaps cut short, a value at a time.
    for (size_t k = ligne * cote; k < cellules; ++k) {
        bloc[(k % cote) * cote + k / cote] = valeur(k);
    }
    cellulesAutres = compteCellulesAutres(monde);
}

void placeValeurs(std::vector<int>& monde, int taille, const std::vector<int>& valeurs)
{
    placeEnBandes(monde, taille, valeurs.size(), [&valeurs](size_t k) { return valeurs[k]; });
}

void placeValeursBinaires(std::vector<int>& monde, int taille, const std::vector<uint64_t>& bits,
                          size_t nombre)
{
    placeEnBandes(monde, taille, nombre, [&bits](size_t k) { return valeurBit(bits, k); });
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
