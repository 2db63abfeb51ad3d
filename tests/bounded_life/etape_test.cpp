// etape_test.cpp: the generation step of the bounded world, on known patterns
// and against a plain reference step on random worlds, on both of its kernels,
// and the count of other values it keeps.
#include "etape.h"

#include "cellules.h"
#include "monde.h"
#include "monde_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Checks that the count of other values the world keeps for itself still agrees with a count made
// cell by cell, before any step and after each of three. The generator's seed is fixed, so the
// world is the same on every run.
TEST_F(Monde, StepKeepsTheCountOfARandomWorld)
{
    prepare(300);
    std::mt19937 alea(4242);
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 300; ++y) {
            const unsigned tirage = alea() % 100;
            // Three draws in a hundred store a whole 32-bit draw, so large and negative values
            // occur. The rest store the draw's parity: 57 gives a live cell, 58 a dead one.
            ecritCellule(monde, x, y,
                         tirage < 3 ? static_cast<int>(alea()) : static_cast<int>(tirage & 1));
        }
    }
    // Comparing before the first step separates a miscount made by ecritCellule from one made by
    // reglesEvolutions.
    ASSERT_EQ(cellulesAutres, autresComptees(monde));
    // With no other value in the world, the comparisons would hold trivially as 0 == 0.
    ASSERT_GT(cellulesAutres, 0);
    for (int pas = 0; pas < 3; ++pas) {
        reglesEvolutions(monde);
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "after step " << pas + 1;
    }
}

// ---- reglesEvolutions on known patterns

struct Generations {
    const char* nom;
    int taille;
    // Must hold at least the start, since the test reads suite[0] unchecked; with nothing after it
    // no step is run.
    std::vector<Cellules> suite; // the start, then the world after each step
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Generations; messages then show the case's name instead of raw bytes.
void PrintTo(const Generations& g, std::ostream* os)
{
    *os << g.nom;
}

// Monde already brings in testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Evolution : public Monde, public ::testing::WithParamInterface<Generations> {};

// The steps are cumulative: each generation is computed from the world the step before left, not
// from the listed one, so one wrong step usually makes the later comparisons fail too.
TEST_P(Evolution, FollowsTheKnownGenerations)
{
    const Generations& g = GetParam();
    metCellules(monde, g.taille, g.suite[0]);
    for (size_t pas = 1; pas < g.suite.size(); ++pas) {
        reglesEvolutions(monde);
        // The maps must be equal as a whole, so a cell born where none is listed fails just as a
        // missing one does.
        EXPECT_EQ(cellulesNonNulles(monde), g.suite[pas]) << "after step " << pas;
    }
}

// Nothing beyond an edge counts, and the edges do not wrap. In TopEdgeRowDiesOut, (5, 0) has two
// live neighbours and stays while (5, 1) has three and is born; a wrapping world would also bear
// (5, 19). The two cells left have one neighbour each and die. Other values add their own number
// to a sum: in TwoBesideALiveCell, (5, 4) sees 2 + 1 = 3 and is born.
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
        // GoogleTest needs each name to be unique in the suite and made of letters, digits or
        // underscores, so nom can hold no spaces.
        return std::string(parametre.param.nom);
    });

TEST_F(Monde, StepOfASmallerWorldLeavesTheRestOfTheBlock)
{
    // The 9s must go in before metCellules, which then clears only the 100 cells of the smaller
    // world; filling afterwards would overwrite the pattern.
    std::fill(monde.begin(), monde.end(), 9);
    metCellules(monde, 10, vivantes({{4, 3}, {4, 4}, {4, 5}}));
    reglesEvolutions(monde);
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{3, 4}, {4, 4}, {5, 4}}));
    // A world of 10 takes cells 0 to 99 of the block's 400, so 300 must still hold 9. A step that
    // wrote past N * N would lower the count.
    EXPECT_EQ(std::count(monde.begin() + 100, monde.end(), 9), 300);
}

// ---- reglesEvolutions against a reference on random worlds

// The plain step: every in-world neighbour added in 64 bits, B3/S23 written
// out, other values kept, into a fresh grid indexed [x][y].
static std::vector<std::vector<int>> etapeDeReference(std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    std::vector<std::vector<int>> suivant(n, std::vector<int>(n));
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            // Eight neighbours holding INT_MIN add up to -17179869184, far outside 32 bits.
            long long somme = 0;
            for (int vx = x - 1; vx <= x + 1; ++vx) {
                for (int vy = y - 1; vy <= y + 1; ++vy) {
                    const bool dedans = vx >= 0 && vx < n && vy >= 0 && vy < n;
                    // The bounds test must come before the read: with N = 10, position (1, -1)
                    // would give index 9, which is cell (0, 9), a wrong neighbour rather than an
                    // obvious error.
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
    // The given world is left as it was, so the caller can then step it from the same generation
    // and compare.
    return suivant;
}

struct Hasard {
    const char* nom;
    // When empty, the world holds only 0 and 1, whatever partAutres says.
    std::vector<int> autres; // values drawn besides 0 and 1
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
        // Saved before the skip below, because GoogleTest runs TearDown even for a skipped test
        // and would otherwise put back the initial false.
        garde = etapeAvx2;
        if (std::get<2>(GetParam()) && !etapeAvx2) {
            GTEST_SKIP() << "this processor has no AVX2";
        }
        etapeAvx2 = std::get<2>(GetParam());
    }

    void TearDown() override
    {
        // The flag is global and outlives the test: left false by a Baseline case, it would make
        // the Avx2 cases after it skip.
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
    // The size must be set before initMonde, which clears that many rows and columns and leaves
    // the 42s beyond them.
    taille_monde_delimitee = taille;
    initMonde(monde);
    // Seeded by the size alone, so the Baseline and Avx2 cases of one size and kind step the same
    // starting world.
    std::mt19937 alea(static_cast<unsigned>(taille * 7919));
    std::bernoulli_distribution autre(hasard.partAutres);
    for (int x = 0; x < taille; ++x) {
        for (int y = 0; y < taille; ++y) {
            // The empty test comes first: it keeps the remainder below from dividing by zero.
            if (!hasard.autres.empty() && autre(alea)) {
                ecritCellule(monde, x, y, hasard.autres[alea() % hasard.autres.size()]);
            } else {
                ecritCellule(monde, x, y, static_cast<int>(alea() & 1));
            }
        }
    }
    for (int pas = 1; pas <= 3; ++pas) {
        SCOPED_TRACE(pas);
        // Computed before reglesEvolutions, which replaces the world in place.
        const std::vector<std::vector<int>> attendu = etapeDeReference(monde);
        reglesEvolutions(monde);
        for (int x = 0; x < taille; ++x) {
            for (int y = 0; y < taille; ++y) {
                // Stops at the first wrong cell, as one bad step could otherwise report thousands.
                ASSERT_EQ(cellule(monde, x, y), attendu[x][y]) << "cell (" << x << ", " << y << ")";
            }
        }
    }
    const size_t fin = static_cast<size_t>(taille) * taille;
    EXPECT_EQ(std::count(monde.begin() + static_cast<long>(fin), monde.end(), 42),
              static_cast<long>(monde.size() - fin));
}

// Combine crosses 22 sizes, 4 kinds of values and 2 kernels into 176 cases. RangeLimits sits where
// eight equal neighbours cross the int range: 8 * 268435455 is 2147483640 and fits, 8 * 268435456
// is 2147483648, one past INT_MAX.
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
        // Size 2 with ZeroOne and false gives "ZeroOneN2Baseline"; all three parts are needed to
        // keep the names unique.
        return std::get<1>(parametre.param).nom + std::string("N") +
               std::to_string(std::get<0>(parametre.param)) +
               (std::get<2>(parametre.param) ? "Avx2" : "Baseline");
    });

} // namespace
