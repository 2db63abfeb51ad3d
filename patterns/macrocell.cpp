// macrocell.cpp: the macrocell reader. Each node keeps the box of its live
// cells, from its quarters' boxes, so the pattern's size is known from the
// last node alone; only a box that fits is laid out, cell by cell.
#include "macrocell.h"

#include "cellbox.h"
#include "decimal.h"
#include "placing.h"
#include "rule.h"

#include <algorithm>
#include <cstdint>
#include <vector>

const int deepestMacrocellLevel = 62;

// A tree whose live cells fit maximumSide by maximumSide, 4096 by 4096, has
// at each level no more distinct nodes than the squares of that level's grid
// that a 4096-cell box can meet: 513 a side for the leaves (8 cells a side,
// the box off the grid), 257 for level 4, then 129, 65, 33, 17, 9, 5, 3 and
// 2 for level 12, and 2 a side (4 nodes) for each of the levels 13 to 62.
// That is 263169 + 66049 + 16641 + 4225 + 1089 + 289 + 81 + 25 + 9 + 4 +
// 50 * 4 = 351781 nodes at most; the budget rounds it up. Golly writes each
// distinct node once, so no file of a pattern that fits passes it.
const std::size_t macrocellNodeBudget = 360000;

// The level of a leaf: 8 by 8 cells.
static const int leafLevel = 3;

// One node. The box is from the node's top-left cell, empty when the node
// holds no live cell. A leaf keeps its cells, bit 8 * row + column; a higher
// node its quarters.
struct MacroNode {
    int level;
    bool empty;
    long long left;
    long long top;
    long long right;
    long long bottom;
    std::uint64_t cells;
    std::uint32_t quarters[4];
};

// The box of a leaf from its cells, bits of an 8 by 8 square.
static void boxOfBits(MacroNode& node)
{
    const int side = 8;
    node.empty = node.cells == 0;
    node.left = node.top = side;
    node.right = node.bottom = -1;
    for (int bit = 0; bit < side * side; ++bit) {
        if ((node.cells >> bit & 1) != 0) {
            node.left = std::min<long long>(node.left, bit % side);
            node.right = std::max<long long>(node.right, bit % side);
            node.top = std::min<long long>(node.top, bit / side);
            node.bottom = std::max<long long>(node.bottom, bit / side);
        }
    }
}

// A leaf line: rows of '.' and '*' each ended by '$'.
static bool readLeaf(Source& source, MacroNode& node, Failure& failure)
{
    node = MacroNode{leafLevel, true, 0, 0, 0, 0, 0, {0, 0, 0, 0}};
    int row = 0;
    int column = 0;
    for (int byte = peekByte(source); byte != '\n' && byte != -1 && !isBlankOrReturn(byte);
         byte = peekByte(source)) {
        if (byte == '$') {
            ++row;
            column = 0;
        } else if (byte == '.' || byte == '*') {
            if (row >= 8 || column >= 8) {
                return refuseHere(source, failure, "a leaf holds 8 rows of 8 cells, no more");
            }
            if (byte == '*') {
                node.cells |= std::uint64_t{1} << (8 * row + column);
            }
            ++column;
        } else {
            return refuseHere(source, failure,
                              describeByte(byte) +
                                  " is not part of a leaf: '.' is dead, '*' live, '$' ends a row");
        }
        skipByte(source);
    }
    boxOfBits(node);
    return true;
}

// Longest piece of a number quoted in a message.
static const std::size_t longestQuote = 24;

// A whole number after blanks, held at ceiling; digits gets it as written,
// for a message.
static bool readNumber(Source& source, unsigned long long ceiling, unsigned long long& value,
                       std::string& digits)
{
    skipBlanksAndReturns(source);
    digits.clear();
    value = 0;
    for (int byte = peekByte(source); byte >= '0' && byte <= '9'; byte = peekByte(source)) {
        value = appendDigit(value, static_cast<char>(byte), ceiling);
        if (digits.size() < longestQuote) {
            digits += static_cast<char>(byte);
        } else if (digits.size() == longestQuote) {
            digits += "...";
        }
        skipByte(source);
    }
    return !digits.empty();
}

// The box of a node from its quarters' boxes: nw, ne, sw, se, each half the side.
static void boxOfQuarters(MacroNode& node, const std::vector<MacroNode>& nodes)
{
    const long long half = 1LL << (node.level - 1);
    node.empty = true;
    for (int q = 0; q < 4; ++q) {
        if (node.quarters[q] == 0 || nodes[node.quarters[q] - 1].empty) {
            continue;
        }
        const MacroNode& quarter = nodes[node.quarters[q] - 1];
        const long long x = (q & 1) != 0 ? half : 0;
        const long long y = (q & 2) != 0 ? half : 0;
        if (node.empty) {
            node.left = quarter.left + x;
            node.right = quarter.right + x;
            node.top = quarter.top + y;
            node.bottom = quarter.bottom + y;
            node.empty = false;
        } else {
            node.left = std::min(node.left, quarter.left + x);
            node.right = std::max(node.right, quarter.right + x);
            node.top = std::min(node.top, quarter.top + y);
            node.bottom = std::max(node.bottom, quarter.bottom + y);
        }
    }
}

// "L NW NE SW SE"; nodes are those before this one.
static bool readInnerNode(Source& source, const std::vector<MacroNode>& nodes, MacroNode& node,
                          Failure& failure)
{
    node = MacroNode{0, true, 0, 0, 0, 0, 0, {0, 0, 0, 0}};
    const long line = source.line;
    const long column = source.column;
    unsigned long long level = 0;
    std::string digits;
    readNumber(source, 1000, level, digits);
    // Below level 4 a node's quarters would be smaller than a leaf.
    if (level <= static_cast<unsigned long long>(leafLevel) ||
        level > static_cast<unsigned long long>(deepestMacrocellLevel)) {
        return refuseAt(line, column, failure,
                        "a node's level must be from " + std::to_string(leafLevel + 1) + " to " +
                            std::to_string(deepestMacrocellLevel) + ": a leaf, of level " +
                            std::to_string(leafLevel) + ", is rows of '.' and '*'");
    }
    node.level = static_cast<int>(level);
    for (int q = 0; q < 4; ++q) {
        skipBlanksAndReturns(source);
        const long at = source.column;
        unsigned long long value = 0;
        if (!readNumber(source, nodes.size() + 1, value, digits)) {
            return refuseHere(source, failure, "a node is its level and four numbers");
        }
        if (value > nodes.size() || (value > 0 && nodes[value - 1].level != node.level - 1)) {
            return refuseAt(line, at, failure,
                            "the quarter " + digits + " is not an earlier node of level " +
                                std::to_string(node.level - 1));
        }
        node.quarters[q] = static_cast<std::uint32_t>(value);
    }
    skipBlanksAndReturns(source);
    if (peekByte(source) != '\n' && peekByte(source) != -1) {
        return refuseHere(source, failure, "a node is its level and four numbers");
    }
    boxOfQuarters(node, nodes);
    return true;
}

// Sets the cells of node, whose top-left cell is at (x, y) of the bitmap.
static void layOut(const std::vector<MacroNode>& nodes, const MacroNode& node, long long x,
                   long long y, Bitmap& bitmap)
{
    if (node.empty) {
        return;
    }
    if (node.level == leafLevel) {
        for (std::uint64_t bits = node.cells; bits != 0; bits &= bits - 1) {
            const int bit = __builtin_ctzll(bits);
            setBit(bitmap, static_cast<int>(y + bit / 8), static_cast<int>(x + bit % 8));
        }
        return;
    }
    const long long half = 1LL << (node.level - 1);
    for (int q = 0; q < 4; ++q) {
        if (node.quarters[q] != 0) {
            layOut(nodes, nodes[node.quarters[q] - 1], x + ((q & 1) != 0 ? half : 0),
                   y + ((q & 2) != 0 ? half : 0), bitmap);
        }
    }
}

bool readMacrocell(Source& source, Pattern& pattern, Failure& failure)
{
    pattern = Pattern{0, 0, {}, {}, World{WORLD_NONE, 0, 0, 0}};
    // Golly reads a file with blank lines before "[M2] ...": so does this,
    // and with any white space there, which detectFormat looked past too.
    while (isWhiteSpace(peekByte(source))) {
        skipByte(source);
    }
    skipLine(source); // "[M2] ..."
    World world{WORLD_NONE, 0, 0, 0};
    // The room for the whole budget is asked for once: only the nodes read
    // touch it, and it is never copied as it would be in growing.
    std::vector<MacroNode> nodes;
    nodes.reserve(macrocellNodeBudget);
    while (peekByte(source) != -1) {
        const int byte = peekByte(source);
        MacroNode node{};
        if (byte == '#') {
            skipByte(source);
            if (peekByte(source) == 'R') {
                skipByte(source);
                if (!readRule(source, world, failure)) {
                    return false;
                }
            }
            skipLine(source);
            continue;
        }
        if (byte == '\n' || isBlankOrReturn(byte)) {
            skipLine(source);
            continue;
        }
        if (nodes.size() == macrocellNodeBudget) {
            return refuseHere(source, failure,
                              "more than " + std::to_string(macrocellNodeBudget) +
                                  " nodes, more than any pattern of " +
                                  std::to_string(maximumSide) + " by " +
                                  std::to_string(maximumSide) + " cells needs");
        }
        if (byte >= '0' && byte <= '9') {
            if (!readInnerNode(source, nodes, node, failure)) {
                return false;
            }
        } else if (!readLeaf(source, node, failure)) {
            return false;
        }
        nodes.push_back(node);
        skipLine(source);
    }
    if (nodes.empty() || nodes.back().empty) {
        pattern.world = world;
        std::string problem;
        return world.kind == WORLD_NONE || placeInWorld(0, 0, pattern, problem) ||
               refuseAt(0, 0, failure, problem);
    }
    const MacroNode& root = nodes.back();
    const long long width = root.right - root.left + 1;
    const long long height = root.bottom - root.top + 1;
    if (width > maximumSide || height > maximumSide) {
        return refuseAt(0, 0, failure, tooLargeText(width, height));
    }
    Bitmap bitmap{0, 0, 0, {}};
    startBitmap(bitmap, static_cast<int>(width), static_cast<int>(height));
    layOut(nodes, root, -root.left, -root.top, bitmap);
    patternOfBitmap(bitmap, pattern);
    pattern.world = world;
    std::string problem;
    // Golly's tree counts rows upwards, so the root's top-left cell, as Golly
    // shows it, is (-half, 1 - half): the cell at Golly's (0, 0) is the bottom
    // row's first cell in the root's top-right quarter.
    const long long half = 1LL << (root.level - 1);
    if (world.kind != WORLD_NONE &&
        !placeInWorld(root.left - half, root.top + 1 - half, pattern, problem)) {
        return refuseAt(0, 0, failure, problem);
    }
    return true;
}
