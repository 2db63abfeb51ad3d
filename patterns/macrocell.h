// macrocell.h: Golly's macrocell format ([M2]), a quadtree of the pattern with
// shared subtrees, read only. After the "[M2]" line (white space and blank
// lines before it are let be, as Golly lets them be) come "#" lines ("#R RULE"
// the rule, no rule meaning Life; the others comments), then one node a line,
// numbered from 1: a leaf of 8 by 8 cells (level 3) as rows of '.' and '*'
// each ended by '$' (trailing dead cells and rows left out), or "L NW NE SW
// SE", a node of level L from 4 up (2^L cells on a side) and the numbers of
// its four quarters, each of level L - 1 (0 for an empty one).
// The last node is the whole pattern, of side 2h, its top-left cell at Golly's
// (-h, 1 - h).
#pragma once

#include "pattern.h"
#include "source.h"

#include <cstddef>

// The deepest level read: a tree 2^62 cells on a side.
extern const int deepestMacrocellLevel;

// The most nodes a file may define: a little more than the tree of any
// pattern that fits maximumSide on a side can have, so that a file of
// millions of tiny nodes is refused before it takes their memory.
extern const std::size_t macrocellNodeBudget;

// Reads a macrocell file; the frame is the box of the live cells, found from
// the tree's nodes before any cell is laid out. Refuses, with the place: a
// rule other than Life, a malformed leaf or node, a quarter that is not an
// earlier node of the level below, a node's level below 4 or over
// deepestMacrocellLevel, a node past macrocellNodeBudget; and, with no place,
// live cells whose box passes maximumSide on a side, naming its size.
bool readMacrocell(Source& source, Pattern& pattern, Failure& failure);
