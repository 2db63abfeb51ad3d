// patternfile.cpp: the format found from the content, and the file opened.
#include "patternfile.h"

#include "cells.h"
#include "levelfile.h"
#include "lif.h"
#include "macrocell.h"
#include "mapfile.h"
#include "rle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Whether the input holds text at offset.
static bool startsWith(Source& source, std::size_t offset, const char* text)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        // The cast keeps the wanted byte in 0..255, so the -1 that peekAhead gives when there is
        // no byte can never match, and an input shorter than text simply fails the test.
        if (peekAhead(source, offset + i) != static_cast<unsigned char>(text[i])) {
            return false;
        }
    }
    return true;
}

// Works by peeking alone on every path that succeeds, so the chosen reader still gets the input
// from its first byte, white space included. On failure format is left as it was.
bool detectFormat(Source& source, Format& format, Failure& failure)
{
    std::size_t offset = 0;
    int byte = peekAhead(source, 0);
    while (byte != -1 && isWhiteSpace(byte)) {
        byte = peekAhead(source, ++offset);
    }
    if (byte == -1) {
        // A -1 comes at the look-ahead limit as well as at the end of the input; offset tells the
        // two apart, so a long blank start is not reported as an empty input.
        if (offset >= lookAheadLimit) {
            return refuseAt(1, 1, failure,
                            "no pattern in the first " + std::to_string(lookAheadLimit) +
                                " bytes, only white space");
        }
        return refuseAt(1, 1, failure,
                        offset == 0 ? "the input is empty" : "the input holds only white space");
    }
    // The longer signatures go first: "#Life 1.05" also starts with '#', and the one-byte test
    // below would take it for an RLE.
    if (startsWith(source, offset, "#Life 1.05")) {
        format = FORMAT_LIFE105;
    } else if (startsWith(source, offset, "#Life 1.06")) {
        format = FORMAT_LIFE106;
    } else if (startsWith(source, offset, "[M2]")) {
        format = FORMAT_MACROCELL;
    } else if (byte == '#' || byte == 'x') {
        format = FORMAT_RLE;
    } else if (byte == '!' || byte == '.' || byte == 'O' || byte == '*') {
        format = FORMAT_CELLS;
    } else if (offset == 0 && (byte == '0' || byte == '1') && peekAhead(source, 1) == ' ') {
        format = FORMAT_MAP;
    } else if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '+') {
        format = FORMAT_NIVEAU;
    } else {
        // Consumes the white space that was only peeked at, so that the refusal points at the
        // offending byte: with two spaces before it, column 3 and not column 1.
        for (std::size_t i = 0; i < offset; ++i) {
            skipByte(source);
        }
        return refuseHere(source, failure,
                          "not a pattern: " + describeByte(byte) +
                              " starts no RLE, plaintext, Life 1.05 or 1.06, macrocell, map "
                              "or level");
    }
    return true;
}

// The reader of one format.
static bool readFormat(Source& source, Format from, bool keepOtherValues, Pattern& pattern,
                       Failure& failure)
{
    switch (from) {
    case FORMAT_RLE:
        return readRle(source, pattern, failure);
    case FORMAT_CELLS:
        return readCells(source, pattern, failure);
    case FORMAT_MAP:
        return readMap(source, pattern, failure);
    case FORMAT_NIVEAU:
        return readNiveau(source, keepOtherValues, pattern, failure);
    case FORMAT_LIFE105:
        return readLife105(source, pattern, failure);
    case FORMAT_LIFE106:
        return readLife106(source, pattern, failure);
    case FORMAT_MACROCELL:
        return readMacrocell(source, pattern, failure);
    }
    // Reached only by a value outside the enumeration; failure is not filled in here.
    return false;
}

bool readPattern(Source& source, bool keepOtherValues, Pattern& pattern, Failure& failure,
                 CellForm form)
{
    if (startsWithGzip(source)) {
        startGzip(source);
    }
    Format from = FORMAT_RLE;
    const bool read = detectFormat(source, from, failure) &&
                      readFormat(source, from, keepOtherValues, pattern, failure);
    const bool cutShort = !source.problem.empty();
    // A pattern may end before its gzip data does: the rest is inflated all
    // the same, so that a damaged or cut file is never taken for a good one.
    finishGzip(source);
    // Damaged data, or a reader stopped at the ceiling, is the news rather
    // than what the reader made of the text; the ceiling met only by that
    // check after a refusal is not.
    if (!source.problem.empty() && (read || cutShort || !source.pastCeiling)) {
        failure = Failure{0, 0, "cannot read: " + source.problem};
        return false;
    }
    if (read && form == CELLS_LISTED) {
        listCells(pattern);
    }
    return read;
}

// A failure with no place in the file: what the system said.
static bool refuseFile(const char* what, int error, Failure& failure)
{
    failure = Failure{0, 0, std::string(what) + ": " + std::strerror(error)};
    return false;
}

bool readPatternFile(const std::string& path, bool keepOtherValues, Pattern& pattern,
                     Failure& failure, CellForm form)
{
    return readFileAsSource(
        path,
        [&](Source& source) {
            return readPattern(source, keepOtherValues, pattern, failure, form);
        },
        failure);
}

bool readFileAsSource(const std::string& path, const std::function<bool(Source&)>& read,
                      Failure& failure)
{
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return refuseFile("cannot open", errno, failure);
    }
    Source source;
    openFileSource(source, file);
    const bool done = read(source);
    if (!standardInput) {
        std::fclose(file);
    }
    // A read that failed ends the input early: that, not what the reader made of it, is the news.
    if (source.readErrno != 0) {
        return refuseFile("cannot read", source.readErrno, failure);
    }
    return done;
}
