// message.h: how the programs that open patterns (torus_life, life_convert)
// write a problem for a terminal: every name, value and token with printable
// bytes only, and the place in the file where a pattern was refused.
#pragma once

#include "source.h"

#include <string>

// The byte as a message shows it: itself when printable ASCII (0x20..0x7E),
// '?' otherwise, so that a text from the command line or a file can neither
// move the terminal's cursor, recolour it, split the line nor be invalid UTF-8.
char printableByte(int byte);

// The text with every byte as printableByte shows it.
std::string printableText(const std::string& text);

// Where and why the pattern named name was refused: "NAME:LINE:COLUMN:
// message", or "NAME: message" for a failure with no place in the file
// (line 0: the file cannot be opened, damaged gzip data). The name is made
// printable; the readers' messages quote their tokens printable already.
std::string refusalPlace(const std::string& name, const Failure& failure);
