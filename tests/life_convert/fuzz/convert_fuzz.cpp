// convert_fuzz.cpp: libFuzzer harness for life_convert's readers. Every input
// (RLE, plaintext, Life 1.05 and 1.06, macrocell, map, level, any of them
// gzipped) goes through the format detection and its reader; an input that reads is
// written in each format, and each output must read back to itself (the
// writers' output is a fixed point). Run it with scripts/fuzz_convert.sh.
#include "convert.h"
#include "patternfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Square outputs of larger frames take megabytes each and would slow the run
// to a crawl; the readers are what is under test.
static const int largestFuzzedSquare = 512;

static bool readAny(const std::string& text, bool keepOtherValues, Pattern& pattern)
{
    Source source;
    openMemorySource(source, text.data(), text.size());
    Failure failure{0, 0, ""};
    const bool read = readPattern(source, keepOtherValues, pattern, failure);
    // A refusal always says why, and where when it has a place.
    if (!read && (failure.message.empty() || (failure.line > 0 && failure.column < 1))) {
        std::abort();
    }
    return read;
}

// Converts text to format; empty when refused.
static std::string convertTo(const std::string& text, Format to, bool& converted)
{
    Options options{false, false, to, Placement{0, false, 0, 0}, "fuzz", "-"};
    Source source;
    openMemorySource(source, text.data(), text.size());
    std::string out;
    int side = 0;
    Failure failure{0, 0, ""};
    converted = convertSource(source, options, out, side, failure);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Pattern pattern{0, 0, {}, {}};
    if (!readAny(text, true, pattern)) {
        return 0;
    }
    readAny(text, false, pattern);
    // A world the input names sets the side of a square output.
    const bool small = pattern.width <= largestFuzzedSquare &&
                       pattern.height <= largestFuzzedSquare &&
                       pattern.world.side <= largestFuzzedSquare;
    for (const Format to : {FORMAT_RLE, FORMAT_CELLS, FORMAT_MAP, FORMAT_NIVEAU}) {
        if (!small && (to == FORMAT_MAP || to == FORMAT_NIVEAU)) {
            continue;
        }
        bool converted = false;
        const std::string out = convertTo(text, to, converted);
        if (!converted) {
            continue;
        }
        bool again = false;
        if (convertTo(out, to, again) != out || !again) {
            std::abort();
        }
    }
    return 0;
}
