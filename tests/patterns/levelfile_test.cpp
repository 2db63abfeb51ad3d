// levelfile_test.cpp: bounded_life's level file, read as the program reads it
// and written so that it loads.
#include "levelfile.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

// Level texts go from memory through readNiveau, and the pictures, values or placed refusals that
// come out are compared; formatLevelFile is checked in the other direction. A level is a size N,
// then N times N integers split by white space, where a line end counts no more than a space. The
// flag given to parseLevel decides whether values other than 0 and 1 are kept or refused.
Parsed parseLevel(const std::string& text, bool keepOtherValues)
{
    // parseText calls its reader with three arguments, so the lambda carries the flag that
    // readNiveau takes besides them.
    return parseText(text, [keepOtherValues](Source& source, Pattern& pattern, Failure& failure) {
        return readNiveau(source, keepOtherValues, pattern, failure);
    });
}

TEST(ReadNiveau, Fixtures)
{
    // The size alone tells where reading stops: after a 2, four values are taken, and the junk and
    // the oversized number behind them are not looked at.
    const ReadCase cases[] = {
        {"usual layout", "3\n0 1 0\n0 1 0\n0 1 0\n", {".#.", ".#.", ".#."}},
        {"one value a line", "2\n1\n0\n0\n1\n", {"#.", ".#"}},
        {"all on one line with tabs and crlf", " \t2 1 1\r\n0\v0\f", {"##", ".."}},
        {"signs", "2 +1 -0 +0 1", {"#.", ".#"}},
        {"nothing read past the last value", "2 1 0 0 1 junk \x01 99999999999", {"#.", ".#"}},
        {"glider on 5",
         "5\n0 1 0 0 0\n0 0 1 0 0\n1 1 1 0 0\n0 0 0 0 0\n0 0 0 0 0\n",
         {".#...", "..#..", "###..", ".....", "....."}},
    };
    expectReads([](const std::string& text) { return parseLevel(text, false); }, cases);
}

TEST(ReadNiveau, OtherValuesKeptOnlyForALevel)
{
    const std::string text = "3\n0 5 0\n0 0 0\n-7 0 2147483647\n";
    const Parsed kept = parseLevel(text, true);
    ASSERT_TRUE(kept.ok) << placeOf(kept.failure);
    ASSERT_EQ(kept.pattern.cells.size(), 3U);
    // Zeros make no cell, so the indexes follow the non-zero values in reading order: 5 from row
    // 0, then -7 and 2147483647 from row 2.
    EXPECT_EQ(cellValue(kept.pattern, 0), 5);
    EXPECT_EQ(cellValue(kept.pattern, 1), -7);
    EXPECT_EQ(cellValue(kept.pattern, 2), 2147483647);
    EXPECT_EQ(formatLevelFile(kept.pattern, Square{3, 0, 0}), "3\n0 5 0\n0 0 0\n-7 0 2147483647\n");

    const Parsed refused = parseLevel(text, false);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(placeOf(refused.failure), "2:3: the cell at row 0, column 1 holds 5: only a level "
                                        "(--to niveau) keeps values other than 0 and 1");
    const Parsed negative = parseLevel("2 1 1 0 -1", false);
    ASSERT_FALSE(negative.ok);
    EXPECT_EQ(placeOf(negative.failure), "1:9: the cell at row 1, column 1 holds -1: only a level "
                                         "(--to niveau) keeps values other than 0 and 1");
}

TEST(ReadNiveau, Refusals)
{
    // A bad token is reported where it starts, a missing value where the text ends: "2 1 0 0" is 7
    // characters long, hence 1:8. The row with a nul byte gives its length, 10, because the string
    // would otherwise stop at that byte.
    const RefusalCase cases[] = {
        {"", "1:1: the level is empty"},
        {"  \n ", "2:2: the level is empty"},
        {"1\n1\n", "1:1: the size 1 is not between 2 and 4096"},
        {"0", "1:1: the size 0 is not between 2 and 4096"},
        {"\n-3 1", "2:1: the size -3 is not between 2 and 4096"},
        {"4097", "1:1: the size 4097 is not between 2 and 4096"},
        {"2147483648 0", "1:1: 2147483648 does not fit in 32 bits"},
        {"2 1 0 0 -2147483649", "1:9: -2147483649 does not fit in 32 bits"},
        {"2\n1 x\n", "2:3: \"x\" is not an integer"},
        {"2\n1 0 1-\n", "2:5: \"1-\" is not an integer"},
        {"2\n1 0 + 1\n", "2:5: \"+\" is not an integer"},
        {std::string("2\n1 0\0 1 1", 10), "2:3: \"0?\" is not an integer"},
        {"2 1 0 0", "1:8: the level ends after 3 of its 4 cell values"},
        {"2\n", "2:1: the level ends after 0 of its 4 cell values"},
    };
    expectRefusals([](const std::string& text) { return parseLevel(text, true); }, cases);
}

TEST(WriteNiveau, SizeLineThenRows)
{
    EXPECT_EQ(formatLevelFile(patternOf({"#.", ".#"}), Square{2, 0, 0}), "2\n1 0\n0 1\n");
    // A pattern without cells still fills the whole square with zeros.
    EXPECT_EQ(formatLevelFile(Pattern{0, 0, {}, {}}, Square{3, 0, 0}), "3\n0 0 0\n0 0 0\n0 0 0\n");
}

} // namespace
