// gzipped.h: a fixture compressed as gzip compresses a file, for the tests of
// the readers that take gzip input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <zlib.h>

// text compressed as one gzip member; at level 0 (Z_NO_COMPRESSION) the text
// lies in it byte for byte, after a header of 10 bytes and one of 5 for each
// block of up to 64 kB.
inline std::string gzipped(const std::string& text, int level = Z_BEST_COMPRESSION)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
