// patternfile.cpp: the format found from the content, and the file opened.
#include "patternfile.h"

#include "cells.h"
#include "mapfile.h"
#include "niveau.h"
#include "rle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

static bool isWhiteSpace(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool detectFormat(Source& source, Format& format, Failure& failure)
{
    std::size_t offset = 0;
    int byte = peekAhead(source, 0);
    while (byte != -1 && isWhiteSpace(byte)) {
        byte = peekAhead(source, ++offset);
    }
    if (byte == -1) {
        if (offset >= lookAheadLimit) {
            return refuseAt(1, 1, failure,
                            "no pattern in the first " + std::to_string(lookAheadLimit) +
                                " bytes, only white space");
        }
        return refuseAt(1, 1, failure,
                        offset == 0 ? "the input is empty" : "the input holds only white space");
    }
    if (byte == '#' || byte == 'x') {
        format = FORMAT_RLE;
    } else if (byte == '!' || byte == '.' || byte == 'O' || byte == '*') {
        format = FORMAT_CELLS;
    } else if (offset == 0 && (byte == '0' || byte == '1') && peekAhead(source, 1) == ' ') {
        format = FORMAT_MAP;
    } else if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '+') {
        format = FORMAT_NIVEAU;
    } else {
        for (std::size_t i = 0; i < offset; ++i) {
            skipByte(source);
        }
        return refuseHere(source, failure,
                          "not a pattern: " + describeByte(byte) +
                              " starts no RLE, plaintext, map or level");
    }
    return true;
}

bool readPattern(Source& source, bool keepOtherValues, Pattern& pattern, Failure& failure)
{
    Format from = FORMAT_RLE;
    if (!detectFormat(source, from, failure)) {
        return false;
    }
    if (from == FORMAT_RLE) {
        return readRle(source, pattern, failure);
    }
    if (from == FORMAT_CELLS) {
        return readCells(source, pattern, failure);
    }
    if (from == FORMAT_MAP) {
        return readMap(source, pattern, failure);
    }
    return readNiveau(source, keepOtherValues, pattern, failure);
}

// A failure with no place in the file: what the system said.
static bool refuseFile(const char* what, int error, Failure& failure)
{
    failure = Failure{0, 0, std::string(what) + ": " + std::strerror(error)};
    return false;
}

bool readPatternFile(const std::string& path, bool keepOtherValues, Pattern& pattern,
                     Failure& failure)
{
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return refuseFile("cannot open", errno, failure);
    }
    Source source;
    openFileSource(source, file);
    const bool read = readPattern(source, keepOtherValues, pattern, failure);
    if (!standardInput) {
        std::fclose(file);
    }
    // A read that failed ends the input early: that, not what the reader made of it, is the news.
    if (source.readErrno != 0) {
        return refuseFile("cannot read", source.readErrno, failure);
    }
    return read;
}
