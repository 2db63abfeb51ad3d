// source.cpp: chunked reading with line and column counts.
#include "source.h"

#include <cerrno>
#include <cstring>

// Bytes asked of the file at once: large enough that the per-call cost of
// fread vanishes next to the parsing.
static const std::size_t chunkSize = 1 << 16;

const std::size_t lookAheadLimit = 1 << 16;

void openFileSource(Source& source, std::FILE* file)
{
    source.file = file;
    source.buffer.assign(chunkSize, 0);
    source.bytes = source.buffer.data();
    source.position = 0;
    source.end = 0;
    source.exhausted = false;
    source.readErrno = 0;
    source.line = 1;
    source.column = 1;
}

void openMemorySource(Source& source, const char* data, std::size_t size)
{
    source.file = nullptr;
    source.buffer.clear();
    source.bytes = reinterpret_cast<const unsigned char*>(data);
    source.position = 0;
    source.end = size;
    source.exhausted = true;
    source.readErrno = 0;
    source.line = 1;
    source.column = 1;
}

bool refillSource(Source& source)
{
    if (source.file == nullptr) {
        return source.position < source.end;
    }
    if (source.position > 0) {
        std::memmove(source.buffer.data(), source.buffer.data() + source.position,
                     source.end - source.position);
        source.end -= source.position;
        source.position = 0;
    }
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
