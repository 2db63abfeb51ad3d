// monde.h: the bounded world of bounded_life: its size, its cell block and the
// operations on it (clearing, toggling under a click, neighbour sums). Outside
// the N by N square every position counts as dead. No SDL here; nothing in
// this module draws or reads input. The generation step is etape's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Current number of cells per side, N; 20 at start, kept from 2 to the capacity
// K of the block. Set by main from the command line before the world is made,
// and by chargeNiveauFichier when a level is read.
extern int taille_monde_delimitee;

// Pitch of one cell on the screen in pixels (30): a 28-pixel square and a
// 2-pixel strip of grid to its right and below it.
extern int tailleAffichage;

// Number of cells of the N by N world holding a value other than 0 and 1. The
// world is written only through the functions below, which keep it
// (allocationMonde, initMonde, changeCellule, ecritCellule, placeValeurs,
// placeValeursBinaires; the step, reglesEvolutions in etape.h, keeps such
// values as they are). A debug build checks it against a walk before every
// step.
extern long long cellulesAutres;

// The world is one block of K*K cell values (0 dead, 1 alive, a level may put
// any int). Cell (x, y), x the screen column from the left and y the row from
// the top, is monde[x * N + y]: stride N, the current size, never K.

// A block for capacite by capacite cells, all 0. Called once by main. If the
// memory cannot be had, prints a message on stderr and ends with status 1.
std::vector<int> allocationMonde(int capacite);

// A block of that many cells, all 0, or the end of the program as above: the
// world and the step's scratch cannot do without theirs.
std::vector<int> blocDeCellules(long long cellules);

// The number of cells of the N by N world holding a value other than 0 and 1,
// by a walk over all of them.
long long compteCellulesAutres(const std::vector<int>& monde);

// K, the number of cells per side the block was made for.
int capaciteMonde(const std::vector<int>& monde);

// Sets every cell of the N by N world to 0 (the rest of the block is left).
void initMonde(std::vector<int>& monde);

// Toggles the cell under pixel (clic_x, clic_y) of the window: 0 becomes 1,
// anything else 0. The whole 30-pixel pitch belongs to its cell; a position
// off the N*30 square (negative included) changes nothing.
void changeCellule(std::vector<int>& monde, int clic_x, int clic_y);

// Sets cell (x, y) of the N by N world to valeur.
void ecritCellule(std::vector<int>& monde, int x, int y, int valeur);

// Sets the size to taille (2..K) and stores the values in row order: value k
// goes to cell (k mod taille, k div taille), at most taille*taille of them.
// The cells past the last value keep what the block holds under the new
// stride.
void placeValeurs(std::vector<int>& monde, int taille, const std::vector<int>& valeurs);

// The same for a level of 0s and 1s only, held one bit a value as valeurBit
// reads them; the first nombre values (at most taille*taille) are stored.
void placeValeursBinaires(std::vector<int>& monde, int taille, const std::vector<uint64_t>& bits,
                          size_t nombre);

// Value k of values held one bit each: bit k mod 64 of bits[k div 64]. Inline,
// as the loader's echo reads every cell of a level through it.
inline int valeurBit(const std::vector<uint64_t>& bits, size_t k)
{
    return static_cast<int>((bits[k / 64] >> (k % 64)) & 1u);
}

// Sum of the values of the in-world neighbours of cell (cel_x, cel_y), the
// cell itself not included. Values are added, not counted; the sum is exact and
// saturates at the int limits, so it lies in 0..8 exactly when the true sum does.
int nombreVoisinsVivants(const std::vector<int>& monde, int cel_x, int cel_y);
