// etape.cpp: the generation step of the bounded world (reglesEvolutions) and
// its kernels, four cells to an SSE2 register or eight to an AVX2 one where
// the processor has it. A world of 0s and 1s alone is stepped in place from
// the column sums of three columns; a world holding other values goes column
// by column through a scratch, with exact sums wherever a value is large.
#include "monde.h"

#include <cassert>
#include <cstring>
#include <vector>

const int naissance[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
const int survie[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};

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

template <typename V> static inline __attribute__((always_inline)) void range(int* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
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

// ---- a world of 0s and 1s, in place

// Row y of sommes takes the sum of rows y - 1, y and y + 1 of the column c of
// n cells, the rows beyond the top and the bottom counting as 0 (n >= 2).
// Unaligned loads one row up and one row down give the neighbours' rows. The
// next column, read by the next call, is asked of memory as this one is read:
// with the two passes over each column the processor's own prefetch falls
// behind on worlds larger than its caches (a prefetch past the block's end,
// for the last column, is harmless).
template <typename V>
static inline __attribute__((always_inline)) void sommesVerticales(const int* c, int* sommes, int n)
{
    constexpr int voies = sizeof(V) / sizeof(int);
    sommes[0] = c[0] + c[1];
    int y = 1;
    for (; y + voies < n; y += voies) {
        __builtin_prefetch(c + y + n);
        range<V>(sommes + y, charge<V>(c + y - 1) + charge<V>(c + y) + charge<V>(c + y + 1));
    }
    for (; y < n - 1; ++y) {
        sommes[y] = c[y - 1] + c[y] + c[y + 1];
    }
    sommes[n - 1] = c[n - 2] + c[n - 1];
}

// The next generation of the column c of n cells, written over it, from the
// column sums of the column on its left, of itself and of the one on its
// right: their total is the cell's 3 by 3 square, the cell included.
template <typename V>
static inline __attribute__((always_inline)) void
colonneZeroUn(const int* __restrict gauche, const int* __restrict centre,
              const int* __restrict droite, int* __restrict c, int n)
{
    constexpr int voies = sizeof(V) / sizeof(int);
    int y = 0;
    for (; y + voies <= n; y += voies) {
        const V v = charge<V>(c + y);
        const V carre = charge<V>(gauche + y) + charge<V>(centre + y) + charge<V>(droite + y);
        range<V>(c + y, prochainesValeursZeroUn<V>(v, carre - v));
    }
    for (; y < n; ++y) {
        c[y] = prochaineValeur(c[y], gauche[y] + centre[y] + droite[y] - c[y]);
    }
}

// The whole world of n by n 0s and 1s, column by column, in place. Three
// columns of sums turn round in sommes: those of column x - 1 were taken
// before it was overwritten, those of column x + 1 are taken just before
// column x is, and a column of zeros stands beyond each edge. Each column of
// the world is thus read from memory once and written once.
template <typename V>
static inline __attribute__((always_inline)) void mondeZeroUn(int* monde, int n, int* sommes,
                                                              int pas)
{
    int* zeros = sommes + 3LL * pas;
    int* gauche = zeros;
    int* centre = sommes;
    sommesVerticales<V>(monde, centre, n);
    for (int x = 0; x < n; ++x) {
        int* c = monde + static_cast<size_t>(x) * n;
        int* droite = zeros;
        if (x + 1 < n) {
            droite = sommes + static_cast<size_t>((x + 1) % 3) * pas;
            sommesVerticales<V>(c + n, droite, n);
        }
        colonneZeroUn<V>(gauche, centre, droite, c, n);
        gauche = centre;
        centre = droite;
    }
}

// ---- a world holding other values, through a scratch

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
// value is then taken off. The pointers never overlap: sortie is scratch.
template <typename V>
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
        range<V>(sortie + y, prochainesValeurs<V>(v, somme));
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

// ---- the two builds of the kernels and the choice between them

static void mondeZeroUnBase(int* monde, int n, int* sommes, int pas)
{
    mondeZeroUn<Quatre>(monde, n, sommes, pas);
}

static void colonneRapideBase(const int* g, const int* c, const int* d, int* sortie, int n)
{
    colonneRapide<Quatre>(g, c, d, sortie, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void mondeZeroUnAvx2(int* monde, int n, int* sommes, int pas)
{
    mondeZeroUn<Huit>(monde, n, sommes, pas);
}

__attribute__((target("avx2"))) static void colonneRapideAvx2(const int* g, const int* c,
                                                              const int* d, int* sortie, int n)
{
    colonneRapide<Huit>(g, c, d, sortie, n);
}

static bool processeurAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
// Never chosen (etapeAvx2 starts false); here so that the step compiles alike.
static void mondeZeroUnAvx2(int* monde, int n, int* sommes, int pas)
{
    mondeZeroUnBase(monde, n, sommes, pas);
}

static void colonneRapideAvx2(const int* g, const int* c, const int* d, int* sortie, int n)
{
    colonneRapideBase(g, c, d, sortie, n);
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
static void colonneSuivante(const std::vector<int>& monde, int n, int x, bool sures,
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
        colonneRapideAvx2(g, c, d, sortie, n);
    } else {
        colonneRapideBase(g, c, d, sortie, n);
    }
}

// Column by column: mondeSuivant holds the next generation two columns at a
// time. New column x waits there and is written back only once column x + 1
// is done, so every sum reads the old generation, and the world is read and
// written once per step with a scratch of 3N cells (the two columns and one of
// zeros for the edges) instead of N*N. A column is looked at for large values
// only where the world holds values other than 0 and 1.
static void mondeAvecAutres(std::vector<int>& monde, int n)
{
    std::vector<int> mondeSuivant = blocDeCellules(3LL * n);
    int* colonnes[2] = {mondeSuivant.data(), mondeSuivant.data() + n};
    const int* zeros = mondeSuivant.data() + 2LL * n;
    int* const debut = monde.data();

    bool gaucheSure = true;
    bool centreSure = colonneSansDebordement(debut, n);
    for (int x = 0; x < n; ++x) {
        bool droiteSure = true;
        if (x < n - 1) {
            droiteSure = colonneSansDebordement(debut + static_cast<size_t>(x + 1) * n, n);
        }
        colonneSuivante(monde, n, x, gaucheSure && centreSure && droiteSure, zeros,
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

// A world of 0s and 1s alone, as the count of other values tells, is stepped
// in place with three columns of sums and one of zeros as its scratch. The
// scratch's columns are padded so that they do not fall on the same cache
// sets as the world's when N is a power of two.
static void mondeSansAutres(std::vector<int>& monde, int n)
{
    const int pas = n + 16;
    std::vector<int> sommes = blocDeCellules(4LL * pas);
    if (etapeAvx2) {
        mondeZeroUnAvx2(monde.data(), n, sommes.data(), pas);
    } else {
        mondeZeroUnBase(monde.data(), n, sommes.data(), pas);
    }
}

void reglesEvolutions(std::vector<int>& monde)
{
    // Every write of the world keeps the count; a write that went round the
    // world's functions shows here in a debug build.
    assert(cellulesAutres == compteCellulesAutres(monde));
    const int n = taille_monde_delimitee;
    if (cellulesAutres == 0) {
        mondeSansAutres(monde, n);
    } else {
        mondeAvecAutres(monde, n);
    }
}
