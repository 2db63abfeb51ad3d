// macrocell_test.cpp: the macrocell reader on small trees, the world of its
// rule, its refusals with the place, and trees far too wide refused from their
// nodes alone.
#include "macrocell.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

Parsed parseMacrocell(const std::string& text)
{
    return parseText(text, readMacrocell);
}

// A tree of the given level whose quarters are all the tree below it, over a
// leaf with one live cell: 2^(level-3) cells on the diagonal, the last one
// 2^level - 8 cells from the first.
std::string diagonal(int level)
{
    std::string text = "[M2] (golly 3.3)\n#R B3/S23\n*$\n";
    for (int k = 4; k <= level; ++k) {
        const std::string below = std::to_string(k - 3);
        text += std::to_string(k);
        text += " " + below;
        text += " 0 0 " + below;
        text += '\n';
    }
    return text;
}

TEST(ReadMacrocell, Fixtures)
{
    const ReadCase cases[] = {
        {"one leaf", "[M2] (golly 3.3)\n#R B3/S23\n#G 0\n$.*$..*$***$\n", {".#.", "..#", "###"}},
        {"no rule means Life, a leaf's row ends with its last live cell",
         "[M2]\n#C comment\n$$$$$$$.......*$\n",
         {"#"}},
        {"two leaves in opposite corners",
         "[M2]\n.*$\n4 1 0 0 1\n",
         {"#........", ".........", ".........", ".........", ".........", ".........", ".........",
          ".........", "........#"}},
        {"numbers with leading zeros",
         "[M2]\n.*$\n004 01 0 00 0001\n",
         {"#........", ".........", ".........", ".........", ".........", ".........", ".........",
          ".........", "........#"}},
        {"an empty quarter and a shared one",
         "[M2]\n#R Life\n*$\n*$$$$$$$*$\n4 0 1 2 2\n",
         {"........#", ".........", ".........", ".........", ".........", ".........", ".........",
          ".........", "#.......#", ".........", ".........", ".........", ".........", ".........",
          ".........", "#.......#"}},
        {"crlf", "[M2]\r\n#R b3/s23\r\n.*$\r\n", {"#"}},
        // As bgolly wrote a glider, with blank lines before its header, as Golly reads it.
        {"blank lines before the header",
         "\n\r\n[M2] (golly 3.3)\n#R B3/S23\n$$$$$$$.*$\n..*$***$\n4 0 1 0 2\n",
         {".#.", "..#", "###"}},
        {"white space before the header", " \t\n [M2]\n$.*$..*$***$\n", {".#.", "..#", "###"}},
        {"no node", "[M2]\n#R B3/S23\n", {}},
        {"empty leaves only", "[M2]\n$\n4 1 1 1 1\n", {}},
    };
    expectReads(parseMacrocell, cases);
}

TEST(ReadMacrocell, TheWorldOfItsRuleAtGollysPlace)
{
    // Golly shows the root of side 2h with its top-left cell at (-h, 1 - h).
    struct Case {
        const char* name;
        std::string text;
        WorldKind kind;
        int side;
        int top;
        int left;
    };
    const Case cases[] = {
        // One leaf: its top-left cell is (-4, -3), the glider's box (-4, -2); on a torus of
        // 16 that is row 6, column 4.
        {"a leaf alone", "[M2]\n#R B3/S23:T16,16\n$.*$..*$***$\n", WORLD_TORUS, 16, 6, 4},
        // As bgolly writes a glider whose box is at Golly's (3, -7): the root, of level 4, from
        // (-8, -7); the glider in the top rows of its top-right quarter.
        {"bgolly's glider at Pos=3,-7",
         "[M2] (golly 3.3)\n#R B3/S23:T40,40\n....*$.....*$...***$\n4 0 1 0 0\n", WORLD_TORUS, 40,
         13, 23},
        // And a cell at Golly's (-8, -8), from a root of level 5: (-16, -15) to (15, 16).
        {"bgolly's cell at Pos=-8,-8",
         "[M2] (golly 3.3)\n#R B3/S23:P20,20\n$$$$$$$*$\n4 0 1 0 0\n5 2 0 0 0\n", WORLD_BOUNDED, 20,
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parseMacrocell(c.text);
        ASSERT_TRUE(parsed.ok) << placeOf(parsed.failure);
        EXPECT_EQ(parsed.pattern.world.kind, c.kind);
        EXPECT_EQ(parsed.pattern.world.side, c.side);
        EXPECT_EQ(parsed.pattern.world.top, c.top);
        EXPECT_EQ(parsed.pattern.world.left, c.left);
    }
    EXPECT_EQ(pictureOf(parseMacrocell(cases[1].text).pattern), (Picture{".#.", "..#", "###"}));
    expectRefusedAt(parseMacrocell("[M2]\n#R B3/S23:P6,6\n$.*$..*$***$\n"),
                    "0:0: the pattern (3 by 3 cells) at Pos=-4,-2 does not lie inside its 6 by "
                    "6 world");
}

TEST(ReadMacrocell, Refusals)
{
    const std::string badLevel =
        "a node's level must be from 4 to 62: a leaf, of level 3, is rows of '.' and '*'";
    const RefusalCase cases[] = {
        {"[M2]\n#R B36/S23\n*$\n", "2:4: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        {"[M2]\n#R JvN29\n1 9 9 10 0\n", "2:4: the rule \"JvN29\" is not Conway's Life (B3/S23)"},
        {"[M2]\n.x$\n", "2:2: 'x' is not part of a leaf: '.' is dead, '*' live, '$' ends a row"},
        {"\n\n[M2]\n.x$\n",
         "4:2: 'x' is not part of a leaf: '.' is dead, '*' live, '$' ends a row"},
        {"[M2]\n........*$\n", "2:9: a leaf holds 8 rows of 8 cells, no more"},
        {"[M2]\n$$$$$$$$*\n", "2:9: a leaf holds 8 rows of 8 cells, no more"},
        {"[M2]\n.*$\n4 2 0 0 0\n", "3:3: the quarter 2 is not an earlier node of level 3"},
        {"[M2]\n.*$\n5 1 0 0 0\n", "3:3: the quarter 1 is not an earlier node of level 4"},
        {"[M2]\n.*$\n4 1 0 9999999999999999999999999 0\n",
         "3:7: the quarter 999999999999999999999999... is not an earlier node of level 3"},
        {"[M2]\n.*$\n4 1 0 0 02\n", "3:9: the quarter 02 is not an earlier node of level 3"},
        {"[M2]\n.*$\n4 18446744073709551617 0 0 0\n",
         "3:3: the quarter 18446744073709551617 is not an earlier node of level 3"},
        {"[M2]\n.*$\n4 +1 0 0 0\n", "3:3: a node is its level and four numbers"},
        {"[M2]\n.*$\n4 -1 0 0 0\n", "3:3: a node is its level and four numbers"},
        {"[M2]\n1001 0 0 0 0\n", "2:1: " + badLevel},
        {"[M2]\n18446744073709551678 0 0 0 0\n", "2:1: " + badLevel},
        // Leaves are the nodes of level 3: an inner node below level 4, as Golly says, has no
        // depth a Life tree can have.
        {"[M2]\n0 0 0 0 0\n", "2:1: " + badLevel},
        {"[M2]\n1 1 0 0 1\n2 1 0 0 1\n", "2:1: " + badLevel},
        {"[M2]\n2 0 0 0 0\n", "2:1: " + badLevel},
        {"[M2]\n.*$\n3 0 0 0 0\n", "3:1: " + badLevel},
        {"[M2]\n#R B3/S23\n1 1 0 0 0\n2 1 1 1 1\n3 2 2 2 2\n", "3:1: " + badLevel},
        {"[M2]\n63 0 0 0 0\n", "2:1: " + badLevel},
        {"[M2]\n.*$\n4 1 0\n", "3:6: a node is its level and four numbers"},
        {"[M2]\n.*$\n4 1 0 0 0 5\n", "3:11: a node is its level and four numbers"},
        {"[M2]\n.*$\n4 1 0 x 0\n", "3:7: a node is its level and four numbers"},
        {diagonal(13), "0:0: the live cells span 8185 by 8185 cells, over the largest side 4096"},
        // A million cells wide and more, refused from its 18 nodes.
        {diagonal(20),
         "0:0: the live cells span 1048569 by 1048569 cells, over the largest side 4096"},
        {diagonal(62), "0:0: the live cells span 4611686018427387897 by 4611686018427387897 "
                       "cells, over the largest side 4096"},
    };
    expectRefusals(parseMacrocell, cases);
}

TEST(ReadMacrocell, TheLargestTreeThatFits)
{
    const Parsed parsed = parseMacrocell(diagonal(12));
    ASSERT_TRUE(parsed.ok) << placeOf(parsed.failure);
    EXPECT_EQ(parsed.pattern.width, 4089);
    EXPECT_EQ(parsed.pattern.height, 4089);
    ASSERT_EQ(parsed.pattern.cells.size(), 512U);
    for (std::size_t i = 0; i < parsed.pattern.cells.size(); ++i) {
        EXPECT_EQ(parsed.pattern.cells[i].row, 8 * i);
        EXPECT_EQ(parsed.pattern.cells[i].column, 8 * i);
    }
}

// A file of count empty leaves, one a line, the last one its root.
std::string emptyLeaves(std::size_t count)
{
    std::string text = "[M2]\n#R B3/S23\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += "$\n";
    }
    return text;
}

TEST(ReadMacrocell, NodesUpToTheBudget)
{
    // The budget is a little more than the 351781 nodes of the largest tree that fits.
    expectReadAs(parseMacrocell(emptyLeaves(macrocellNodeBudget)), {});
    // One node more is refused at its line, before its memory is taken.
    expectRefusedAt(parseMacrocell(emptyLeaves(macrocellNodeBudget + 1)),
                    "360003:1: more than 360000 nodes, more than any pattern of 4096 by 4096 "
                    "cells needs");
}

} // namespace
