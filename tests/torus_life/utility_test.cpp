// Neighbour count and generation step of the torus.
#include "step_kernel.h"
#include "utility.h"

#include "grid_picture.h"
#include "map.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A new all-dead grid of side n with the given cells live, through the
// grid's own writer.
void loadCells(int n, const std::vector<Cell>& live)
{
    MAPSIZE.store(n);
    createMapWithCells(live, 0, 0);
}

// Checks one generation of Life on a square board whose edges wrap, the neighbour count behind it,
// and where the board and its cells fall on a display. The board tests share the globals map and
// MAPSIZE: a test sets up a board, steps it and compares the cells. Small hand-written boards pin
// down survivingNeighbors and the rule tables; referenceStep then builds on those two to predict
// random boards, which updateMap must match. StepLoops repeats the random comparison with
// stepUsesAvx2 forced each way. The geometry tests at the end use no board.
class TorusStep : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Only the side is reset. The cells stay as the last test left them, so a test must set up
        // its own board before it reads map.
        MAPSIZE.store(20);
    }
    void TearDown() override
    {
        // MAPSIZE is global and many tests change it, so it is put back for whatever runs next.
        MAPSIZE.store(20);
    }

    static void step(int times = 1)
    {
        for (int i = 0; i < times; i++) {
            updateMap(map);
        }
    }
};

// ---- survivingNeighbors ------------------------------------------------------

struct CountCase {
    const char* name;
    Picture grid;
    int row;
    int col;
    // Counts offsets, not distinct cells, which is why it can be 8 on a board of one cell.
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CountCase. Without it a failing case would be listed as raw bytes.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TorusStep.
class NeighbourCount : public TorusStep, public ::testing::WithParamInterface<CountCase> {};

TEST_P(NeighbourCount, CountsWrappedOffsetsOneByOne)
{
    loadPicture(GetParam().grid);
    EXPECT_EQ(survivingNeighbors(GetParam().row, GetParam().col), GetParam().expected)
        << GetParam().name;
}

// On side 2, offsets -1 and +1 land on the same row or column. From (0,0) the row partner (0,1) is
// therefore reached 2 times, the column partner (1,0) 2 times and the diagonal (1,1) 4 times,
// which makes 8 for a full grid. From side 3 on, the eight offsets reach eight different cells.
INSTANTIATE_TEST_SUITE_P(
    SmallSides, NeighbourCount,
    ::testing::Values(CountCase{"side 1: all eight offsets reach the live cell", {"#"}, 0, 0, 8},
                      CountCase{"side 1: dead cell", {"."}, 0, 0, 0},
                      CountCase{"side 2: row partner reached twice", {"##", ".."}, 0, 0, 2},
                      CountCase{"side 2: column partner reached twice", {"#.", "#."}, 0, 0, 2},
                      CountCase{"side 2: diagonal reached four times", {"#.", ".#"}, 0, 0, 4},
                      CountCase{"side 2: never counts itself", {"#.", ".."}, 0, 0, 0},
                      CountCase{"side 2: full grid", {"##", "##"}, 1, 1, 8},
                      CountCase{"side 3: every other cell once", {"###", "###", "###"}, 1, 1, 8},
                      CountCase{
                          "side 3: corner sees the whole grid", {"..#", "...", "#.#"}, 0, 0, 3},
                      CountCase{"side 3: no offset reaches itself", {"#..", "...", "..."}, 0, 0, 0},
                      CountCase{"side 5: corner across both wraps",
                                {"##..#", "##..#", ".....", ".....", "##..#"},
                                0,
                                0,
                                8},
                      CountCase{"side 5: cells two away do not count",
                                {"#.#..", ".....", "#.#..", ".....", "....."},
                                0,
                                0,
                                0},
                      CountCase{"side 5: far corner is a neighbour",
                                {".....", ".....", ".....", ".....", "....#"},
                                0,
                                0,
                                1}));

TEST_F(TorusStep, CornerNeighboursAreTheWrappedRowsAndColumns)
{
    const int n = 6;
    const int neighbours[8][2] = {{n - 1, n - 1}, {n - 1, 0}, {n - 1, 1}, {0, n - 1},
                                  {0, 1},         {1, n - 1}, {1, 0},     {1, 1}};
    for (const auto& cell : neighbours) {
        loadCells(n, {cellAt(cell[0], cell[1])});
        EXPECT_EQ(survivingNeighbors(0, 0), 1) << "live cell at " << cell[0] << "," << cell[1];
    }
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            loadCells(n, {cellAt(r, c)});
            bool isNeighbour = false;
            for (const auto& cell : neighbours) {
                isNeighbour = isNeighbour || (cell[0] == r && cell[1] == c);
            }
            if (!isNeighbour) {
                EXPECT_EQ(survivingNeighbors(0, 0), 0) << "live cell at " << r << "," << c;
            }
        }
    }
}

// ---- updateMap: known patterns -----------------------------------------------

struct StepCase {
    const char* name;
    Picture start;
    // Must have the same side as start, since whole pictures are compared.
    Picture after;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class OneStep : public TorusStep, public ::testing::WithParamInterface<StepCase> {};

TEST_P(OneStep, GivesTheNextGeneration)
{
    loadPicture(GetParam().start);
    step();
    EXPECT_EQ(currentPicture(), GetParam().after) << GetParam().name;
}

// On side 2 every neighbour is reached 2 or 4 times, so counts are even and nothing can be born.
// In the row pair each live cell counts 2 and stays, while a dead cell counts 2 + 4 = 6. On side 3
// each cell sees all the others once: with three live cells, a live one counts 2 and stays, a dead
// one counts 3 and is born.
INSTANTIATE_TEST_SUITE_P(
    TinySides, OneStep,
    ::testing::Values(
        StepCase{"side 1: live cell counts 8 and dies", {"#"}, {"."}},
        StepCase{"side 1: dead cell stays dead", {"."}, {"."}},
        StepCase{"side 2: pair in a row stays", {"##", ".."}, {"##", ".."}},
        StepCase{"side 2: pair in a column stays", {".#", ".#"}, {".#", ".#"}},
        StepCase{"side 2: diagonal pair dies", {"#.", ".#"}, {"..", ".."}},
        StepCase{"side 2: single cell dies", {".#", ".."}, {"..", ".."}},
        StepCase{"side 2: three cells die", {"##", "#."}, {"..", ".."}},
        StepCase{"side 2: full grid dies", {"##", "##"}, {"..", ".."}},
        StepCase{
            "side 3: any three cells fill the grid", {"#..", "..#", ".#."}, {"###", "###", "###"}},
        StepCase{"side 3: full grid dies", {"###", "###", "###"}, {"...", "...", "..."}},
        StepCase{"side 3: straddling blinker fills the grid",
                 {"...", "###", "..."},
                 {"###", "###", "###"}}));

// The blinker holds columns 3, 0 and 1 of row 1, so its centre is column 0. Cell (0,0) sees all
// three and is born, (1,0) sees its two partners and stays, (1,1) sees only (1,0) and dies. Each
// of the four corners sees the other three, as in any 2x2 block.
INSTANTIATE_TEST_SUITE_P(
    AcrossEdges, OneStep,
    ::testing::Values(
        StepCase{"blinker across the left and right edges turns vertical in column 0",
                 {"....", "##.#", "....", "...."},
                 {"#...", "#...", "#...", "...."}},
        StepCase{"four corners are one block and stay",
                 {"#..#", "....", "....", "#..#"},
                 {"#..#", "....", "....", "#..#"}},
        StepCase{"four corners on side 7 stay",
                 {"#.....#", ".......", ".......", ".......", ".......", ".......", "#.....#"},
                 {"#.....#", ".......", ".......", ".......", ".......", ".......", "#.....#"}}));

TEST_F(TorusStep, VerticalBlinkerAcrossTopEdgeTurnsHorizontalInRowZero)
{
    // Rows 5, 0 and 1 of column 2.
    loadPicture({"..#...", "..#...", "......", "......", "......", "..#..."});
    step();
    EXPECT_EQ(currentPicture(),
              (Picture{".###..", "......", "......", "......", "......", "......"}));
    step();
    EXPECT_EQ(currentPicture(),
              (Picture{"..#...", "..#...", "......", "......", "......", "..#..."}));
}

TEST_F(TorusStep, BlinkerAcrossEdgeReturnsAfterTwoSteps)
{
    const Picture start{".....", "##..#", ".....", ".....", "....."};
    loadPicture(start);
    // Only the board after both steps is compared here; the AcrossEdges cases check a single step
    // of such a blinker.
    step(2);
    EXPECT_EQ(currentPicture(), start);
}

TEST_F(TorusStep, AllDeadGridStaysDead)
{
    MAPSIZE.store(17);
    initMap();
    const Picture empty = currentPicture();
    step(5);
    EXPECT_EQ(currentPicture(), empty);
}

// The glider moves one cell down and right every 4 steps, so on side n it is
// back where it started after 4n steps, and not a step before.
TEST_F(TorusStep, GliderReturnsAfterExactlyFourNSteps)
{
    for (int n : {5, 6, 8, 11}) {
        SCOPED_TRACE("side " + std::to_string(n));
        const int glider[5][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
        std::vector<Cell> live;
        for (const auto& cell : glider) {
            live.push_back(cellAt(cell[0], cell[1]));
        }
        loadCells(n, live);
        const Picture start = currentPicture();

        step(4);
        Picture moved(static_cast<size_t>(n), std::string(static_cast<size_t>(n), '.'));
        for (const auto& cell : glider) {
            moved[(cell[0] + 1) % n][(cell[1] + 1) % n] = '#';
        }
        EXPECT_EQ(currentPicture(), moved) << "one row down and one column right";

        int firstReturn = 0;
        for (int steps = 5; steps <= 4 * n && firstReturn == 0; steps++) {
            step();
            if (currentPicture() == start) {
                firstReturn = steps;
            }
        }
        EXPECT_EQ(firstReturn, 4 * n);
    }
}

TEST_F(TorusStep, KeepsTheGridStorageInPlace)
{
    loadPicture({"....", ".##.", ".##.", "...."});
    // Both the row array and the row pointers are remembered, because code holding either would be
    // left with a stale pointer if a step replaced them.
    int** rowArray = map;
    std::vector<int*> rows(map, map + 4);
    // The odd number of steps matters: swapping two buffers on each step would put the pointers
    // back after an even number and go unnoticed. The block is a still life, so the cells are
    // known as well.
    step(3);
    EXPECT_EQ(map, rowArray);
    for (int r = 0; r < 4; r++) {
        EXPECT_EQ(map[r], rows[r]) << "row " << r;
    }
    EXPECT_EQ(currentPicture(), (Picture{"....", ".##.", ".##.", "...."}));
}

// ---- updateMap against a cell-by-cell reference ------------------------------

// The slow way: each cell's count from survivingNeighbors and its next value
// from the rule tables, into a separate grid.
static std::vector<int> referenceStep()
{
    // Reads the current board, so it has to be called before updateMap overwrites that generation.
    const int n = MAPSIZE.load();
    std::vector<int> next(static_cast<size_t>(n) * n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            const int count = survivingNeighbors(r, c);
            // Only a value of exactly 1 takes the survival table; 2 or -1 is looked up as a dead
            // cell. With count 2, a cell holding 1 stays, but one holding 2 becomes 0.
            const int* rule = map[r][c] == 1 ? surviveRule : bornRule;
            next[static_cast<size_t>(r) * n + c] = rule[count] != 0 ? 1 : 0;
        }
    }
    return next;
}

// Every cell of the grid, row by row.
static std::vector<int> gridCells()
{
    const int n = MAPSIZE.load();
    std::vector<int> cells;
    for (int r = 0; r < n; r++) {
        // map is an array of row pointers and the rows need not be adjacent in memory, so they are
        // copied one at a time.
        cells.insert(cells.end(), map[r], map[r] + n);
    }
    return cells;
}

// Rows and columns shown on each side of the first difference.
static const int aroundRows = 3;
// Together with the differing cell itself, a report shows at most 7 rows and 25 columns of each
// grid.
static const int aroundCols = 12;

// One row of a grid of side n (cells row by row) from col first to last, as
// a picture: '#' for 1, '.' for 0, '?' for anything else.
static std::string pictureRow(const std::vector<int>& cells, int n, int row, int first, int last)
{
    std::string text;
    for (int c = first; c <= last; c++) {
        const int value = cells[static_cast<size_t>(row) * n + c];
        text += value == 1 ? '#' : value == 0 ? '.' : '?';
    }
    return text;
}

// Success when the grid holds expected; otherwise the place of the first
// difference and both grids around it as pictures, side by side.
static ::testing::AssertionResult gridIs(const std::vector<int>& expected)
{
    const int n = MAPSIZE.load();
    const std::vector<int> got = gridCells();
    // This form of mismatch takes no end for the second range, so expected must hold at least n *
    // n values.
    const auto first = std::mismatch(got.begin(), got.end(), expected.begin());
    if (first.first == got.end()) {
        return ::testing::AssertionSuccess();
    }
    const int at = static_cast<int>(first.first - got.begin());
    // Undoes the row-by-row numbering. On side 10, index 37 is row 3, column 7, and the window
    // becomes rows 0-6 and columns 0-9 after clipping.
    const int row = at / n;
    const int col = at % n;
    const int top = std::max(0, row - aroundRows);
    const int bottom = std::min(n - 1, row + aroundRows);
    const int left = std::max(0, col - aroundCols);
    const int right = std::min(n - 1, col + aroundCols);
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "first difference at row " << row << ", column " << col << "; rows " << top << "-"
           << bottom << ", columns " << left << "-" << right << " (got | expected):\n";
    for (int r = top; r <= bottom; r++) {
        result << (r == row ? "> " : "  ") << pictureRow(got, n, r, left, right) << " | "
               << pictureRow(expected, n, r, left, right) << "\n";
    }
    return result;
}

// For each side and density, a new grid of that side with about density
// percent of its cells live, stepped generations times, each step compared
// with referenceStep. The sides are those of the vector paths: below them the
// step is referenceStep's own rule cell by cell, held to bgolly's instead
// (expectSmallSoupsMatchGolly).
static void expectSoupsMatchReference(const std::vector<int>& sides,
                                      std::initializer_list<int> densities, int generations,
                                      unsigned seed)
{
    std::mt19937 random(seed);
    for (int n : sides) {
        ASSERT_GE(n, baselineStepSide) << "a side stepped cell by cell, as referenceStep is";
        for (int density : densities) {
            SCOPED_TRACE("side " + std::to_string(n) + ", " + std::to_string(density) + "% live");
            std::vector<Cell> live;
            for (int r = 0; r < n; r++) {
                for (int c = 0; c < n; c++) {
                    if (static_cast<int>(random() % 100) < density) {
                        live.push_back(cellAt(r, c));
                    }
                }
            }
            loadCells(n, live);
            for (int generation = 0; generation < generations; generation++) {
                const std::vector<int> expected = referenceStep();
                updateMap(map);
                ASSERT_TRUE(gridIs(expected)) << "generation " << generation;
            }
        }
    }
}

// small_soups.txt, made once by make_small_soups.py: random soups on every
// side below the vector paths' and the generations bgolly gives after each on
// a torus of that side.
struct GollySoup {
    std::string name;                 // "side N, D% live"
    std::vector<Picture> generations; // the soup, then each generation after it
};

static std::vector<GollySoup> readSmallSoups()
{
    std::ifstream file(LIFE_SOURCE_DIR "/tests/torus_life/small_soups.txt");
    std::vector<GollySoup> soups;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("side ", 0) != 0) {
            continue; // a comment or the blank line between soups
        }
        GollySoup soup{line, {}};
        const size_t n = std::stoul(line.substr(5));
        Picture rows;
        while (std::getline(file, line) && !line.empty()) {
            rows.push_back(line);
            if (rows.size() == n) {
                soup.generations.push_back(rows);
                rows.clear();
            }
        }
        soups.push_back(soup);
    }
    return soups;
}

// Every soup of small_soups.txt stepped from its start, each generation
// compared with bgolly's; every side below baselineStepSide has soups there.
static void expectSmallSoupsMatchGolly()
{
    const std::vector<GollySoup> soups = readSmallSoups();
    ASSERT_FALSE(soups.empty()) << "no soup read from small_soups.txt";
    std::set<size_t> sides;
    for (const GollySoup& soup : soups) {
        SCOPED_TRACE(soup.name);
        ASSERT_GE(soup.generations.size(), 2U) << "a soup and at least one generation";
        sides.insert(soup.generations[0].size());
        loadPicture(soup.generations[0]);
        for (size_t generation = 1; generation < soup.generations.size(); generation++) {
            updateMap(map);
            ASSERT_EQ(currentPicture(), soup.generations[generation])
                << "generation " << generation;
        }
    }
    std::set<size_t> smallSides;
    for (size_t n = 1; n < baselineStepSide; n++) {
        smallSides.insert(n);
    }
    EXPECT_EQ(sides, smallSides) << "the sides of small_soups.txt";
}

TEST_F(TorusStep, MatchesGollyOnRandomSoupsOfSmallSides)
{
    expectSmallSoupsMatchGolly();
}

TEST_F(TorusStep, MatchesCellByCellRulesOnRandomSoups)
{
    expectSoupsMatchReference({16, 17, 25, 33, 64, 101}, {10, 35, 60, 90}, 3, 12345);
}

// The centre of a 5x5 torus with k of its eight neighbours live, for every k
// and both states of the centre: born on 3, kept on 2 and 3, dead otherwise.
TEST_F(TorusStep, CentreFollowsB3S23ForEveryCount)
{
    const int neighbours[8][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
    const int bornAfter[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    const int keptAfter[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
    for (int centre = 0; centre <= 1; centre++) {
        for (int k = 0; k <= 8; k++) {
            std::vector<Cell> live;
            if (centre == 1) {
                live.push_back(cellAt(2, 2));
            }
            for (int i = 0; i < k; i++) {
                live.push_back(cellAt(neighbours[i][0], neighbours[i][1]));
            }
            loadCells(5, live);
            step();
            EXPECT_EQ(map[2][2], centre == 1 ? keptAfter[k] : bornAfter[k])
                << (centre == 1 ? "live" : "dead") << " centre with " << k << " live neighbours";
        }
    }
}

TEST(RuleTables, AreBirthOnThreeSurvivalOnTwoAndThree)
{
    const int born[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    const int survive[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; i++) {
        // Compared as zero or not zero, the way referenceStep reads the tables, so any nonzero
        // entry means yes. This test is what ties the expected grids of referenceStep to the rule.
        EXPECT_EQ(bornRule[i] != 0, born[i] != 0) << "bornRule[" << i << "]";
        EXPECT_EQ(surviveRule[i] != 0, survive[i] != 0) << "surviveRule[" << i << "]";
    }
}

// ---- updateMap: every build of the inner loops --------------------------------

// Each path of the inner loops, against the cell-by-cell reference: the
// portable one everywhere, SSE2 and AVX2 where the processor has them. The
// sides cover every side up to 70 (the paths take 16 or 32 cells at a time
// and treat the last, partial block and rows shorter than a block apart; the
// sides below 16, stepped cell by cell on every path, against bgolly's
// generations) and a few large ones.
class StepLoops : public TorusStep, public ::testing::WithParamInterface<StepPath> {
  protected:
    void SetUp() override
    {
        TorusStep::SetUp();
        if (!stepPathAvailable(GetParam())) {
            GTEST_SKIP() << "this processor does not run this path";
        }
        savedPath = stepLoopsPath;
        stepLoopsPath = GetParam();
    }
    void TearDown() override
    {
        stepLoopsPath = savedPath;
        TorusStep::TearDown();
    }
    StepPath savedPath = STEP_PORTABLE;
};

TEST_P(StepLoops, MatchCellByCellRulesOnRandomSoups)
{
    expectSmallSoupsMatchGolly();
    std::vector<int> sides;
    for (int n = baselineStepSide; n <= 70; n++) {
        sides.push_back(n);
    }
    for (int n : {95, 96, 97, 127, 128, 129, 255, 333}) {
        sides.push_back(n);
    }
    expectSoupsMatchReference(sides, {3, 35, 70, 100}, 2, 777);
}

// A value other than 0 and 1 counts as dead, as in survivingNeighbors, and
// the next generation holds only 0 and 1: the grid steps as the same grid
// with those values made 0, and, on the vector paths' sides, as referenceStep.
TEST_P(StepLoops, CountOnlyCellsHoldingExactlyOne)
{
    // 65537 and -65535 end in the 16 bits of a 1, 257 in its 8 bits.
    const int values[] = {0, 1, 1, 2, -1, 255, 256, 257, 65537, -65535};
    std::mt19937 random(99);
    for (int n : {1, 2, 3, 15, 16, 17, 31, 33, 64, 70}) {
        SCOPED_TRACE("side " + std::to_string(n));
        std::vector<int> cells(static_cast<size_t>(n) * n);
        std::vector<Cell> live;
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                cells[static_cast<size_t>(r) * n + c] = values[random() % 10];
                if (cells[static_cast<size_t>(r) * n + c] == 1) {
                    live.push_back(cellAt(r, c));
                }
            }
        }
        loadCells(n, live);
        step();
        const std::vector<int> withOnlyOnes = gridCells();
        initMap();
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                setMapCell(r, c, cells[static_cast<size_t>(r) * n + c]);
            }
        }
        // Below the vector paths' sides referenceStep is the step's own rule.
        const std::vector<int> reference =
            n >= baselineStepSide ? referenceStep() : std::vector<int>{};
        step();
        EXPECT_TRUE(gridIs(withOnlyOnes)) << "the same grid with only its 1s";
        if (!reference.empty()) {
            EXPECT_TRUE(gridIs(reference)) << "referenceStep";
        }
    }
}

TEST_P(StepLoops, CopyLiveCellsOfARow)
{
    const int values[] = {0, 1, 1, 2, -1, 257, 65537};
    std::mt19937 random(5);
    // Lengths 1 to 100 give every remainder after whole blocks of 32, including rows shorter than
    // one block.
    for (int n = 1; n <= 100; n++) {
        SCOPED_TRACE("side " + std::to_string(n));
        std::vector<int> row(static_cast<size_t>(n));
        std::vector<unsigned char> expected(static_cast<size_t>(n));
        for (int c = 0; c < n; c++) {
            row[c] = values[random() % 7];
            expected[c] = row[c] == 1 ? 1 : 0;
        }
        // One byte more than the row, which must stay as it was.
        std::vector<unsigned char> live(static_cast<size_t>(n) + 1, 9);
        // Works on plain arrays, without map. The filler 9 is neither 0 nor 1, so a byte the call
        // skips shows up as well as one written past the end.
        liveCellsOfRow(row.data(), live.data(), n);
        EXPECT_EQ(live.back(), 9);
        // The extra byte has been checked; without it both vectors have n entries and can be
        // compared.
        live.pop_back();
        EXPECT_EQ(live, expected);
    }
}

std::string pathName(const ::testing::TestParamInfo<StepPath>& path)
{
    const char* const names[] = {"Portable", "Baseline", "Avx2"};
    return names[path.param];
}

INSTANTIATE_TEST_SUITE_P(Builds, StepLoops,
                         ::testing::Values(STEP_PORTABLE, STEP_BASELINE, STEP_AVX2), pathName);

} // namespace
