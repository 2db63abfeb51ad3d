// source.h: the input of a pattern reader, read in chunks from a file or taken
// from memory, with the line and column of the next byte for error lines.
// The parsers look at one byte at a time; memory stays one chunk whatever the
// input's size, and the bytes read stop at the source's ceiling (textCeiling
// unless its opener asks for less), so time does too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The state of a gzip input being inflated; source.cpp alone looks inside.
struct GzipStream;

// The most bytes of text (inflated, for gzip) a source gives, and the most
// compressed bytes of a gzip input it reads: 256 MiB. The largest text a
// board of 4096 by 4096 cells takes is a level whose values are all 11
// characters wide ("-2147483648") with a space after each, about 201 MB, and
// gzip stores such a text in less than 202 MB; an input past the ceiling is
// refused rather than read for minutes, or without end when gzip data that
// inflates to nothing comes from a pipe.
extern const std::size_t textCeiling;

// One input being read. line and column are those of the next byte, from 1;
// a line feed ends a line, every other byte (a carriage return too) is one
// column.
struct Source {
    std::FILE* file;                   // null for a memory source
    std::vector<unsigned char> buffer; // a file's bytes, read in chunks
    const unsigned char* bytes;        // buffer's bytes, or the memory; unread in [position, end)
    std::size_t position;
    std::size_t end;
    bool exhausted; // the file has given its last byte
    int readErrno;  // errno of a failed read, 0 when none failed
    long line;
    long column;
    std::size_t ceiling; // the most bytes of text, and of compressed bytes, read
    std::size_t taken;   // bytes of text brought in so far, at most ceiling
    // The text goes on past the ceiling, its bytes there held back; or gzip
    // data needs compressed bytes past it.
    bool pastCeiling;
    // Set by startGzip: the bytes above are then the inflated ones, and the
    // file's (or the memory's) are the compressed input.
    std::shared_ptr<GzipStream> gzip;
    // What cut the input short: damaged or cut gzip data, gzip data going on
    // past the ceiling, or a reader asking for a byte of text past it; empty
    // when nothing did.
    std::string problem;
};

// Where and why an input was refused. line is 0 for a problem with no place
// in the file (a pattern too big for the side asked, a read error).
struct Failure {
    long line;
    long column;
    std::string message;
};

// A source reading file from its current position; the caller opens and
// closes the file. The tests give a smaller ceiling, to hold its rule on a
// few kilobytes.
void openFileSource(Source& source, std::FILE* file, std::size_t ceiling = textCeiling);

// A source over size bytes at data, which must outlive it; nothing is copied.
void openMemorySource(Source& source, const char* data, std::size_t size,
                      std::size_t ceiling = textCeiling);

// Moves the unread bytes to the front and reads more. False at the end of the
// input, on a read error (readErrno then says which) and, with problem set,
// at damaged gzip data, at gzip data needing compressed bytes past the
// ceiling, or at the ceiling with more text to come.
bool refillSource(Source& source);

// True when the input starts with gzip's magic bytes, 0x1f 0x8b.
bool startsWithGzip(Source& source);

// From here on the source gives the inflated bytes of the gzip input (one or
// more members one after the other), counting lines and columns in them.
// Call it before any byte is consumed.
void startGzip(Source& source);

// Once a reader is done with a gzip source: inflates the rest of every member
// to its end, within the ceiling, so that a CRC or length that does not
// match, or a stream cut before its trailer, sets problem even when the
// pattern ended before the data did. Nothing for other sources.
void finishGzip(Source& source);

// The next byte as 0..255, or -1 at the end of the input; consumes nothing.
inline int peekByte(Source& source)
{
    if (source.position == source.end && !refillSource(source)) {
        return -1;
    }
    return source.bytes[source.position];
}

// Consumes the byte peekByte has just returned (never call it at the end).
inline void skipByte(Source& source)
{
    if (source.bytes[source.position++] == '\n') {
        ++source.line;
        source.column = 1;
    } else {
        ++source.column;
    }
}

// A space or a tab: what parts the words of a line.
inline bool isBlank(int byte)
{
    return byte == ' ' || byte == '\t';
}

// Skips spaces and tabs.
inline void skipBlanks(Source& source)
{
    while (isBlank(peekByte(source))) {
        skipByte(source);
    }
}

// A blank or a carriage return, for the formats that read the carriage return
// of a line ended "\r\n" as one more blank before its line feed.
inline bool isBlankOrReturn(int byte)
{
    return isBlank(byte) || byte == '\r';
}

// Skips spaces, tabs and carriage returns.
inline void skipBlanksAndReturns(Source& source)
{
    while (isBlankOrReturn(peekByte(source))) {
        skipByte(source);
    }
}

// White space as the C library's isspace sees it in the "C" locale: a space,
// or one of \t, \n, \v, \f and \r.
inline bool isWhiteSpace(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Skips the rest of the line (a comment, or what follows the end of a
// pattern), its line feed included.
void skipLine(Source& source);

// The byte offset bytes after the next one, or -1 past the end; consumes
// nothing. Looks at most lookAheadLimit bytes ahead.
int peekAhead(Source& source, std::size_t offset);
extern const std::size_t lookAheadLimit;

// Fills failure with the source's current place and message; returns false,
// so a parser can write return refuseHere(...).
bool refuseHere(const Source& source, Failure& failure, const std::string& message);

// Same, at a place noted earlier.
bool refuseAt(long line, long column, Failure& failure, const std::string& message);

// A byte for a message: 'c' when printable, else its code as \xNN.
std::string describeByte(int byte);
