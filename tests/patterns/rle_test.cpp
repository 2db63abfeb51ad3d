// rle_test.cpp: the RLE reader on small fixtures and refusals, the rule
// spellings, and the canonical writer.
#include "rle.h"

#include "pictures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Runs RLE text through the reader and patterns through the writer. Text passes parseRle into a
// Parsed, which is compared as a picture or as a "LINE:COLUMN: message" place; what writeRle
// returns is compared as exact text. gliderRle, glider and gunRle serve both directions, as input
// of the reader and as expected output of the writer, so a change to one of them touches both.
// Each text gets its own Source, so no case depends on an earlier one.
Parsed parseRle(const std::string& text)
{
    return parseText(text, readRle);
}

// Spelled as the writer spells it, since the writer's tests compare with it byte for byte. Dead
// cells at a row's end are left out: bo$ is ".#.", 2bo$ is "..#".
const char gliderRle[] = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
const Picture glider = {".#.", "..#", "###"};

// The first line of cells is exactly 70 characters long and breaks inside the sixth row, between
// 4b and obo, because one more run would make 71. The writer's test expects the same breaks, so
// rewrapping this text fails it.
const char gunRle[] = "#N Gosper glider gun\n"
                      "x = 36, y = 9, rule = B3/S23\n"
                      "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
                      "obo$10bo5bo7bo$11bo3bo$12b2o!\n";

class RleReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RleReads, Picture)
{
    expectReadAs(parseRle(GetParam().text), GetParam().picture);
}

// Cells a text leaves out are dead: in "$bo!" the $ moves to the second row, b skips one cell and
// o fills the next. In "o2$o!" the count ends two rows at once, so the second o lands in row 2 and
// row 1 stays blank. The $ in "3o$!" closes the last row without asking for a fourth.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RleReads,
    ::testing::Values(
        ReadCase{"glider", gliderRle, glider},
        ReadCase{"blinker without rule", "x = 3, y = 1\n3o!\n", {"###"}},
        ReadCase{"gosper gun", gunRle, gosperGun()},
        ReadCase{"empty", "x = 0, y = 0, rule = B3/S23\n!\n", {}},
        ReadCase{"frame larger than the cells", "x = 4, y = 3\n$bo!", {"....", ".#..", "...."}},
        ReadCase{"runs split across lines", "x = 3, y = 3\nb\no$ 2b\n\no\t$\n3o\n!", glider},
        ReadCase{
            "crlf and comments",
            "#N Glider\r\n#C a comment\r\n\r\nx = 3, y = 3, rule = B3/S23\r\nbo$2bo$\r\n3o!\r\n",
            glider},
        ReadCase{"spacing of the header", "x=3,y=3,rule=B3/S23\nbo$2bo$3o!", glider},
        ReadCase{"wide spacing", "  x  =  3 ,\ty = 3 , rule =  b3/s23  \nbo$2bo$3o!", glider},
        ReadCase{"text after ! and a trailing line end", "x = 3, y = 3\nbo$2bo$3o$!junk\x01",
                 glider},
        ReadCase{
            "counts with leading zeros and ragged rows", "x = 3, y = 2\n02o$o!", {"##.", "#.."}},
        ReadCase{"blank rows by a count", "x = 1, y = 3\no2$o!", {"#", ".", "#"}}),
    [](const ::testing::TestParamInfo<ReadCase>& param) {
        // GoogleTest wants names of letters, digits and underscores that differ within the suite,
        // so two case names must not become equal here: both "a b" and "a-b" would turn into
        // "a_b".
        std::string name = param.param.name;
        for (char& c : name) {
            // isalnum is undefined for a negative char, hence the cast.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(RuleIsLife, Spellings)
{
    // With letters, the halves may come in either order, and so may the digits of a half. Without
    // letters the order carries the meaning: 23/3 is survival first, so 3/23 is among the
    // refusals.
    for (const char* rule :
         {"B3/S23", "b3/s23", "23/3", "S23/B3", "B3/S32", "s23/b3", "Life", "life"}) {
        EXPECT_TRUE(ruleIsLife(rule)) << rule;
    }
    // A world suffix makes the rule false here, although readRle accepts B3/S23:T20,20 in a
    // header: this function judges the bare rule.
    for (const char* rule : {"B36/S23", "23/36", "B3/S23/X", "Lifes", "", "B3S23", "B3/S23:T10,10",
                             "3/23", "B/S23", "B3/S234", "HighLife"}) {
        EXPECT_FALSE(ruleIsLife(rule)) << rule;
    }
}

class RleRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RleRefuses, WithPlaceAndReason)
{
    expectRefusedAt(parseRle(GetParam().text), GetParam().place);
}

// Lines and columns count from 1. In "bo$2bo$2bo2o!" the place is column 11, where the run 2o
// starts, because 2bo has already filled the 3 columns. A missing ! is placed one past the last
// character. The text with a zero byte gives its length, 13 + 4 = 17, because a string made from
// the literal alone would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RleRefuses,
    ::testing::Values(
        RefusalCase{"x = 3, y = 3, rule = B36/S23\nbo$2bo$3o!",
                    "1:22: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        RefusalCase{"x = 3, y = 3, rule = HighLife\n!",
                    "1:22: the rule \"HighLife\" is not Conway's Life (B3/S23)"},
        RefusalCase{"#C no header\nbo$2bo$3o!",
                    "2:1: no header \"x = W, y = H\" before the pattern"},
        RefusalCase{"x = 3 y = 3\n!",
                    "1:7: the header must read \"x = W, y = H\": ',' expected here"},
        RefusalCase{"x = , y = 3\n!", "1:5: the header's x must be a number of cells"},
        RefusalCase{"x = 3, y = 3, size = 4\n!",
                    "1:15: the header's third part must be \"rule = ...\""},
        RefusalCase{"x = 3, y = 3 z\n!", "1:14: unexpected 'z' at the end of the header"},
        RefusalCase{"x = 4097, y = 1\n!", "1:5: the header's x = 4097 is over 4096 cells"},
        RefusalCase{"x = 1, y = 1000000000\n!",
                    "1:12: the header's y = 1000000000 is over 4096 cells"},
        RefusalCase{"x = 3, y = 3\nbo$2bA$3o!", "2:6: the state 'A' is not b (dead) or o (live)"},
        RefusalCase{"x = 3, y = 3\nbo$2b.$3o!", "2:6: the state '.' is not b (dead) or o (live)"},
        RefusalCase{std::string("x = 3, y = 3\nbo\0!", 17),
                    "2:3: the state \\x00 is not b (dead) or o (live)"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$3o", "2:10: the pattern ends without its closing !"},
        RefusalCase{"x = 3, y = 3\n", "2:1: the pattern ends without its closing !"},
        RefusalCase{"x = 3, y = 3\nbo$0bo$3o!", "2:4: a run count of 0"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$4o!", "2:8: the count 4 is larger than the width 3"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$2bo2o!", "2:11: this run goes past the width 3"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$b3o!", "2:9: this run goes past the width 3"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$3o$o!", "2:11: this run goes past the height 3"},
        RefusalCase{"x = 3, y = 3\nbo$2bo$3o2$!", "2:10: this run goes past the height 3"},
        RefusalCase{"x = 3, y = 3\n4$!", "2:1: the count 4 is larger than the height 3"},
        RefusalCase{"x = 3, y = 3\n2147483648o!",
                    "2:1: the count 2147483648 is larger than the width 3"},
        RefusalCase{"x = 3, y = 3\n99999999999999999999999999999999o!",
                    "2:1: the count 999999999999999999999999... is larger than the width 3"},
        RefusalCase{"x = 3, y = 3\n3 o!", "2:2: the count 3 has no state after it"},
        RefusalCase{"x = 3, y = 3\n3!", "2:2: the count 3 has no state after it"}));

// Pos=X,Y counts from the cell at row and column side / 2, so left = side / 2 + X and top = side /
// 2 + Y. For side 21 and Pos=-10,-9 that gives left 0 and top 1; this is the one case where X and
// Y differ, and so the one that notices them swapped.
TEST(ReadRle, TheWorldOfTheRuleAndThePlace)
{
    const struct {
        const char* name;
        std::string text;
        World world; // the frame's top-left cell at row top, column left of the world
    } cases[] = {
        {"no suffix", gliderRle, {WORLD_NONE, 0, 0, 0}},
        {"a Pos without suffix places nothing",
         "#CXRLE Pos=-10,-10\n" + std::string(gliderRle),
         {WORLD_NONE, 0, 0, 0}},
        {"torus, no Pos: Golly's 0,0 is the centre",
         "x = 3, y = 3, rule = B3/S23:T20,20\nbo$2bo$3o!",
         {WORLD_TORUS, 20, 10, 10}},
        {"plane, Pos at the world's top-left corner",
         "#CXRLE Pos=-10,-10\nx = 3, y = 3, rule = B3/S23:P20,20\nbo$2bo$3o!",
         {WORLD_BOUNDED, 20, 0, 0}},
        {"against the bottom-right corner, Gen let by",
         "#CXRLE Gen=40 Pos=7,7\nx = 3, y = 3, rule = B3/S23:T20,20\nbo$2bo$3o!",
         {WORLD_TORUS, 20, 17, 17}},
        {"odd side: the centre is row and column 10 of 21",
         "#CXRLE Pos=-10,-9\nx = 3, y = 3, rule = B3/S23:P21,21\nbo$2bo$3o!",
         {WORLD_BOUNDED, 21, 1, 0}},
        {"other spellings of Life and of the world",
         "x = 3, y = 3, rule = Life:t8,8\nbo$2bo$3o!",
         {WORLD_TORUS, 8, 4, 4}},
        {"S23/B3 and a lower-case p",
         "x = 3, y = 3, rule = S23/B3:p8,8\nbo$2bo$3o!",
         {WORLD_BOUNDED, 8, 4, 4}},
        {"a #r line names it",
         "#r B3/S23:T10,10\nx = 3, y = 3\nbo$2bo$3o!",
         {WORLD_TORUS, 10, 5, 5}},
        {"the header's rule wins over a #r line",
         "#r 23/3:T10,10\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!",
         {WORLD_NONE, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parseRle(c.text);
        // A failed assertion in expectReadAs leaves that helper, not this test, so the world is
        // still compared and the loop goes on.
        expectReadAs(parsed, glider);
        EXPECT_EQ(parsed.pattern.world.kind, c.world.kind);
        EXPECT_EQ(parsed.pattern.world.side, c.world.side);
        EXPECT_EQ(parsed.pattern.world.top, c.world.top);
        EXPECT_EQ(parsed.pattern.world.left, c.world.left);
    }
}

// A bad rule or suffix is placed at the rule's value, a bad Pos at the word Pos, and a frame that
// misses its world at the start of the header line. With Pos=8,8 and side 20 the frame starts at
// 10 + 8 = 18 and would end at 21, past the edge.
TEST(ReadRle, WorldAndRuleRefusals)
{
    const std::string place = "the place must read Pos=X,Y, two whole numbers from -1000000000 "
                              "to 1000000000";
    const RefusalCase cases[] = {
        {"#r B36/S23\nx = 3, y = 3\nbo$2bo$3o!",
         "1:4: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        {"#C\n#r   HighLife  \nx = 3, y = 3\n!",
         "2:6: the rule \"HighLife\" is not Conway's Life (B3/S23)"},
        {"x = 3, y = 3, rule = LifeHistory:T20,20\n!",
         "1:22: the rule \"LifeHistory:T20,20\" is not Conway's Life (B3/S23)"},
        {"x = 3, y = 3, rule = B3/S23:T30,20\n!",
         "1:22: the world \":T30,20\" is 30 by 20 cells: only square worlds are read"},
        {"x = 3, y = 3, rule = B3/S23:T0,68\n!",
         "1:22: the world \":T0,68\" is not a torus (:TN,N) or a bounded plane (:PN,N) of some "
         "side N"},
        {"x = 3, y = 3, rule = B3/S23:K40,40\n!",
         "1:22: the world \":K40,40\" is not a torus (:TN,N) or a bounded plane (:PN,N) of some "
         "side N"},
        {"x = 3, y = 3, rule = B3/S23:T30+7,30\n!",
         "1:22: the world \":T30+7,30\" is not a torus (:TN,N) or a bounded plane (:PN,N) of "
         "some side N"},
        {"x = 3, y = 3, rule = B3/S23:T20\n!",
         "1:22: the world \":T20\" is not a torus (:TN,N) or a bounded plane (:PN,N) of some "
         "side N"},
        {"x = 3, y = 3, rule = B3/S23:P4097,4097\n!",
         "1:22: the world \":P4097,4097\" is over 4096 cells on a side"},
        {"#CXRLE Pos=8,8\nx = 3, y = 3, rule = B3/S23:T20,20\n!",
         "2:1: the pattern (3 by 3 cells) at Pos=8,8 does not lie inside its 20 by 20 world"},
        {"#CXRLE Pos=-11,0\nx = 3, y = 3, rule = B3/S23:P20,20\n!",
         "2:1: the pattern (3 by 3 cells) at Pos=-11,0 does not lie inside its 20 by 20 world"},
        {"x = 3, y = 3, rule = B3/S23:T4,4\n!",
         "1:1: the pattern (3 by 3 cells) at Pos=0,0 does not lie inside its 4 by 4 world"},
        {"#CXRLE Pos=a,b\nx = 3, y = 3\n!", "1:8: " + place},
        {"#CXRLE Pos=1\nx = 3, y = 3\n!", "1:8: " + place},
        {"#CXRLE Gen=1 Pos=99999999999,0\nx = 3, y = 3\n!", "1:14: " + place},
    };
    expectRefusals(parseRle, cases);
}

TEST(WriteRle, APatternInAWorldCarriesItAndThePlaceOfItsCells)
{
    // The glider's frame at row 6, column 9 of a torus of 20, with a dead margin of one column.
    Pattern pattern = patternOf({"..#.", "...#", ".###"});
    // The frame starts at column 8 and its first live column is 1, so the cells start at column 9:
    // X = 9 - 10 = -1 and Y = 6 - 10 = -4.
    pattern.world = World{WORLD_TORUS, 20, 6, 8};
    EXPECT_EQ(writeRle(pattern),
              "#CXRLE Pos=-1,-4\nx = 3, y = 3, rule = B3/S23:T20,20\nbo$2bo$3o!\n");
    // An odd side rounds the centre down to 5 / 2 = 2, so cells from row 0, column 1 are at
    // Pos=-1,-2.
    pattern.world = World{WORLD_BOUNDED, 5, 0, 0};
    EXPECT_EQ(writeRle(pattern),
              "#CXRLE Pos=-1,-2\nx = 3, y = 3, rule = B3/S23:P5,5\nbo$2bo$3o!\n");
    // No cells: the world, and no place.
    EXPECT_EQ(writeRle(Pattern{20, 20, {}, {}, World{WORLD_BOUNDED, 20, 0, 0}}),
              "x = 0, y = 0, rule = B3/S23:P20,20\n!\n");
}

TEST(WriteRle, GliderGunAndEmptyAreCanonical)
{
    EXPECT_EQ(writeRle(patternOf(glider)), gliderRle);
    EXPECT_EQ(writeRle(patternOf({"###"})), "x = 3, y = 1, rule = B3/S23\n3o!\n");
    EXPECT_EQ(writeRle(patternOf(gosperGun())), std::string(gunRle).substr(21));
    EXPECT_EQ(writeRle(Pattern{0, 0, {}, {}}), "x = 0, y = 0, rule = B3/S23\n!\n");
    EXPECT_EQ(writeRle(Pattern{50, 50, {}, {}}), "x = 0, y = 0, rule = B3/S23\n!\n");
}

// The live cells span rows 1 to 4 and columns 2 to 4, hence x = 3, y = 4. The 3$ ends the first
// row and the two blank ones.
TEST(WriteRle, CropsAndDropsTrailingDeadCells)
{
    // Dead margins all round, a row with dead cells after its last live one, blank rows.
    EXPECT_EQ(writeRle(patternOf({"......", "..#...", "......", "......", "...##.", "......"})),
              "x = 3, y = 4, rule = B3/S23\no3$b2o!\n");
}

// Two rows make the five characters o$bo$, and 14 of these fill a line of 70 exactly, so a limit
// that is off by one shows in the first line.
TEST(WriteRle, LinesOfAtMost70Characters)
{
    // 60 rows alternating "o" and "bo": the runs "o$bo$" fill lines, never split.
    Picture rows;
    for (int row = 0; row < 60; ++row) {
        rows.push_back(row % 2 == 0 ? "#." : ".#");
    }
    const std::string text = writeRle(patternOf(rows));
    std::size_t start = text.find('\n') + 1;
    std::string body;
    // Joins the lines without their newlines, to check the runs apart from the breaks. The search
    // counts on the last line ending in a newline too.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 70U) << text.substr(start, end - start);
        body += text.substr(start, end - start);
        start = end + 1;
    }
    std::string expected;
    for (int row = 0; row < 60; ++row) {
        expected += row % 2 == 0 ? "o$" : "bo$";
    }
    // The last row is closed by ! instead of $.
    expected.back() = '!';
    EXPECT_EQ(body, expected);
    // Full lines: a run is carried to the next line only when it would pass 70.
    EXPECT_EQ(text.substr(text.find('\n') + 1, 71),
              "o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$o$bo$\n");
}

} // namespace
