// The background's legend mark, read from the start of a PNG file.
#include "legend_mark.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace std::string_literals;

namespace {

std::string bigEndian(unsigned v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG chunk; the reader never looks at the check, so it is a placeholder.
std::string chunk(const std::string& type, const std::string& body)
{
    return bigEndian(static_cast<unsigned>(body.size())) + type + body + "CRC.";
}

std::string text(const std::string& keyword, const std::string& words)
{
    return chunk("tEXt", keyword + std::string(1, '\0') + words);
}

// The start of a PNG file of a w x h RGBA image, then the given chunks.
std::string png(unsigned w, unsigned h, const std::string& chunks)
{
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", bigEndian(w) + bigEndian(h) + "\x08\x06\0\0\0"s) +
           chunks;
}

struct MarkCase {
    const char* what;
    std::string file;
    PixelBox box; // all zero: no legend
};

TEST(LegendMark, OnlyAWellFormedMarkBeforeTheImageDataNamesABox)
{
    const std::string mark = text("torus_life legend", "214 430 144 170");
    const std::string data = chunk("IDAT", "pixels");
    const PixelBox box{214, 430, 358, 600};
    const PixelBox none{};
    const MarkCase cases[] = {
        {"right after the header", png(1920, 1080, mark + data), box},
        {"after other text", png(1920, 1080, text("Software", "paint") + mark + data), box},
        {"the file cut after the mark", png(1920, 1080, mark), box},
        {"no mark", png(1920, 1080, data), none},
        {"another keyword", png(1920, 1080, text("Comment", "214 430 144 170") + data), none},
        {"a longer keyword", png(1920, 1080, text("torus_life legends", "214 430 144 170")), none},
        {"after the image data", png(1920, 1080, data + mark), none},
        {"cut inside the mark", png(1920, 1080, mark).substr(0, 33 + 30), none},
        {"three numbers", png(1920, 1080, text("torus_life legend", "214 430 144")), none},
        {"five numbers", png(1920, 1080, text("torus_life legend", "214 430 144 170 1")), none},
        {"words after them", png(1920, 1080, text("torus_life legend", "214 430 144 170 x")), none},
        {"a negative edge", png(1920, 1080, text("torus_life legend", "-1 430 144 170")), none},
        {"no width", png(1920, 1080, text("torus_life legend", "214 430 0 170")), none},
        {"across the middle", png(1920, 1080, text("torus_life legend", "900 430 61 170")), none},
        {"up to the middle", png(1920, 1080, text("torus_life legend", "900 430 60 170")),
         PixelBox{900, 430, 960, 600}},
        {"below the image", png(1920, 1080, text("torus_life legend", "214 1000 144 81")), none},
        {"a smaller image", png(640, 360, mark), none},
        {"not a PNG", "GIF89a" + mark, none},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.file.data());
        const PixelBox got = legendMarkOf(bytes, static_cast<long long>(c.file.size()));
        EXPECT_EQ(got.left, c.box.left);
        EXPECT_EQ(got.top, c.box.top);
        EXPECT_EQ(got.right, c.box.right);
        EXPECT_EQ(got.bottom, c.box.bottom);
    }
}

// Only the bytes read are looked at: with the whole file in memory past them,
// a mark cut anywhere before the end of its check names no box, whatever its
// length says.
TEST(LegendMark, NoByteBeyondThoseReadIsLookedAt)
{
    const std::string mark = text("torus_life legend", "214 430 144 170");
    const std::string file = png(1920, 1080, mark + chunk("IDAT", "pixels"));
    const std::size_t header = png(1920, 1080, "").size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    for (std::size_t read = 0; read <= file.size(); ++read) {
        const PixelBox got = legendMarkOf(bytes, static_cast<long long>(read));
        EXPECT_EQ(got.right, read >= header + mark.size() ? 358 : 0) << read << " bytes read";
    }
}

} // namespace
