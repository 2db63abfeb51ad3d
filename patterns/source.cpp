// source.cpp: chunked reading with line and column counts.
#include "source.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

// Bytes asked of the file at once: large enough that the per-call cost of
// fread vanishes next to the parsing.
static const std::size_t chunkSize = 1 << 16;

const std::size_t lookAheadLimit = 1 << 16;

struct GzipStream {
    z_stream stream;
    std::FILE* file;                  // the compressed bytes' file, null for memory
    std::vector<unsigned char> input; // the file's compressed bytes, read in chunks
    bool inputEnded;                  // no compressed byte left to read
};

static void endGzip(GzipStream* gzip)
{
    inflateEnd(&gzip->stream);
    delete gzip;
}

// Points source at its first bytes, bytes[0..end), at line 1, column 1,
// with no gzip stream; exhausted when no more bytes will come from a file.
static void startSource(Source& source, std::FILE* file, const unsigned char* bytes,
                        std::size_t end, bool exhausted)
{
    source.file = file;
    source.bytes = bytes;
    source.position = 0;
    source.end = end;
    source.exhausted = exhausted;
    source.readErrno = 0;
    source.line = 1;
    source.column = 1;
    source.gzip.reset();
    source.gzipProblem.clear();
}

void openFileSource(Source& source, std::FILE* file)
{
    source.buffer.assign(chunkSize, 0);
    startSource(source, file, source.buffer.data(), 0, false);
}

void openMemorySource(Source& source, const char* data, std::size_t size)
{
    source.buffer.clear();
    startSource(source, nullptr, reinterpret_cast<const unsigned char*>(data), size, true);
}

bool startsWithGzip(Source& source)
{
    return peekAhead(source, 0) == 0x1f && peekAhead(source, 1) == 0x8b;
}

void startGzip(Source& source)
{
    std::shared_ptr<GzipStream> gzip(new GzipStream{}, endGzip);
    gzip->file = source.file;
    // The bytes buffered so far are the start of the compressed input.
    gzip->input.assign(source.bytes + source.position, source.bytes + source.end);
    gzip->inputEnded = source.exhausted;
    gzip->stream.next_in = gzip->input.data();
    gzip->stream.avail_in = static_cast<uInt>(gzip->input.size());
    // 16 + the largest window: gzip's own header and trailer, not zlib's.
    if (inflateInit2(&gzip->stream, 16 + MAX_WBITS) != Z_OK) {
        source.gzipProblem = "zlib cannot start";
        gzip->inputEnded = true;
    }
    source.gzip = gzip;
    source.file = nullptr;
    source.buffer.assign(chunkSize, 0);
    source.bytes = source.buffer.data();
    source.position = 0;
    source.end = 0;
    source.exhausted = !source.gzipProblem.empty();
}

// More compressed bytes from the file; false when there are none.
static bool readCompressed(Source& source, GzipStream& gzip)
{
    if (gzip.inputEnded || gzip.file == nullptr) {
        gzip.inputEnded = true;
        return false;
    }
    gzip.input.resize(chunkSize);
    const std::size_t got = std::fread(gzip.input.data(), 1, chunkSize, gzip.file);
    if (got == 0) {
        if (std::ferror(gzip.file)) {
            source.readErrno = errno != 0 ? errno : EIO;
        }
        gzip.inputEnded = true;
        return false;
    }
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

// Inflates into the free room of the buffer, at least one byte unless the
// input is over.
static void inflateMore(Source& source, GzipStream& gzip)
{
    while (!source.exhausted && source.end < source.buffer.size()) {
        if (gzip.stream.avail_in == 0 && !readCompressed(source, gzip) && source.readErrno != 0) {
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
            source.gzipProblem = "the gzip data ends before its end";
            source.exhausted = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            source.gzipProblem = std::string("the gzip data is damaged (") +
                                 (gzip.stream.msg != nullptr ? gzip.stream.msg : "zlib error") +
                                 ")";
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

bool refillSource(Source& source)
{
    if (source.gzip) {
        moveUnreadToFront(source);
        inflateMore(source, *source.gzip);
        return source.position < source.end;
    }
    if (source.file == nullptr) {
        return source.position < source.end;
    }
    moveUnreadToFront(source);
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
    return source.position < source.end;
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
