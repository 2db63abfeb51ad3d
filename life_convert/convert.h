// convert.h: life_convert's command line and the conversion it runs: find the
// input's format from its content, read it, place or crop it, write the
// output format, and say what went wrong in one line.
#pragma once

#include "pattern.h"
#include "patternfile.h"
#include "source.h"

#include <cstdio>
#include <string>

// What the command line asks for.
struct Options {
    bool help;
    bool version;
    Format to;
    Placement placement; // side 0 and not placed unless --size or --at
    std::string input;   // "-" for standard input
    std::string output;  // "-" for standard output
};

// The usage line printed with a command-line error and for --help.
extern const char usageLine[];

// What --help prints after the usage line: every option and every format.
extern const char helpText[];

// Reads argv into options. False with problem for an unknown option, a
// missing or bad value, a wrong count of file names, an output whose format
// its name does not tell and no --to (a stream's name, a pipe, a FIFO or a
// device takes RLE), or --size and --at on a format that is not square.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& problem);

// The whole conversion of source into text for options (input name for the
// plaintext's name line): the one path of life_convert's input, from its file
// or standard input as from memory in tests and fuzzing. side is the
// square's for a map or a level, 0 for the others; failure tells where the
// input was refused.
bool convertSource(Source& source, const Options& options, std::string& text, int& side,
                   Failure& failure);

// life_convert itself: 0 when the output is written, 1 when the input is
// refused or cannot be read or the output cannot be written (nothing is
// written then), 2 for a bad command line (with the usage line on err).
// --help and --version answer on out: 0, or 1 when out cannot take it.
int runConvert(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
