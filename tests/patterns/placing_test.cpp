// placing_test.cpp: the board a pattern is opened on, its side and its place,
// as torus_life's grid and life_convert's maps and levels get it.
#include "placing.h"

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

// The pattern keeps the frame's own width and height; the world is laid over it as a side and the
// row and column where the frame's top-left cell goes. Nothing here checks that the frame fits in
// that side.
Pattern inWorld(const Picture& frame, WorldKind kind, int side, int top, int left)
{
    Pattern pattern = patternOf(frame);
    pattern.world = World{kind, side, top, left};
    return pattern;
}

// Which box the case hands to boardFor to be kept on the board: the whole frame, dead margins
// included, or just the box round the live cells.
enum Kept { FRAME, LIVE_BOX };

// The rows of the table fill these fields by position, so a field added or moved here shifts every
// row. asked is the caller's wish, board the answer expected.
struct BoardCase {
    const char* name;
    Pattern pattern;
    Placement asked;
    Kept kept;
    int largestSide;
    Placement board;
};

// Centring halves the spare room and rounds down: a 3 by 3 glider on side 20 lands at (20 - 3) / 2
// = 8, on side 31 at 14.
TEST(BoardFor, SideAndPlace)
{
    const Picture glider = {".#.", "..#", "###"};
    const Picture row25 = {std::string(25, '#')};
    // A frame of 9 by 6 cells whose live block lies in its bottom-right part.
    const Picture cornerBlock = {"", "", "", "", ".......##", ".......##"};
    // Side 0 with placed false asks for nothing; a case that asks for a place alone keeps side 0
    // but sets placed.
    const Placement none{0, false, 0, 0};
    const BoardCase cases[] = {
        {"no world: side 20, centred", patternOf(glider), none, FRAME, 4096, {20, false, 8, 8}},
        {"no world, 25 across: one dead cell each side",
         patternOf(row25),
         none,
         FRAME,
         4096,
         {27, false, 13, 1}},
        {"no cell at all", patternOf({}), none, FRAME, 4096, {20, false, 10, 10}},
        {"a world: its side and the frame's place in it",
         inWorld(glider, WORLD_TORUS, 30, 4, 5),
         none,
         FRAME,
         4096,
         {30, true, 4, 5}},
        {"the world's own side asked: its place still",
         inWorld(glider, WORLD_BOUNDED, 30, 4, 5),
         {30, false, 0, 0},
         FRAME,
         4096,
         {30, true, 4, 5}},
        {"another side asked: centred",
         inWorld(glider, WORLD_TORUS, 30, 4, 5),
         {31, false, 0, 0},
         FRAME,
         4096,
         {31, false, 14, 14}},
        {"a place asked wins over the world's",
         inWorld(glider, WORLD_TORUS, 30, 4, 5),
         {0, true, 1, 2},
         FRAME,
         4096,
         {30, true, 1, 2}},
        {"a place asked, no world: room for the frame there",
         patternOf(glider),
         {0, true, 30, 0},
         FRAME,
         4096,
         {33, true, 30, 0}},
        {"the frame kept: the frame centred",
         patternOf(cornerBlock),
         none,
         FRAME,
         4096,
         {20, false, 7, 5}},
        {"the live cells' box kept: the block centred, the frame off it",
         patternOf(cornerBlock),
         none,
         LIVE_BOX,
         4096,
         {20, false, 5, 2}},
        {"the program's largest side caps the roomy side",
         patternOf(row25),
         none,
         FRAME,
         26,
         {26, false, 12, 0}},
        {"the program's largest side caps the world's: then centred",
         inWorld(glider, WORLD_TORUS, 30, 4, 5),
         none,
         FRAME,
         24,
         {24, false, 10, 10}},
        {"more than the largest side needed: side 0, to refuse",
         patternOf(glider),
         {0, true, 4094, 0},
         FRAME,
         4096,
         {0, true, 4094, 0}},
        {"a box wider than the largest side: side 0",
         patternOf(row25),
         none,
         LIVE_BOX,
         24,
         {0, false, 0, -12}},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // For cornerBlock the choice moves the answer: its 9 by 6 frame centres at row 7, column
        // 5, while its 2 by 2 block centres at 9, 9 and, lying at row 4, column 7 of the frame,
        // puts the frame at 5, 2.
        const Bounds kept = c.kept == FRAME ? Bounds{0, 0, c.pattern.height, c.pattern.width}
                                            : liveBounds(c.pattern);
        const Placement board = boardFor(c.pattern, c.asked, kept, c.largestSide);
        EXPECT_EQ(board.side, c.board.side);
        EXPECT_EQ(board.placed, c.board.placed);
        // Side 0 means no board will do, so the row and column written in those cases, such as 0
        // and -12, are not compared.
        if (board.side != 0) {
            EXPECT_EQ(board.row, c.board.row);
            EXPECT_EQ(board.column, c.board.column);
        }
    }
}

TEST(LiveExtent, TheLargerSideOfTheLiveCellsBox)
{
    // The live cells span rows 1 to 3 and columns 1 to 4, a box 3 high and 4 wide, so the width
    // decides.
    EXPECT_EQ(liveExtent(patternOf({".....", "...#.", ".#...", "....#", "....."})), 4);
    // Here the height decides: the two dead rows between the live ends count, giving 4 by 1.
    EXPECT_EQ(liveExtent(patternOf({"#", ".", ".", "#"})), 4);
    EXPECT_EQ(liveExtent(Pattern{7, 7, {}, {}}), 0) << "no live cell, whatever the frame";
}

} // namespace
