// patternfile.h: a pattern file read by its content, whatever its format: the
// one entry point for a program that opens patterns. The format is found from
// the first bytes, then that format's reader reads the whole pattern.
#pragma once

#include "pattern.h"
#include "source.h"

#include <functional>
#include <string>

// The formats read; the first four are written too.
enum Format {
    FORMAT_RLE,
    FORMAT_CELLS,
    FORMAT_MAP,
    FORMAT_NIVEAU,
    FORMAT_LIFE105,
    FORMAT_LIFE106,
    FORMAT_MACROCELL
};

// The input's format from its first bytes: "#Life 1.05" or "#Life 1.06" starts
// a Life 1.05 or 1.06 file and "[M2]" a macrocell; any other # or x starts an
// RLE; !, '.', 'O' or '*' a plaintext; "0 " or "1 " at the very start a map;
// any other integer a level. White space before them is skipped only for the
// look.
bool detectFormat(Source& source, Format& format, Failure& failure);

// The form of the cells a read gives: always the list, for the callers that
// index pattern.cells, or, for a large board, bits if they take less room
// (pattern.h); callers of the second read them with nextCell.
enum CellForm { CELLS_LISTED, CELLS_ANY_FORM };

// Finds the input's format and reads it with that format's reader;
// keepOtherValues is readNiveau's, for a level input. An input that starts
// with gzip's magic bytes is inflated first, whatever its name, and to the
// end of its last member, checking each member's CRC and length. Damaged or
// cut gzip data, gzip data going on past the source's ceiling, and text going
// on past it where the reader asks for it, fail with line 0 and "cannot
// read: " and what is wrong; so does damage that the check after a reader's
// refusal finds, but not the ceiling met there.
bool readPattern(Source& source, bool keepOtherValues, Pattern& pattern, Failure& failure,
                 CellForm form = CELLS_LISTED);

// Opens the file at path ("-" for standard input) and reads it as readPattern
// does. A file that cannot be opened or read fails with line 0 and "cannot
// open: " or "cannot read: " and the system's reason; a read error wins over
// what the reader made of the input it cut short.
bool readPatternFile(const std::string& path, bool keepOtherValues, Pattern& pattern,
                     Failure& failure, CellForm form = CELLS_LISTED);

// Opens the file at path as readPatternFile does and hands it to read as a
// Source, for a caller that reads the pattern and goes on with it in one
// function that memory sources take too; the open and read errors are as
// readPatternFile's and win over read's result.
bool readFileAsSource(const std::string& path, const std::function<bool(Source&)>& read,
                      Failure& failure);
