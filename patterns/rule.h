// rule.h: the rule a pattern file names, and the world its suffix names.
// Conway's Life is the only rule read; Life programs write it B3/S23, S23/B3,
// 23/3 (survival/birth) or Life. A suffix ":TN,N" names a torus of side N,
// ":PN,N" a bounded plane (dead cells all round) of side N.
#pragma once

#include "pattern.h"
#include "source.h"

#include <string>

// True when rule, without a suffix, means B3/S23: "B3/S23" in either case and
// either order, "23/3" (survival/birth), or "Life".
bool ruleIsLife(const std::string& rule);

// Reads the rest of the line (its line feed left unread) as a rule: blanks
// around it are dropped. Refuses, at the rule's first byte, a rule other than
// Life, and a suffix that names a world other than a square torus or bounded
// plane of side 1 to maximumSide. world is the suffix's, with top and left 0,
// or WORLD_NONE.
bool readRule(Source& source, World& world, Failure& failure);

// The suffix that names world in a rule (":TN,N" or ":PN,N"); empty for
// WORLD_NONE.
std::string worldSuffix(const World& world);
