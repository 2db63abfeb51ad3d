// etape.cpp: the generation step of the bounded world (reglesEvolutions) and
// its kernels, on SSE2 registers or on AVX2 ones where the processor has it.
// A world of 0s and 1s alone is stepped in place, a byte to a cell, four
// segments of a column packed side by side in each 32-bit lane; a world holding other
// values goes column by column through a scratch, four or eight cells to a
// register, with exact sums wherever a value is large.
#include "etape.h"

#include "monde.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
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

template <typename V> static inline __attribute__((always_inline)) V charge(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> static inline __attribute__((always_inline)) void range(void* p, const V& v)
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

// True when the tables are those of B3/S23, as they stand: read at constant
// indices, the test folds to a constant and only one branch of its caller is
// compiled.
static inline bool tablesB3S23()
{
    bool b3s23 = true;
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        b3s23 = b3s23 && (naissance[k] == 1) == (k == 3) && (survie[k] != 0) == (k == 2 || k == 3);
    }
    return b3s23;
}

// The same for cells that hold only 0 and 1, byte by byte, in fewer
// operations: all ones in a lane whose cell lives, 0 elsewhere. Under
// B3/S23 a cell lives when its sum, with its own bit set in, makes 3 (2 or 3
// for a live cell, 3 for a dead one); under other tables, the tables folded.
template <typename V>
static inline __attribute__((always_inline)) V prochainesValeursZeroUn(const V& v, const V& s)
{
    if (tablesB3S23()) {
        return (V)((s | v) == 3);
    }
    V vivante = {};
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) {
        const bool survit = survie[k] != 0;
        const bool nait = naissance[k] == 1;
        if (survit && nait) {
            vivante |= (V)(s == static_cast<unsigned char>(k));
        } else if (survit) {
            vivante |= (V)(s == static_cast<unsigned char>(k)) & v;
        } else if (nait) {
            vivante |= (V)(s == static_cast<unsigned char>(k)) & (v ^ 1);
        }
    }
    return vivante;
}

// ---- a world of 0s and 1s, in place, four cells to each 32-bit lane

// Only 0s and 1s: a cell fits in a byte, and so do the sums of three (at most
// 3) and of nine of them (at most 9). Each column is cut into four segments
// of q = ceil(n / 4) rows, and its four segments are packed side by side into
// a column of q 32-bit words: byte j of word y holds the cell of row j q + y.
// The word above (y - 1) and the word below (y + 1) then hold in each byte
// the cells above and below, and the packed columns on either side the cells
// beside, each in the same byte: adds of words, which never carry from one
// byte into the next, sum four cells at once, and a vector of eight words
// steps 32 cells. Words -1 and q are the halos, the rows just outside each
// segment; a row outside the world packs as 0.

// Where the packed columns of the step's scratch start: a few zeros before
// and after each, for word -1 and for the loads one word down.
constexpr int marge = 16;

// The bytes of a vector of words, for the comparisons done byte by byte.
template <int taille> struct OctetsParTaille {
    typedef unsigned char Type __attribute__((vector_size(taille)));
};
template <typename V> using Octets = typename OctetsParTaille<sizeof(V)>::Type;

// Byte j of a word, as a cell.
static inline int octet(unsigned mot, int j)
{
    return static_cast<int>((mot >> (8 * j)) & 0xffu);
}

// The number of words, from 0, whose four cells all lie in the column: the
// last segment may be shorter than the others, or empty.
static inline int motsComplets(int n, int q)
{
    return std::max(0, std::min(q, n - 3 * q));
}

// Word y (-1 to q) of the packed column c, one cell at a time.
static inline unsigned motEmpaquete(const int* c, int n, int q, int y)
{
    unsigned mot = 0;
    for (int j = 0; j < 4; ++j) {
        const int rangee = j * q + y;
        if (rangee >= 0 && rangee < n) {
            mot |= static_cast<unsigned>(c[rangee]) << (8 * j);
        }
    }
    return mot;
}

// The column c of n cells packed into p, words -1 to q, a word at a time.
static void empaquetteMotAMot(const int* c, unsigned* p, int n, int q)
{
    for (int y = -1; y <= q; ++y) {
        p[y] = motEmpaquete(c, n, q, y);
    }
}

// Word y of s, for y from 0 to q - 1, takes the vertical sum of word y of the
// packed column p: the sum of that word and of the two beside it, byte by
// byte the sum of a cell and of those above and below it.
static void sommesVerticales(const unsigned* p, unsigned* s, int q)
{
    for (int y = 0; y < q; ++y) {
        s[y] = p[y - 1] + p[y] + p[y + 1];
    }
}

// Where a step of one column finds its data and puts its results. Column x
// is stepped while column x + 1, packed the time before, has its vertical
// sums taken and column x + 2 is packed: the three go in one pass.
struct PasDeColonne {
    const int* aPaqueter;     // column x + 2 (zeros past the world)
    unsigned* paquet;         // its packed column, words -1 to q
    const unsigned* suivante; // packed column x + 1 (zeros past the world)
    unsigned* sommes;         // its vertical sums, words 0 to q - 1
    const unsigned* gauche;   // vertical sums of column x - 1 (zeros at the edge)
    const unsigned* centre;   // those of column x
    const unsigned* ici;      // packed column x
    int* colonne;             // column x, written
};

// The number of ints before the first of c on a boundary of a vector V.
template <typename V> static inline int motsAvantAlignement(const int* c)
{
    return static_cast<int>((sizeof(V) - reinterpret_cast<uintptr_t>(c) % sizeof(V)) % sizeof(V) /
                            sizeof(int));
}

// Words debut to fin - 1 of one column's step (see pasDeColonne), a word at a
// time.
static void pasDeColonneMotAMot(const PasDeColonne& pas, int n, int q, int debut, int fin)
{
    for (int y = debut; y < fin; ++y) {
        pas.paquet[y] = motEmpaquete(pas.aPaqueter, n, q, y);
        pas.sommes[y] = pas.suivante[y - 1] + pas.suivante[y] + pas.suivante[y + 1];
        const unsigned voisins = pas.gauche[y] + pas.centre[y] + pas.sommes[y] - pas.ici[y];
        for (int j = 0; j < 4 && j * q + y < n; ++j) {
            pas.colonne[j * q + y] = prochaineValeur(octet(pas.ici[y], j), octet(voisins, j));
        }
    }
}

// Words y to y + voies - 1 of one column's step (see PasDeColonne), all of
// their cells in the column. The vertical sums of the columns on the left, of
// the cell's own and on the right make the cell's 3 by 3 square, the cell
// included. The column after x + 2 is asked of memory meanwhile, once a cache
// line of each segment: the processor's own prefetch falls behind on four
// streams. Nothing read is written, so words done twice come out the same.
template <typename V>
static inline __attribute__((always_inline)) void motsSuivants(const PasDeColonne& pas, int n,
                                                               int q, int y)
{
    const int* __restrict s0 = pas.aPaqueter + y;
    const int* __restrict s1 = s0 + q;
    const int* __restrict s2 = s1 + q;
    const int* __restrict s3 = s2 + q;
    range<V>(pas.paquet + y,
             charge<V>(s0) | charge<V>(s1) << 8 | charge<V>(s2) << 16 | charge<V>(s3) << 24);
    if (y % 16 == 0) {
        __builtin_prefetch(s0 + n);
        __builtin_prefetch(s1 + n);
        __builtin_prefetch(s2 + n);
        __builtin_prefetch(s3 + n);
    }
    const unsigned* __restrict suivante = pas.suivante + y;
    const V droite = charge<V>(suivante - 1) + charge<V>(suivante) + charge<V>(suivante + 1);
    range<V>(pas.sommes + y, droite);
    const V v = charge<V>(pas.ici + y);
    const V voisins = charge<V>(pas.gauche + y) + charge<V>(pas.centre + y) + droite - v;
    const V suivant = (V)prochainesValeursZeroUn<Octets<V>>((Octets<V>)v, (Octets<V>)voisins);
    int* __restrict c0 = pas.colonne + y;
    int* __restrict c1 = c0 + q;
    int* __restrict c2 = c1 + q;
    int* __restrict c3 = c2 + q;
    range<V>(c0, suivant & 1);
    range<V>(c1, (suivant >> 8) & 1);
    range<V>(c2, (suivant >> 16) & 1);
    range<V>(c3, suivant >> 31);
}

// One column's step (see PasDeColonne), n cells to a column, a vector of
// words at a time where it can: the first vector where the world's ints lie
// on a vector's boundary (when the column does) is at word aligne, and the
// vectors before and after the aligned ones overlap them.
template <typename V>
static inline __attribute__((always_inline)) void pasDeColonne(const PasDeColonne& pas, int n,
                                                               int q, int aligne)
{
    constexpr int voies = sizeof(V) / sizeof(int);
    const int complets = motsComplets(n, q);
    if (complets >= voies) {
        int y = std::min(aligne, complets - voies);
        if (y > 0) {
            motsSuivants<V>(pas, n, q, 0);
        }
        for (; y + voies <= complets; y += voies) {
            motsSuivants<V>(pas, n, q, y);
        }
        if (y < complets) {
            motsSuivants<V>(pas, n, q, complets - voies);
        }
    } else {
        pasDeColonneMotAMot(pas, n, q, 0, complets);
    }
    pasDeColonneMotAMot(pas, n, q, complets, q);
    pas.paquet[-1] = motEmpaquete(pas.aPaqueter, n, q, -1);
    pas.paquet[q] = motEmpaquete(pas.aPaqueter, n, q, q);
}

// The whole world of n by n 0s and 1s, column by column, in place: column x
// is written only once the columns on its right are packed. The scratch
// holds, pas words apart, three packed columns and three columns of vertical
// sums turning round, a packed column of zeros and a column of n zeros for
// the columns past the right edge. Each cell is thus read from memory once
// and written once.
template <typename V>
static inline __attribute__((always_inline)) void mondeZeroUn(int* monde, int n, unsigned* bloc,
                                                              int pas)
{
    const int q = (n + 3) / 4;
    // The scratch's words from that of the first column's aligned vectors on
    // lie on vector boundaries, as the world's ints do from there on in every
    // column when n is a multiple of the vector's lanes (bloc is on a cache
    // line, pas a multiple of 16 words).
    const int decalage = motsAvantAlignement<V>(monde);
    auto colonne = [bloc, pas, decalage](int k) {
        return bloc + static_cast<size_t>(k) * pas + marge - decalage;
    };
    unsigned* paquets[3] = {colonne(0), colonne(1), colonne(2)};
    unsigned* sommes[3] = {colonne(3), colonne(4), colonne(5)};
    const unsigned* paquetDeZeros = colonne(6);
    const int* zeros = reinterpret_cast<const int*>(colonne(7));
    empaquetteMotAMot(monde, paquets[0], n, q);
    empaquetteMotAMot(monde + n, paquets[1], n, q);
    sommesVerticales(paquets[0], sommes[0], q);
    for (int x = 0; x < n; ++x) {
        int* c = monde + static_cast<size_t>(x) * n;
        const PasDeColonne etape = {
            x + 2 < n ? c + 2 * static_cast<size_t>(n) : zeros,
            paquets[(x + 2) % 3],
            x + 1 < n ? paquets[(x + 1) % 3] : paquetDeZeros,
            sommes[(x + 1) % 3],
            x > 0 ? sommes[(x - 1) % 3] : paquetDeZeros,
            sommes[x % 3],
            paquets[x % 3],
            c,
        };
        pasDeColonne<V>(etape, n, q, motsAvantAlignement<V>(c));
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

static void mondeZeroUnBase(int* monde, int n, unsigned* bloc, int pas)
{
    mondeZeroUn<Quatre>(monde, n, bloc, pas);
}

static void colonneRapideBase(const int* g, const int* c, const int* d, int* sortie, int n)
{
    colonneRapide<Quatre>(g, c, d, sortie, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void mondeZeroUnAvx2(int* monde, int n, unsigned* bloc,
                                                            int pas)
{
    mondeZeroUn<Huit>(monde, n, bloc, pas);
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
static void mondeZeroUnAvx2(int* monde, int n, unsigned* bloc, int pas)
{
    mondeZeroUnBase(monde, n, bloc, pas);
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
// in place with a scratch of a few columns. The scratch's columns are padded
// so that they do not fall on the same cache sets as the world's when N is a
// power of two.
static void mondeSansAutres(std::vector<int>& monde, int n)
{
    const int q = (n + 3) / 4;
    const int pas = (q + 15) / 16 * 16 + 3 * marge;
    // Seven columns and n zeros, from a cache line on.
    std::vector<unsigned> bloc(7 * static_cast<size_t>(pas) + n + 16);
    unsigned* debut = bloc.data();
    debut += (64 - reinterpret_cast<uintptr_t>(debut) % 64) % 64 / sizeof(unsigned);
    // A column too short for one AVX2 vector of words (N below 32) would go a
    // word at a time; the baseline kernel's shorter vectors still fit.
    if (etapeAvx2 && motsComplets(n, q) >= static_cast<int>(sizeof(Huit) / sizeof(int))) {
        mondeZeroUnAvx2(monde.data(), n, debut, pas);
    } else {
        mondeZeroUnBase(monde.data(), n, debut, pas);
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
