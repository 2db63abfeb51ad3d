// monde.cpp: the bounded world's block, its clearing and toggling, the exact
// neighbour sum of the nine border cases, the count of cells holding values
// other than 0 and 1, and the generation step, which works down each column
// four cells at a time in SSE2, or eight in AVX2 where the processor has it.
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
    std::vector<int> monde = blocDeCellules(static_cast<long long>(capacite) * capacite);
    cellulesAutres = 0;
    return monde;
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
            parVoie[k] += (static_cast<unsigned>(cellules[i + k]) > 1u) ? 1 : 0;
        }
    }
    long long autres = 0;
    for (; i < total; ++i) {
        autres += (static_cast<unsigned>(cellules[i]) > 1u) ? 1 : 0;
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
    int& cellule = monde[static_cast<size_t>(colonne) * n + ligne];
    if (static_cast<unsigned>(cellule) > 1u) {
        --cellulesAutres;
    }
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
// at constant indices only, so the compiler folds them into a few compares. A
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
    // One accumulator per lane in blocks of eight, so the compiler vectorises it.
    unsigned grand[8] = {};
    int y = 0;
    for (; y + 8 <= n; y += 8) {
        for (int k = 0; k < 8; ++k) {
            grand[k] |= horsPlage(colonne[y + k]);
        }
    }
    for (; y < n; ++y) {
        grand[0] |= horsPlage(colonne[y]);
    }
    unsigned tous = 0;
    for (const unsigned g : grand) {
        tous |= g;
    }
    return tous == 0;
}

// Cells side by side in a column, worked on together: four in an SSE2
// register, the baseline of every x86-64, or eight in an AVX2 register.
// Unsigned, so that sums wrap as the range check above allows.
typedef unsigned Quatre __attribute__((vector_size(16)));
typedef unsigned Huit __attribute__((vector_size(32)));
// The helpers below that take or give such a vector are always inlined, so no
// call ever passes one and the ABI GCC warns about never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V> static inline __attribute__((always_inline)) V charge(const int* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lanes of the block before and of this one moved down by a row: lane i
// holds row i - 1 of this block.
template <typename V>
static inline __attribute__((always_inline)) V rangeeDessus(const V& avant, const V& ici)
{
    if constexpr (sizeof(V) == 32) {
        return __builtin_shufflevector(avant, ici, 7, 8, 9, 10, 11, 12, 13, 14);
    } else {
        return __builtin_shufflevector(avant, ici, 3, 4, 5, 6);
    }
}

// Lane i holds row i + 1 of this block, the last one the first of the next.
template <typename V>
static inline __attribute__((always_inline)) V rangeeDessous(const V& ici, const V& apres)
{
    if constexpr (sizeof(V) == 32) {
        return __builtin_shufflevector(ici, apres, 1, 2, 3, 4, 5, 6, 7, 8);
    } else {
        return __builtin_shufflevector(ici, apres, 1, 2, 3, 4);
    }
}

// The next values of cells holding v whose sums are s: prochaineValeur lane by
// lane, with the comparisons' all-ones lanes as masks.
template <typename V>
static inline __attribute__((always_inline)) V prochainesValeurs(const V& v, const V& s)
{
    V naitre = {};
    V survivre = {};
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        if (naissance[k] == 1) {
            naitre |= (V)(s == k);
        }
        if (survie[k] != 0) {
            survivre |= (V)(s == k);
        }
    }
    const V estVivante = (V)(v == 1);
    const V estMorte = (V)(v == 0);
    return (((survivre & estVivante) | (naitre & estMorte)) & 1) | (v & ~(estVivante | estMorte));
}

// The same for cells that hold only 0 and 1, in fewer operations: with the
// tables folded, a sum of 3 gives life whatever v is and a sum of 2 keeps v.
template <typename V>
static inline __attribute__((always_inline)) V prochainesValeursZeroUn(const V& v, const V& s)
{
    V vivante = {};
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        const bool survit = survie[k] != 0;
        const bool nait = naissance[k] == 1;
        if (survit && nait) {
            vivante |= (V)(s == k);
        } else if (survit) {
            vivante |= (V)(s == k) & v;
        } else if (nait) {
            vivante |= (V)(s == k) & (v ^ 1);
        }
    }
    return vivante & 1;
}

// Sum of row y of the three columns, wrapping.
static inline unsigned sommeRangee(const int* g, const int* c, const int* d, int y)
{
    return static_cast<unsigned>(g[y]) + static_cast<unsigned>(c[y]) + static_cast<unsigned>(d[y]);
}

// Every row of a column from the old columns g (left), c (itself) and d
// (right), none of them holding a horsPlage value, with wrapping 32-bit sums.
// A column on the world's edge is given a column of zeros for its missing
// side. Each block of rows is summed across the three columns once (three
// loads); the sums of the rows above and below come from the neighbouring
// blocks by a shuffle, zero beyond the top and the bottom row. The cell's own
// value is then taken off. zeroUn: the world holds only 0 and 1. The pointers
// never overlap: sortie is scratch.
template <typename V, bool zeroUn>
static inline __attribute__((always_inline)) void
colonneRapide(const int* __restrict g, const int* __restrict c, const int* __restrict d,
              int* __restrict sortie, int n)
{
    constexpr int voies = sizeof(V) / sizeof(int);
    const int blocs = n / voies;
    V avant = {};
    V ici = {};
    if (blocs > 0) {
        ici = charge<V>(g) + charge<V>(c) + charge<V>(d);
    }
    for (int k = 0; k < blocs; ++k) {
        const int y = k * voies;
        V apres = {};
        if (k + 1 < blocs) {
            apres = charge<V>(g + y + voies) + charge<V>(c + y + voies) + charge<V>(d + y + voies);
        } else if (y + voies < n) {
            apres[0] = sommeRangee(g, c, d, y + voies);
        }
        const V v = charge<V>(c + y);
        const V somme = rangeeDessus<V>(avant, ici) + ici + rangeeDessous<V>(ici, apres) - v;
        V resultat;
        if constexpr (zeroUn) {
            resultat = prochainesValeursZeroUn<V>(v, somme);
        } else {
            resultat = prochainesValeurs<V>(v, somme);
        }
        std::memcpy(sortie + y, &resultat, sizeof resultat);
        avant = ici;
        ici = apres;
    }
    for (int y = blocs * voies; y < n; ++y) {
        unsigned somme = sommeRangee(g, c, d, y) - static_cast<unsigned>(c[y]);
        if (y > 0) {
            somme += sommeRangee(g, c, d, y - 1);
        }
        if (y + 1 < n) {
            somme += sommeRangee(g, c, d, y + 1);
        }
        sortie[y] = prochaineValeur(c[y], static_cast<int>(somme));
    }
}

static void colonneRapideBase(const int* g, const int* c, const int* d, int* sortie, int n,
                              bool zeroUn)
{
    if (zeroUn) {
        colonneRapide<Quatre, true>(g, c, d, sortie, n);
    } else {
        colonneRapide<Quatre, false>(g, c, d, sortie, n);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void
colonneRapideAvx2(const int* g, const int* c, const int* d, int* sortie, int n, bool zeroUn)
{
    if (zeroUn) {
        colonneRapide<Huit, true>(g, c, d, sortie, n);
    } else {
        colonneRapide<Huit, false>(g, c, d, sortie, n);
    }
}

static bool processeurAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
// Never chosen (etapeAvx2 starts false); here so that the step compiles alike.
static void colonneRapideAvx2(const int* g, const int* c, const int* d, int* sortie, int n,
                              bool zeroUn)
{
    colonneRapideBase(g, c, d, sortie, n, zeroUn);
}

static bool processeurAvx2()
{
    return false;
}
#endif

bool etapeAvx2 = processeurAvx2();

// Next generation of column x into sortie. sures: none of the columns x - 1 to
// x + 1 holds a horsPlage value, so the wrapping sums are exact; otherwise
// every cell takes the exact sum of the nine cases.
static void colonneSuivante(const std::vector<int>& monde, int n, int x, bool sures, bool zeroUn,
                            const int* zeros, int* sortie)
{
    const int* c = monde.data() + static_cast<size_t>(x) * n;
    if (!sures) {
        for (int y = 0; y < n; ++y) {
            sortie[y] = prochaineValeur(c[y], nombreVoisinsVivants(monde, x, y));
        }
        return;
    }
    const int* g = x > 0 ? c - n : zeros;
    const int* d = x < n - 1 ? c + n : zeros;
    if (etapeAvx2) {
        colonneRapideAvx2(g, c, d, sortie, n, zeroUn);
    } else {
        colonneRapideBase(g, c, d, sortie, n, zeroUn);
    }
}

// Column by column: mondeSuivant holds the next generation two columns at a
// time. New column x waits there and is written back only once column x + 1
// is done, so every sum reads the old generation, and the world is read and
// written once per step with a scratch of 3N cells (the two columns and one of
// zeros for the edges) instead of N*N. A world holding only 0 and 1, as the
// count of other values tells, needs no look at the columns' ranges.
void reglesEvolutions(std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    std::vector<int> mondeSuivant = blocDeCellules(3LL * n);
    int* colonnes[2] = {mondeSuivant.data(), mondeSuivant.data() + n};
    const int* zeros = mondeSuivant.data() + 2LL * n;
    int* const debut = monde.data();
    const bool toutesSures = cellulesAutres == 0;

    bool gaucheSure = true;
    bool centreSure = toutesSures || colonneSansDebordement(debut, n);
    for (int x = 0; x < n; ++x) {
        bool droiteSure = true;
        if (!toutesSures && x < n - 1) {
            droiteSure = colonneSansDebordement(debut + static_cast<size_t>(x + 1) * n, n);
        }
        colonneSuivante(monde, n, x, gaucheSure && centreSure && droiteSure, toutesSures, zeros,
                        colonnes[x & 1]);
        if (x > 0) {
            std::memcpy(debut + static_cast<size_t>(x - 1) * n, colonnes[(x - 1) & 1],
                        sizeof(int) * n);
        }
        gaucheSure = centreSure;
        centreSure = droiteSure;
    }
    std::memcpy(debut + static_cast<size_t>(n - 1) * n, colonnes[(n - 1) & 1], sizeof(int) * n);
}
