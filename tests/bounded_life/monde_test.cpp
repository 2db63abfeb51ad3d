// monde_test.cpp: the bounded world: clearing, toggling under a click, the
// nine cases of the neighbour sum and the generation step, checked on known
// patterns and against a plain reference step on random worlds.
#include "cellules.h"
#include "monde.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A fresh block of the given capacity, the size set to it. Whatever a test
// did, the world's count of other values must agree with a walk at its end.
class Monde : public ::testing::Test {
  protected:
    // Google Test builds a new fixture object for each test and calls this first, so a test body
    // starts with a 20 by 20 world in a block of 400 cells.
    void SetUp() override
    {
        prepare(20);
    }

    void TearDown() override
    {
        // This runs after the test body, even when a failed ASSERT left it early. cellulesAutres
        // is kept up to date by the world's own operations, so a test that writes into the vector
        // directly has to follow with a call that brings the count back in line.
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "count of other values";
    }

    void prepare(int capacite)
    {
        // The size is a global, separate from the vector. A test that wants a world smaller than
        // its block must lower the size after this call, since this call sets it to the full
        // capacity.
        taille_monde_delimitee = capacite;
        monde = allocationMonde(capacite);
    }

    // Cell (x, y) sits at position x * taille_monde_delimitee + y, so the stride follows the
    // current size and not the block's capacity. A smaller world fills the front of the block
    // without gaps.
    std::vector<int> monde;
};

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

TEST_F(Monde, StepKeepsTheCountOfARandomWorld)
{
    prepare(300);
    // The fixed seed gives the same world on every run, so a failure can be reproduced.
    std::mt19937 alea(4242);
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 300; ++y) {
            // One draw from 0 to 99 decides the cell: 0, 1 and 2, about three cells in a hundred,
            // take a full-range random value, and the rest take the draw's low bit, which gives 0
            // or 1.
            const unsigned tirage = alea() % 100;
            ecritCellule(monde, x, y,
                         tirage < 3 ? static_cast<int>(alea()) : static_cast<int>(tirage & 1));
        }
    }
    ASSERT_EQ(cellulesAutres, autresComptees(monde));
    // Without some other values in the world, the comparisons after each step would only show that
    // 0 equals 0.
    ASSERT_GT(cellulesAutres, 0);
    for (int pas = 0; pas < 3; ++pas) {
        reglesEvolutions(monde);
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "after step " << pas + 1;
    }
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

// ---- reglesEvolutions on known patterns

struct Generations {
    const char* nom;
    int taille;
    // The list needs at least its first entry, which the test reads without a check. A list of n
    // worlds runs n - 1 steps.
    std::vector<Cellules> suite; // the start, then the world after each step
};

void PrintTo(const Generations& g, std::ostream* os)
{
    *os << g.nom;
}

class Evolution : public Monde, public ::testing::WithParamInterface<Generations> {};

TEST_P(Evolution, FollowsTheKnownGenerations)
{
    const Generations& g = GetParam();
    metCellules(monde, g.taille, g.suite[0]);
    for (size_t pas = 1; pas < g.suite.size(); ++pas) {
        reglesEvolutions(monde);
        // The comparison covers positions and values together, so a stray birth fails as surely as
        // a missing one, and a kept value such as 5 must come back as 5.
        EXPECT_EQ(cellulesNonNulles(monde), g.suite[pas]) << "after step " << pas;
    }
}

// Other values weigh in the sum by their value but are themselves left alone by a step. In
// TwoBesideALiveCell the cells above and below the pair see 2 + 1 = 3 and are born, while the 1
// sees 2 and survives. The edge cases show that the world does not wrap round: in
// TopEdgeRowDiesOut only (5, 0) survives and (5, 1) is born, as there is no row above, and these
// two then die with one neighbour each.
INSTANTIATE_TEST_SUITE_P(
    Motifs, Evolution,
    ::testing::Values(
        Generations{"EmptyStaysEmpty", 20, {{}, {}}},
        Generations{"CentreBlinker",
                    20,
                    {vivantes({{10, 9}, {10, 10}, {10, 11}}),
                     vivantes({{9, 10}, {10, 10}, {11, 10}}),
                     vivantes({{10, 9}, {10, 10}, {10, 11}})}},
        Generations{"CornerBlockStays",
                    20,
                    {vivantes({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                     vivantes({{0, 0}, {1, 0}, {0, 1}, {1, 1}})}},
        Generations{
            "CornerBirth",
            20,
            {vivantes({{1, 0}, {0, 1}, {1, 1}}), vivantes({{0, 0}, {1, 0}, {0, 1}, {1, 1}})}},
        Generations{"BottomRightCornerBirth",
                    20,
                    {vivantes({{18, 19}, {19, 18}, {18, 18}}),
                     vivantes({{18, 18}, {19, 18}, {18, 19}, {19, 19}})}},
        Generations{"TopEdgeRowDiesOut",
                    20,
                    {vivantes({{4, 0}, {5, 0}, {6, 0}}), vivantes({{5, 0}, {5, 1}}), {}}},
        Generations{"LeftEdgeColumnDiesOut",
                    20,
                    {vivantes({{0, 4}, {0, 5}, {0, 6}}), vivantes({{0, 5}, {1, 5}}), {}}},
        Generations{
            "TwoBesideALiveCell",
            20,
            {{{{5, 5}, 2}, {{6, 5}, 1}},
             {{{5, 5}, 2}, {{6, 5}, 1}, {{5, 4}, 1}, {{5, 6}, 1}, {{6, 4}, 1}, {{6, 6}, 1}}}},
        Generations{"FiveAndMinusTwoGiveABirth",
                    20,
                    {{{{9, 10}, 5}, {{11, 10}, -2}},
                     {{{9, 10}, 5}, {{11, 10}, -2}, {{10, 10}, 1}, {{10, 9}, 1}, {{10, 11}, 1}}}},
        Generations{"SumOfTenKillsAndBearsNothing",
                    20,
                    {{{{9, 10}, 5}, {{11, 10}, 5}, {{10, 10}, 1}}, {{{9, 10}, 5}, {{11, 10}, 5}}}},
        // INT_MAX + INT_MIN is -1 twice, then 6 and -1: (10, 10) sums to 3.
        Generations{"ExtremesThatCancelBearACell",
                    20,
                    {{{{9, 9}, INT_MAX},
                      {{10, 9}, INT_MIN},
                      {{11, 9}, INT_MAX},
                      {{9, 10}, INT_MIN},
                      {{11, 10}, 6},
                      {{9, 11}, -1}},
                     {{{9, 9}, INT_MAX},
                      {{10, 9}, INT_MIN},
                      {{11, 9}, INT_MAX},
                      {{9, 10}, INT_MIN},
                      {{11, 10}, 6},
                      {{9, 11}, -1},
                      {{10, 10}, 1}}}},
        // Seven times -2^29 and -2^29 + 3 make -2^32 + 3, which 32-bit
        // arithmetic would wrap to 3: (10, 10) must stay dead.
        Generations{"SumBelowTheIntRangeIsNotThree",
                    20,
                    {{{{9, 9}, -536870912},
                      {{10, 9}, -536870912},
                      {{11, 9}, -536870912},
                      {{9, 10}, -536870912},
                      {{11, 10}, -536870912},
                      {{9, 11}, -536870912},
                      {{10, 11}, -536870912},
                      {{11, 11}, -536870909}},
                     {{{9, 9}, -536870912},
                      {{10, 9}, -536870912},
                      {{11, 9}, -536870912},
                      {{9, 10}, -536870912},
                      {{11, 10}, -536870912},
                      {{9, 11}, -536870912},
                      {{10, 11}, -536870912},
                      {{11, 11}, -536870909}}}},
        // Five times 715827882 and 715827889 make 2^32 + 3: (10, 10) stays dead.
        Generations{"SumAboveTheIntRangeIsNotThree",
                    20,
                    {{{{9, 9}, 715827882},
                      {{10, 9}, 715827882},
                      {{11, 9}, 715827882},
                      {{9, 10}, 715827882},
                      {{11, 10}, 715827882},
                      {{9, 11}, 715827889}},
                     {{{9, 9}, 715827882},
                      {{10, 9}, 715827882},
                      {{11, 9}, 715827882},
                      {{9, 10}, 715827882},
                      {{11, 10}, 715827882},
                      {{9, 11}, 715827889}}}},
        Generations{"TwoByTwoWorldBlock",
                    2,
                    {vivantes({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                     vivantes({{0, 0}, {1, 0}, {0, 1}, {1, 1}})}},
        Generations{"TwoByTwoWorldDiagonalDies", 2, {vivantes({{0, 0}, {1, 1}}), {}}},
        Generations{"BlinkerInATenWorld",
                    10,
                    {vivantes({{4, 3}, {4, 4}, {4, 5}}), vivantes({{3, 4}, {4, 4}, {5, 4}}),
                     vivantes({{4, 3}, {4, 4}, {4, 5}})}}),
    [](const ::testing::TestParamInfo<Generations>& parametre) {
        return std::string(parametre.param.nom);
    });

TEST_F(Monde, StepOfASmallerWorldLeavesTheRestOfTheBlock)
{
    // The fill has to come before metCellules, or it would overwrite the pattern. It leaves 9 in
    // the 300 cells past the 10 by 10 world, where any write by the step would lower the final
    // count.
    std::fill(monde.begin(), monde.end(), 9);
    metCellules(monde, 10, vivantes({{4, 3}, {4, 4}, {4, 5}}));
    reglesEvolutions(monde);
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{3, 4}, {4, 4}, {5, 4}}));
    EXPECT_EQ(std::count(monde.begin() + 100, monde.end(), 9), 300);
}

// ---- reglesEvolutions against a reference on random worlds

// The plain step: every in-world neighbour added in 64 bits, B3/S23 written
// out, other values kept, into a fresh grid indexed [x][y].
static std::vector<std::vector<int>> etapeDeReference(std::vector<int>& monde)
{
    // The reference reads the world as it stands, so it must be called before reglesEvolutions,
    // which changes the same block in place.
    const int n = taille_monde_delimitee;
    // Results go to a separate grid so that each sum sees the old generation only, whatever the
    // order of the cells.
    std::vector<std::vector<int>> suivant(n, std::vector<int>(n));
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            // Eight neighbours of up to 2^31 in magnitude reach at most 2^34, far inside 64 bits,
            // so the reference needs neither wrapping nor clamping.
            long long somme = 0;
            for (int vx = x - 1; vx <= x + 1; ++vx) {
                for (int vy = y - 1; vy <= y + 1; ++vy) {
                    // Neighbours outside the world add nothing. The range test also guards the
                    // call to cellule below, which is reached only for positions in the world.
                    const bool dedans = vx >= 0 && vx < n && vy >= 0 && vy < n;
                    if (dedans && (vx != x || vy != y)) {
                        somme += cellule(monde, vx, vy);
                    }
                }
            }
            const int v = cellule(monde, x, y);
            if (v == 1) {
                suivant[x][y] = (somme == 2 || somme == 3) ? 1 : 0;
            } else if (v == 0) {
                suivant[x][y] = somme == 3 ? 1 : 0;
            } else {
                suivant[x][y] = v;
            }
        }
    }
    return suivant;
}

struct Hasard {
    const char* nom;
    std::vector<int> autres; // values drawn besides 0 and 1
    // Used as a probability between 0 and 1. It has no effect when autres is empty, since the test
    // then never draws from that list.
    double partAutres;       // the share of cells that take one of them
};

void PrintTo(const Hasard& h, std::ostream* os)
{
    *os << h.nom;
}

// The step's kernels: the baseline one that any x86-64 runs, and the AVX2 one
// where the processor has it; each case names the one it runs.
class ContreReference : public Monde,
                        public ::testing::WithParamInterface<std::tuple<int, Hasard, bool>> {
  protected:
    void SetUp() override
    {
        Monde::SetUp();
        garde = etapeAvx2;
        // At this point etapeAvx2 still has the value it had before the test, so false means the
        // AVX2 kernel cannot be asked for. The check has to come before the flag is overwritten
        // below.
        if (std::get<2>(GetParam()) && !etapeAvx2) {
            GTEST_SKIP() << "this processor has no AVX2";
        }
        etapeAvx2 = std::get<2>(GetParam());
    }

    void TearDown() override
    {
        // The flag is global and outlives the fixture. If a baseline case left it at false, later
        // AVX2 cases would take the processor for one without AVX2 and skip themselves.
        etapeAvx2 = garde;
    }

    bool garde = false;
};

TEST_P(ContreReference, RandomWorldsStepAsTheReference)
{
    const int taille = std::get<0>(GetParam());
    const Hasard& hasard = std::get<1>(GetParam());
    prepare(taille + 3); // a block larger than the world: the stride is N, not K
    std::fill(monde.begin(), monde.end(), 42); // the block past the world keeps this
    // The size must be lowered before initMonde, which clears by the current size; at the size set
    // by prepare it would wipe the 42s as well.
    taille_monde_delimitee = taille;
    initMonde(monde);
    // The seed depends on the size alone, so the baseline and AVX2 cases of one size and one mix
    // of values start from the same world.
    std::mt19937 alea(static_cast<unsigned>(taille * 7919));
    std::bernoulli_distribution autre(hasard.partAutres);
    for (int x = 0; x < taille; ++x) {
        for (int y = 0; y < taille; ++y) {
            // The test for an empty list comes first, so the modulo by its size below can never be
            // a division by zero.
            if (!hasard.autres.empty() && autre(alea)) {
                ecritCellule(monde, x, y, hasard.autres[alea() % hasard.autres.size()]);
            } else {
                ecritCellule(monde, x, y, static_cast<int>(alea() & 1));
            }
        }
    }
    for (int pas = 1; pas <= 3; ++pas) {
        SCOPED_TRACE(pas);
        // The expected world is computed afresh from the current one before each step. As the
        // ASSERT below stops at the first difference, a later step always starts from a world on
        // which both agreed.
        const std::vector<std::vector<int>> attendu = etapeDeReference(monde);
        reglesEvolutions(monde);
        for (int x = 0; x < taille; ++x) {
            for (int y = 0; y < taille; ++y) {
                ASSERT_EQ(cellule(monde, x, y), attendu[x][y]) << "cell (" << x << ", " << y << ")";
            }
        }
    }
    // The block has (N + 3)^2 cells and the world N^2, so 6N + 9 cells must still hold 42 after
    // the three steps; for N = 2 that is 25 - 4 = 21.
    const size_t fin = static_cast<size_t>(taille) * taille;
    EXPECT_EQ(std::count(monde.begin() + static_cast<long>(fin), monde.end(), 42),
              static_cast<long>(monde.size() - fin));
}

// Size 7 gives segments of 2, 2, 2 and 1 rows, and size 9 gives 3, 3, 3 and none. The RangeLimits
// values sit where a sum of eight equal neighbours leaves the int range: 8 * 268435455 is 2^31 - 8
// and fits, 8 * 268435456 is 2^31 and does not; on the negative side -268435456 still fits and
// -268435457 does not.
INSTANTIATE_TEST_SUITE_P(
    Hasards, ContreReference,
    ::testing::Combine(
        // Sizes around the kernels' lanes and segments: a column is cut into
        // four segments of ceil(N / 4) rows, the last one shorter or empty
        // when 4 does not divide N, and stepped 4, 8, 16 or 32 cells at a time.
        ::testing::Values(2, 3, 4, 5, 6, 7, 9, 10, 11, 17, 18, 19, 31, 32, 33, 35, 63, 64, 65, 100,
                          129, 257),
        ::testing::Values(
            Hasard{"ZeroOne", {}, 0.0}, Hasard{"SmallOthers", {-3, -1, 2, 3, 5}, 0.05},
            Hasard{"RangeLimits", {268435455, 268435456, -268435456, -268435457}, 0.02},
            Hasard{"Extremes", {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 2, 2}, 0.1}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, Hasard, bool>>& parametre) {
        // All three parts are needed to keep the names unique, as in ZeroOneN2Baseline. The
        // std::string in the middle makes the + a string concatenation, since nom is a plain char
        // pointer.
        return std::get<1>(parametre.param).nom + std::string("N") +
               std::to_string(std::get<0>(parametre.param)) +
               (std::get<2>(parametre.param) ? "Avx2" : "Baseline");
    });

} // namespace
