// legend_mark: reads the mark among the chunks of the start of a PNG file.
#include "legend_mark.h"

#include <cstdio>
#include <cstring>
#include <string>

const char legendMarkKeyword[] = "torus_life legend";

static long long bigEndian32(const unsigned char* at)
{
    return static_cast<long long>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// The box a mark's text "left top width height" names, or an empty one when
// the text is anything else or the box does not lie in the left half of an
// imageW x imageH image.
static PixelBox markedBox(const std::string& text, long long imageW, long long imageH)
{
    int left = 0, top = 0, width = 0, height = 0, used = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d%n", &left, &top, &width, &height, &used) != 4 ||
        static_cast<size_t>(used) != text.size() || left < 0 || top < 0 || width <= 0 ||
        height <= 0 || 2LL * (left + static_cast<long long>(width)) > imageW ||
        top + static_cast<long long>(height) > imageH) {
        return PixelBox{};
    }
    return PixelBox{left, top, left + width, top + height};
}

PixelBox legendMarkOf(const unsigned char* png, long long size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png == nullptr || size < 8 || std::memcmp(png, signature, 8) != 0) {
        return PixelBox{};
    }
    long long imageW = 0, imageH = 0;
    // Each chunk: its length, its type, its body, then a 4-byte check.
    for (long long at = 8; at + 8 <= size;) {
        const long long length = bigEndian32(png + at);
        const std::string type(reinterpret_cast<const char*>(png + at + 4), 4);
        const unsigned char* body = png + at + 8;
        if (type == "IDAT" || type == "IEND" || at + 12 + length > size) {
            break;
        }
        if (type == "IHDR" && length >= 8) {
            imageW = bigEndian32(body);
            imageH = bigEndian32(body + 4);
        }
        const long long keywordSize = sizeof legendMarkKeyword; // with its terminating zero
        if (type == "tEXt" && length >= keywordSize &&
            std::memcmp(body, legendMarkKeyword, keywordSize) == 0) {
            const std::string text(reinterpret_cast<const char*>(body + keywordSize),
                                   static_cast<size_t>(length - keywordSize));
            return markedBox(text, imageW, imageH);
        }
        at += 12 + length;
    }
    return PixelBox{};
}
