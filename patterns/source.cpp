// source.cpp: chunked reading with line and column counts, gzip inflated
// through zlib, and the ceiling on the bytes read.
#include "source.h"

#include "pattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zlib.h>

const std::size_t textCeiling = std::size_t{256} << 20;

// Bytes asked of the file at once: large enough that the per-call cost of
// fread vanishes next to the parsing.
static const std::size_t chunkSize = 1 << 16;

const std::size_t lookAheadLimit = 1 << 16;

struct GzipStream {
    z_stream stream;
    std::FILE* file;                  // the compressed bytes' file, null for memory
    std::vector<unsigned char> input; // the file's compressed bytes, read in chunks
    bool inputEnded;                  // no compressed byte left to read
    std::size_t taken;                // compressed bytes brought in so far, at most the ceiling
    bool pastCeiling;                 // the compressed bytes past the ceiling are held back
};

static void endGzip(GzipStream* gzip)
{
    inflateEnd(&gzip->stream);
    delete gzip;
}

// Points source at its first bytes, bytes[0..end), at line 1, column 1,
// with no gzip stream; exhausted when no more bytes will come from a file.
static void startSource(Source& source, std::FILE* file, const unsigned char* bytes,
                        std::size_t end, bool exhausted, std::size_t ceiling)
{
    source.file = file;
    source.bytes = bytes;
    source.position = 0;
    source.end = end;
    source.exhausted = exhausted;
    source.readErrno = 0;
    source.line = 1;
    source.column = 1;
    source.ceiling = ceiling;
    source.taken = end;
    source.pastCeiling = false;
    source.gzip.reset();
    source.problem.clear();
}

void openFileSource(Source& source, std::FILE* file, std::size_t ceiling)
{
    source.buffer.assign(chunkSize, 0);
    startSource(source, file, source.buffer.data(), 0, false, ceiling);
}

void openMemorySource(Source& source, const char* data, std::size_t size, std::size_t ceiling)
{
    source.buffer.clear();
    startSource(source, nullptr, reinterpret_cast<const unsigned char*>(data),
                std::min(size, ceiling), true, ceiling);
    source.pastCeiling = size > ceiling;
}

bool startsWithGzip(Source& source)
{
    return peekAhead(source, 0) == 0x1f && peekAhead(source, 1) == 0x8b;
}

void startGzip(Source& source)
{
    std::shared_ptr<GzipStream> gzip(new GzipStream{}, endGzip);
    gzip->file = source.file;
    // The bytes buffered so far are the start of the compressed input, and
    // all of it that the ceiling let in so far.
    gzip->input.assign(source.bytes + source.position, source.bytes + source.end);
    gzip->inputEnded = source.exhausted;
    gzip->taken = source.taken;
    gzip->pastCeiling = source.pastCeiling;
    gzip->stream.next_in = gzip->input.data();
    gzip->stream.avail_in = static_cast<uInt>(gzip->input.size());
    // 16 + the largest window: gzip's own header and trailer, not zlib's.
    if (inflateInit2(&gzip->stream, 16 + MAX_WBITS) != Z_OK) {
        source.problem = "zlib cannot start";
        gzip->inputEnded = true;
    }
    source.gzip = gzip;
    source.file = nullptr;
    source.buffer.assign(chunkSize, 0);
    source.bytes = source.buffer.data();
    source.position = 0;
    source.end = 0;
    source.exhausted = !source.problem.empty();
    // From here on the ceiling counts the inflated text, and the compressed
    // bytes on their own.
    source.taken = 0;
    source.pastCeiling = false;
}

static std::string ceilingText(const char* what, std::size_t ceiling)
{
    return std::string(what) + " goes on past " + std::to_string(ceiling) +
           " bytes, more than any pattern of " + std::to_string(maximumSide) + " by " +
           std::to_string(maximumSide) + " cells takes";
}

// More compressed bytes from the file, within the ceiling; false when there
// are none, with problem set when the input goes on past the ceiling: data
// that inflates to nothing is not read without end.
static bool readCompressed(Source& source, GzipStream& gzip)
{
    std::size_t got = 0;
    if (!gzip.inputEnded && gzip.file != nullptr) {
        gzip.input.resize(chunkSize);
        got = std::fread(gzip.input.data(), 1, chunkSize, gzip.file);
        if (got == 0 && std::ferror(gzip.file)) {
            source.readErrno = errno != 0 ? errno : EIO;
        }
        gzip.taken += got;
        if (gzip.taken > source.ceiling) {
            got -= gzip.taken - source.ceiling;
            gzip.taken = source.ceiling;
            gzip.pastCeiling = true;
        }
    }
    if (got == 0) {
        gzip.inputEnded = true;
        // The data needs bytes past the ceiling: the input goes on past it.
        if (gzip.pastCeiling && source.problem.empty()) {
            source.problem = ceilingText("the gzip data", source.ceiling);
            source.pastCeiling = true;
        }
        return false;
    }
    gzip.inputEnded = gzip.pastCeiling;
    gzip.stream.next_in = gzip.input.data();
    gzip.stream.avail_in = static_cast<uInt>(got);
    return true;
}

// After a member's end: another member follows, or the input is over (bytes
// that start no member are let be, as gzip itself does).
static bool nextMember(Source& source, GzipStream& gzip)
{
    if (gzip.stream.avail_in == 0 && !readCompressed(source, gzip)) {
        return false;
    }
    if (gzip.stream.next_in[0] != 0x1f) {
        return false;
    }
    return inflateReset(&gzip.stream) == Z_OK;
}

// What zlib found wrong, in the words of gzip -t for a member's trailer.
static std::string damageText(const char* zlibMessage)
{
    if (zlibMessage == nullptr) {
        return "zlib error";
    }
    std::string message = zlibMessage;
    if (message == "incorrect data check") {
        return "its CRC does not match its data";
    }
    if (message == "incorrect length check") {
        return "its length does not match its data";
    }
    return message;
}

// Inflates into the free room of the buffer, at least one byte unless the
// input is over.
static void inflateMore(Source& source, GzipStream& gzip)
{
    while (!source.exhausted && source.end < source.buffer.size()) {
        if (gzip.stream.avail_in == 0 && !readCompressed(source, gzip) &&
            (source.readErrno != 0 || !source.problem.empty())) {
            source.exhausted = true;
            return;
        }
        gzip.stream.next_out = source.buffer.data() + source.end;
        gzip.stream.avail_out = static_cast<uInt>(source.buffer.size() - source.end);
        const int status = inflate(&gzip.stream, Z_NO_FLUSH);
        const std::size_t produced = source.buffer.size() - source.end - gzip.stream.avail_out;
        source.end += produced;
        if (status == Z_STREAM_END) {
            if (!nextMember(source, gzip)) {
                source.exhausted = true;
            }
        } else if (status == Z_BUF_ERROR && gzip.inputEnded) {
            source.problem = "the gzip data ends before its end";
            source.exhausted = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            source.problem = "the gzip data is damaged (" + damageText(gzip.stream.msg) + ")";
            source.exhausted = true;
        }
        if (produced > 0) {
            return;
        }
    }
}

static void moveUnreadToFront(Source& source)
{
    if (source.position > 0) {
        std::memmove(source.buffer.data(), source.buffer.data() + source.position,
                     source.end - source.position);
        source.end -= source.position;
        source.position = 0;
    }
}

// Reads more of the file into the free room of the buffer.
static void readMore(Source& source)
{
    while (!source.exhausted && source.end < source.buffer.size()) {
        const std::size_t got = std::fread(source.buffer.data() + source.end, 1,
                                           source.buffer.size() - source.end, source.file);
        source.end += got;
        if (got == 0) {
            if (std::ferror(source.file)) {
                source.readErrno = errno != 0 ? errno : EIO;
            }
            source.exhausted = true;
        } else {
            break;
        }
    }
}

// Counts the bytes brought in since before against the ceiling: those past
// it are held back, and nothing more is read.
static void countAgainstCeiling(Source& source, std::size_t before)
{
    source.taken += source.end - before;
    if (source.taken > source.ceiling) {
        source.end -= source.taken - source.ceiling;
        source.taken = source.ceiling;
        source.pastCeiling = true;
        source.exhausted = true;
    }
}

bool refillSource(Source& source)
{
    if (source.gzip || source.file != nullptr) {
        moveUnreadToFront(source);
        const std::size_t before = source.end;
        if (source.gzip) {
            inflateMore(source, *source.gzip);
        } else {
            readMore(source);
        }
        countAgainstCeiling(source, before);
    }
    if (source.position < source.end) {
        return true;
    }
    // A reader wants the first byte past the ceiling.
    if (source.pastCeiling && source.problem.empty()) {
        source.problem = ceilingText("the text", source.ceiling);
    }
    return false;
}

void finishGzip(Source& source)
{
    if (!source.gzip) {
        return;
    }
    while (!source.exhausted) {
        source.position = source.end; // the reader is done: these bytes are only checked
        refillSource(source);
    }
    if (source.pastCeiling && source.problem.empty()) {
        source.problem = ceilingText("the text", source.ceiling);
    }
}

int peekAhead(Source& source, std::size_t offset)
{
    if (offset >= lookAheadLimit) {
        return -1;
    }
    while (source.end - source.position <= offset) {
        if (source.exhausted) {
            return -1;
        }
        // Room for the look-ahead on top of a full chunk: the buffer never grows past that.
        if (source.buffer.size() < lookAheadLimit + chunkSize) {
            source.buffer.resize(lookAheadLimit + chunkSize);
            source.bytes = source.buffer.data();
        }
        const std::size_t before = source.end - source.position;
        refillSource(source);
        if (source.end - source.position == before) {
            return -1;
        }
    }
    return source.bytes[source.position + offset];
}

bool refuseHere(const Source& source, Failure& failure, const std::string& message)
{
    return refuseAt(source.line, source.column, failure, message);
}

bool refuseAt(long line, long column, Failure& failure, const std::string& message)
{
    failure.line = line;
    failure.column = column;
    failure.message = message;
    return false;
}

std::string describeByte(int byte)
{
    if (byte >= 0x20 && byte < 0x7f) {
        return std::string("'") + static_cast<char>(byte) + "'";
    }
    static const char digits[] = "0123456789abcdef";
    std::string text = "\\x";
    text += digits[(byte >> 4) & 0xf];
    text += digits[byte & 0xf];
    return text;
}

void skipLine(Source& source)
{
    int byte = peekByte(source);
    while (byte != -1 && byte != '\n') {
        skipByte(source);
        byte = peekByte(source);
    }
    if (byte == '\n') {
        skipByte(source);
    }
}
