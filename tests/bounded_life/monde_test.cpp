// monde_test.cpp: the bounded world: clearing, toggling under a click, the
// count of cells holding other values and the nine cases of the neighbour sum.
#include "cellules.h"
#include "etape.h"
#include "monde.h"
#include "monde_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

TEST_F(Monde, AllocationGivesAZeroBlockOfTheCapacity)
{
    // The last capacity makes a block of 4096 * 4096 = 16777216 cells, and the expected size is
    // multiplied as size_t. These blocks are local; the fixture's own one is not touched.
    for (const int capacite : {2, 3, 20, 4096}) {
        SCOPED_TRACE(capacite);
        const std::vector<int> bloc = allocationMonde(capacite);
        ASSERT_EQ(bloc.size(), static_cast<size_t>(capacite) * capacite);
        EXPECT_EQ(capaciteMonde(bloc), capacite);
        EXPECT_EQ(std::count(bloc.begin(), bloc.end(), 0), static_cast<long>(bloc.size()));
    }
}

TEST_F(Monde, InitClearsTheCurrentWorldOnly)
{
    // Filling the whole block with 7 first makes both halves of the check meaningful. With the
    // size lowered to 10, the world is the first 10 * 10 = 100 cells, and the other 400 - 100 =
    // 300 must still hold 7.
    std::fill(monde.begin(), monde.end(), 7);
    taille_monde_delimitee = 10;
    initMonde(monde);
    EXPECT_EQ(std::count(monde.begin(), monde.begin() + 100, 0), 100);
    EXPECT_EQ(std::count(monde.begin() + 100, monde.end(), 7), 300);
}

// ---- changeCellule

struct Clic {
    const char* nom;
    int x;
    int y;
    Cellules apres; // the world after one click on an empty 20 by 20 world
};

TEST_F(Monde, ClickTogglesTheCellUnderThePixel)
{
    // A cell is 30 pixels wide and high: 29 / 30 is 0, 30 / 30 is 1, 599 / 30 is 19, and 615 / 30
    // gives column 20, one past the end. Integer division rounds toward zero, so -1 and -29 would
    // both give 0; the negative cases therefore need a test of the pixel itself, not of the
    // quotient.
    const Clic clics[] = {
        {"bottom-right pixel of the first pitch", 29, 29, vivantes({{0, 0}})},
        {"first pixel of the second column", 30, 0, vivantes({{1, 0}})},
        {"inside (1, 2)", 45, 75, vivantes({{1, 2}})},
        {"last pixel of the world", 599, 599, vivantes({{19, 19}})},
        {"right of the world", 615, 40, {}},
        {"below the world", 40, 600, {}},
        {"left of the window", -1, 5, {}},
        {"above the window, where / 30 would give row 0", 5, -29, {}},
    };
    for (const Clic& clic : clics) {
        SCOPED_TRACE(clic.nom);
        // The world is emptied before each click; otherwise the cells set by earlier clicks would
        // show up in the next comparison.
        metCellules(monde, 20, {});
        changeCellule(monde, clic.x, clic.y);
        EXPECT_EQ(cellulesNonNulles(monde), clic.apres);
    }
}

TEST_F(Monde, ToggleTurnsAnyNonZeroValueToZero)
{
    // The first click must give 0 for whatever non-zero value is there, and the second must give 1
    // and not the old value. A toggle written as 1 - v would pass for 1 but turn 2 into -1.
    const int valeurs[] = {1, 2, -7, INT_MIN};
    for (const int valeur : valeurs) {
        SCOPED_TRACE(valeur);
        metCellules(monde, 20, {{{3, 4}, valeur}});
        changeCellule(monde, 3 * 30 + 1, 4 * 30 + 1);
        EXPECT_EQ(cellule(monde, 3, 4), 0);
        changeCellule(monde, 3 * 30 + 1, 4 * 30 + 1);
        EXPECT_EQ(cellule(monde, 3, 4), 1);
    }
}

TEST_F(Monde, ClickUsesTheStrideOfASmallerWorld)
{
    metCellules(monde, 10, {});
    changeCellule(monde, 45, 75); // cell (1, 2), position 1 * 10 + 2
    EXPECT_EQ(monde[12], 1);
    // 305 / 30 is 10, and position 10 * 10 + 0 = 100 still lies inside the 400-cell block. A
    // missing range check would write there without a crash, so the count of zeros over the whole
    // block is what reveals it: 400 less the one cell set above is 399.
    changeCellule(monde, 305, 5); // column 10 is past a 10-cell world
    EXPECT_EQ(std::count(monde.begin(), monde.end(), 0), 399);
}

// ---- placeValeurs and placeValeursBinaires

// Values placed over a 40 block whose every position p holds 5000 + p: a
// level's value k must land at position (k mod N) * N + k div N, and every
// other position keep its old value. The sizes and counts put the end of the
// values in a band of rows, on its edge, and in the rows after the last band.
struct Placement {
    int taille;
    size_t nombre; // values placed, at most taille * taille
};

const Placement placements[] = {
    {2, 4},     // the smallest world, whole
    {2, 3},     // and cut short
    {32, 1024}, // two whole bands
    {37, 1369}, // two bands and five rows
    {37, 745},  // in the second band: 20 rows and 5 values
    {40, 640},  // one band exactly
    {40, 607},  // short of one band: 15 rows and 7 values
    {40, 1327}, // after the two bands: 33 rows and 7 values
    {40, 0},    // no value at all
};

class Placements : public Monde {
  protected:
    void SetUp() override
    {
        prepare(40);
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 40; ++y) {
                ecritCellule(monde, x, y, 5000 + x * 40 + y);
            }
        }
        avant = monde;
    }

    // The block once the first nombre values of valeur(k) are placed at size taille.
    template <typename Valeur> std::vector<int> attendu(const Placement& p, Valeur valeur) const
    {
        std::vector<int> bloc = avant;
        for (size_t k = 0; k < p.nombre; ++k) {
            bloc[(k % p.taille) * p.taille + k / p.taille] = valeur(k);
        }
        return bloc;
    }

    std::vector<int> avant;
};

TEST_F(Placements, IntsGoToTheirCellsInRowOrder)
{
    for (const Placement& p : placements) {
        SCOPED_TRACE(std::to_string(p.taille) + " " + std::to_string(p.nombre));
        monde = avant;
        taille_monde_delimitee = 40;
        // Distinct values of both signs, 0 and 1 among them.
        const auto valeur = [](size_t k) { return static_cast<int>(k) - 5; };
        std::vector<int> valeurs(p.nombre);
        for (size_t k = 0; k < p.nombre; ++k) {
            valeurs[k] = valeur(k);
        }
        placeValeurs(monde, p.taille, valeurs);
        EXPECT_EQ(taille_monde_delimitee, p.taille);
        EXPECT_EQ(monde, attendu(p, valeur));
        EXPECT_EQ(cellulesAutres, autresComptees(monde));
    }
}

TEST_F(Placements, BitsGoToTheirCellsInRowOrder)
{
    for (const Placement& p : placements) {
        SCOPED_TRACE(std::to_string(p.taille) + " " + std::to_string(p.nombre));
        monde = avant;
        taille_monde_delimitee = 40;
        // An irregular run of 0s and 1s, so a value read from the wrong bit shows.
        const auto valeur = [](size_t k) { return static_cast<int>((k * 2654435761u >> 13) & 1u); };
        std::vector<uint64_t> bits((p.nombre + 63) / 64);
        for (size_t k = 0; k < p.nombre; ++k) {
            bits[k / 64] |= static_cast<uint64_t>(valeur(k)) << (k % 64);
        }
        placeValeursBinaires(monde, p.taille, bits, p.nombre);
        EXPECT_EQ(taille_monde_delimitee, p.taille);
        EXPECT_EQ(monde, attendu(p, valeur));
        EXPECT_EQ(cellulesAutres, autresComptees(monde));
    }
}

// ---- the count of cells holding other values

// Every change the world's operations make, each followed by the count against
// a walk: toggles of 0, 1 and other values, clicks off the world, steps (which
// keep other values), clearing, and a smaller size over a block that holds
// other values beyond it.
TEST_F(Monde, CountOfOtherValuesFollowsEveryChange)
{
    metCellules(monde, 20, {{{3, 4}, 2}, {{3, 5}, 1}, {{10, 10}, -7}, {{11, 10}, INT_MIN}});
    // The 1 at (3, 5) is an ordinary live cell and does not count; 2, -7 and INT_MIN do.
    ASSERT_EQ(cellulesAutres, 3);
    // The entries act on one world in turn, so their order matters. The count should go from 3 to
    // 2 when the 2 is toggled, stay at 2 through the first step, drop to 1 when INT_MIN is
    // toggled, and reach 0 at the clearing. Lambdas without captures are used because only those
    // convert to plain function pointers.
    const std::pair<const char*, void (*)(std::vector<int>&)> changements[] = {
        {"toggle of a 2", [](std::vector<int>& m) { changeCellule(m, 3 * 30, 4 * 30); }},
        {"toggle of a 0", [](std::vector<int>& m) { changeCellule(m, 0, 0); }},
        {"toggle of a 1", [](std::vector<int>& m) { changeCellule(m, 3 * 30, 5 * 30); }},
        {"click off the world", [](std::vector<int>& m) { changeCellule(m, 650, 10); }},
        {"step", [](std::vector<int>& m) { reglesEvolutions(m); }},
        {"toggle of INT_MIN", [](std::vector<int>& m) { changeCellule(m, 11 * 30, 10 * 30); }},
        {"second step", [](std::vector<int>& m) { reglesEvolutions(m); }},
        {"clearing", [](std::vector<int>& m) { initMonde(m); }},
    };
    for (const auto& [nom, changement] : changements) {
        SCOPED_TRACE(nom);
        changement(monde);
        EXPECT_EQ(cellulesAutres, autresComptees(monde));
    }
    // This holds because clearing is the last entry of the table; an entry added after it may need
    // another expected value.
    EXPECT_EQ(cellulesAutres, 0);
}

// ---- nombreVoisinsVivants

// Each cell of a 5 by 5 world holds its own bit, so a sum names the exact set
// of cells that were added.
static int bit(int x, int y)
{
    // Positions run from 0 to 24, so the largest value is 1 << 24 and even the sum of all 25 cells
    // fits in an int. Since the values are distinct powers of two, a neighbour that is missed,
    // added twice or taken from the wrong place changes the sum.
    return 1 << (5 * x + y);
}

struct CasVoisins {
    const char* nom;
    int x;
    int y;
    std::vector<std::pair<int, int>> voisins;
};

// Google Test finds this overload through the argument's type and prints the name in its messages
// instead of the object's raw bytes.
void PrintTo(const CasVoisins& cas, std::ostream* os)
{
    *os << cas.nom;
}

// The Test base comes in through Monde alone, and WithParamInterface adds just the parameter; this
// is how Google Test lets an existing fixture take parameters.
class NeufCas : public Monde, public ::testing::WithParamInterface<CasVoisins> {};

TEST_P(NeufCas, AddsExactlyTheNeighboursInTheWorld)
{
    const CasVoisins& cas = GetParam();
    // The world is 5 by 5 both times, first filling its block and then at the front of a 400-cell
    // one, so a stride taken from the capacity would fail in the second pass.
    for (const int capacite : {5, 20}) {
        SCOPED_TRACE(capacite);
        prepare(capacite);
        // This must come after prepare, which has just set the size to the capacity.
        taille_monde_delimitee = 5;
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 5; ++y) {
                ecritCellule(monde, x, y, bit(x, y));
            }
        }
        // For TopLeftCorner the neighbours (1, 0), (0, 1) and (1, 1) hold 32, 2 and 64, so the
        // expected sum is 98.
        int attendu = 0;
        for (const auto& [x, y] : cas.voisins) {
            attendu += bit(x, y);
        }
        EXPECT_EQ(nombreVoisinsVivants(monde, cas.x, cas.y), attendu);
    }
}

// Four corners, four edges and the interior make up the nine cases. The names also become part of
// the test names, where Google Test accepts only letters, digits and underscores, and each must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Monde5, NeufCas,
    ::testing::Values(CasVoisins{"TopLeftCorner", 0, 0, {{1, 0}, {0, 1}, {1, 1}}},
                      CasVoisins{"BottomLeftCorner", 0, 4, {{1, 4}, {0, 3}, {1, 3}}},
                      CasVoisins{"TopRightCorner", 4, 0, {{3, 0}, {4, 1}, {3, 1}}},
                      CasVoisins{"BottomRightCorner", 4, 4, {{3, 4}, {4, 3}, {3, 3}}},
                      CasVoisins{"LeftEdge", 0, 2, {{0, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}}},
                      CasVoisins{"RightEdge", 4, 2, {{4, 1}, {3, 1}, {3, 2}, {3, 3}, {4, 3}}},
                      CasVoisins{"TopEdge", 2, 0, {{1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 0}}},
                      CasVoisins{"BottomEdge", 2, 4, {{1, 4}, {1, 3}, {2, 3}, {3, 3}, {3, 4}}},
                      CasVoisins{"Interior",
                                 2,
                                 2,
                                 {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}}),
    [](const ::testing::TestParamInfo<CasVoisins>& parametre) {
        return std::string(parametre.param.nom);
    });

TEST_F(Monde, TwoByTwoCornersSeeTheOtherThree)
{
    // In a world of size 2 each column and row is at the border. The four values add to 15, so
    // each expected sum is 15 less the cell's own value: 14, 13, 11 and 7.
    metCellules(monde, 2, {{{0, 0}, 1}, {{1, 0}, 2}, {{0, 1}, 4}, {{1, 1}, 8}});
    EXPECT_EQ(nombreVoisinsVivants(monde, 0, 0), 14);
    EXPECT_EQ(nombreVoisinsVivants(monde, 1, 0), 13);
    EXPECT_EQ(nombreVoisinsVivants(monde, 0, 1), 11);
    EXPECT_EQ(nombreVoisinsVivants(monde, 1, 1), 7);
}

struct SommeExtreme {
    const char* nom;
    int voisins[8];
    int attendu;
};

TEST_F(Monde, SumOfExtremeValuesIsExactOrSaturated)
{
    // Eight INT_MIN would wrap to 0 in 32 bits and two INT_MAX to -2, so the sum needs a wider
    // type before it is clamped to the int range. In the cancelling case, two INT_MAX and two
    // INT_MIN make -2, and 2 + 2 + 1 brings the result to 3, which must come out exact.
    const SommeExtreme cas[] = {
        {"eight INT_MAX saturate high",
         {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
         INT_MAX},
        {"eight INT_MIN saturate low",
         {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
         INT_MIN},
        {"extremes cancel out to 3", {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 2, 2, 1, 0}, 3},
        {"two INT_MAX pass the int range", {INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0}, INT_MAX},
        {"5 and -2 add to 3", {5, -2, 0, 0, 0, 0, 0, 0}, 3},
    };
    // The eight positions around (1, 1), in the same order as the voisins array; the centre is
    // left out.
    const std::pair<int, int> autour[8] = {{0, 0}, {1, 0}, {2, 0}, {0, 1},
                                           {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (const SommeExtreme& c : cas) {
        SCOPED_TRACE(c.nom);
        // The centre holds 1 so that a sum which wrongly included the cell itself would be off by
        // one, for example 4 in place of 3.
        metCellules(monde, 3, {{{1, 1}, 1}});
        for (int i = 0; i < 8; ++i) {
            ecritCellule(monde, autour[i].first, autour[i].second, c.voisins[i]);
        }
        EXPECT_EQ(nombreVoisinsVivants(monde, 1, 1), c.attendu);
    }
}

} // namespace
