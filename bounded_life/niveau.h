// niveau.h: the level file loader of bounded_life. A level is a text file of
// integers separated by white space: the size S, then the S*S cell values row
// by row from the top, each row from the left. No SDL here.
#pragma once

#include <string>
#include <vector>

// Reads the level nom_fichier into monde and sets taille_monde_delimitee to S.
// Called by the event loop on the key c with "niveau.txt". Every value read is
// echoed on stdout as "%d (%d, %d)": the value, then the row and the column of
// the next cell to fill (none for the last cell of a complete level). Cells the
// file does not reach keep what the block holds; integers past the last cell
// are never read.
// Nothing changes and nothing is printed when the file cannot be opened, is
// not a regular file (a FIFO, a device, a socket, a directory: links to a
// regular file are followed), holds nothing but white space or fails its
// first read. A size outside 2..K (the block's capacity), a needed token that
// is not a 32-bit integer, or a read that fails after the first bytes (a cut
// level is no short level) changes nothing either: no trace, and one line on
// stderr naming the file and the problem, with every byte of a quoted token
// outside printable ASCII shown as '?'.
void chargeNiveauFichier(const char* nom_fichier, std::vector<int>& monde);

// The byte as a message quotes it: itself when it is printable ASCII (0x20 to
// 0x7E), '?' otherwise, so that a quoted text can neither cut a line, nor
// drive a terminal, nor be invalid UTF-8.
char octetCite(unsigned char octet);

// The text with every byte as octetCite gives it.
std::string texteCite(const char* texte);
