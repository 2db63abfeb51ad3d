// rule_tables: the rule of the torus world, B3/S23, as the two tables the
// step decides every cell from. Constants seen by every file that includes
// this one, so that the step's kernels fold them into a few compares.
#pragma once

// Birth and survival tables, indexed by a live-neighbour count 0..8: a
// non-zero entry is yes. Never written.
inline constexpr int bornRule[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
inline constexpr int surviveRule[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
