// etape.h: the generation step of the bounded world, with the rule it applies
// and the choice of the processor's path it runs on. No SDL here.
#pragma once

#include <vector>

// B3/S23, indexed by the neighbour sum 0..8: naissance[n] is 1 where a dead
// cell is born, survie[n] is 0 where a live cell dies.
extern const int naissance[9];
extern const int survie[9];

// Whether the step runs its AVX2 kernel: true at start where the processor
// has AVX2. Set to false, the step runs the baseline kernel, which is the same
// code built for any x86-64, on SSE2 registers.
extern bool etapeAvx2;

// Replaces the world (monde.h) by its next generation, all cells at once. A
// live cell whose sum has no survival entry (or lies outside 0..8) dies, a dead
// cell is born where the birth entry is 1, and any value other than 0 and 1 is
// kept. Called by the window's Right key.
void reglesEvolutions(std::vector<int>& monde);
