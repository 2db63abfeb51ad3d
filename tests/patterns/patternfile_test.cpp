// patternfile_test.cpp: the format found from the first bytes, a named file
// read by its content, and random patterns through every format's writer and
// reader.
#include "patternfile.h"

#include "cells.h"
#include "gzipped.h"
#include "levelfile.h"
#include "mapfile.h"
#include "pictures.h"
#include "rle.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

TEST(DetectFormat, FromTheFirstBytes)
{
    const struct {
        std::string text;
        Format format;
    } cases[] = {
        {"#N x\nx = 1, y = 1\no!", FORMAT_RLE},
        {"x = 1, y = 1\no!", FORMAT_RLE},
        {"\n\n  x = 1, y = 1\no!", FORMAT_RLE},
        {"!Name\nO", FORMAT_CELLS},
        {".O", FORMAT_CELLS},
        {"O", FORMAT_CELLS},
        {"*", FORMAT_CELLS},
        {"\n.O", FORMAT_CELLS},
        {"1 \n", FORMAT_MAP},
        {"0 1 \n0 0 \n", FORMAT_MAP},
        {"2\n1 0\n0 1\n", FORMAT_NIVEAU},
        {"10 0", FORMAT_NIVEAU},
        {" 0 1 \n0 0 \n", FORMAT_NIVEAU}, // a map starts at its first byte
        {"1\n", FORMAT_NIVEAU},
        {"-2", FORMAT_NIVEAU},
        {"#Life 1.05\n#P 0 0\n*\n", FORMAT_LIFE105},
        {"\n #Life 1.06\n0 0\n", FORMAT_LIFE106},
        {"#Life 1.07\nx = 1, y = 1\no!", FORMAT_RLE},
        {"#Life\nx = 1, y = 1\no!", FORMAT_RLE},
        {"[M2] (golly 3.3)\n$.*$\n", FORMAT_MACROCELL},
        {"\n[M2] (golly 3.3)\n$.*$\n", FORMAT_MACROCELL},
    };
    for (const auto& c : cases) {
        Source source;
        openMemorySource(source, c.text.data(), c.text.size());
        Format format = FORMAT_RLE;
        Failure failure{0, 0, ""};
        ASSERT_TRUE(detectFormat(source, format, failure)) << c.text << placeOf(failure);
        EXPECT_EQ(format, c.format) << c.text;
        EXPECT_EQ(source.line, 1) << "detection consumes nothing";
        EXPECT_EQ(source.position, 0U);
    }
}

TEST(DetectFormat, Refusals)
{
    const std::string formats = "RLE, plaintext, Life 1.05 or 1.06, macrocell, map or level";
    const struct {
        std::string text;
        std::string place;
    } cases[] = {
        {"", "1:1: the input is empty"},
        {" \n\t\r\n", "1:1: the input holds only white space"},
        {std::string(70000, ' '), "1:1: no pattern in the first 65536 bytes, only white space"},
        {"\n  hello", "2:3: not a pattern: 'h' starts no " + formats},
        {std::string("\x89PNG\r\n", 6), "1:1: not a pattern: \\x89 starts no " + formats},
        {std::string("\0\0", 2), "1:1: not a pattern: \\x00 starts no " + formats},
    };
    for (const auto& c : cases) {
        Source source;
        openMemorySource(source, c.text.data(), c.text.size());
        Format format = FORMAT_RLE;
        Failure failure{0, 0, ""};
        ASSERT_FALSE(detectFormat(source, format, failure)) << c.place;
        EXPECT_EQ(placeOf(failure), c.place);
    }
}

// Goes through detection and unpacking as well as the format's reader, unlike the wrappers around
// a single reader. Other values are kept, so a level is not refused for them.
Parsed parseAny(const std::string& text)
{
    return parseText(text, [](Source& source, Pattern& pattern, Failure& failure) {
        return readPattern(source, true, pattern, failure);
    });
}

TEST(ReadPattern, GzipAroundAnyFormat)
{
    const Picture glider = {".#.", "..#", "###"};
    const std::string rle = "#N glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
    // Comments longer than a chunk of the reader, so that inflating takes several refills.
    std::string longRle;
    // The number differs from line to line, and the 5000 lines come to roughly 200000 bytes once
    // inflated. The pattern itself comes last, so it is reached only if the refills join up
    // without loss.
    for (int i = 0; i < 5000; ++i) {
        longRle += "#C " + std::to_string(i * 7919) + " a line of comment to be inflated\n";
    }
    longRle += rle;
    // The case of two members cuts the text after 20 bytes, in the middle of the header "x = 3, y
    // =", so the reader has to run on from one member into the next as if they were one text.
    const ReadCase cases[] = {
        {"rle", gzipped(rle), glider},
        {"plaintext", gzipped("!Name: g\n.O.\n..O\nOOO\n"), glider},
        {"Life 1.06", gzipped("#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n"), glider},
        {"macrocell", gzipped("[M2]\n$.*$..*$***$\n"), glider},
        {"map", gzipped("0 1 0 \n0 0 1 \n1 1 1 \n"), glider},
        {"many chunks", gzipped(longRle), glider},
        {"two members", gzipped(rle.substr(0, 20)) + gzipped(rle.substr(20)), glider},
        {"bytes after the member are let be", gzipped(rle) + "trailing", glider},
    };
    expectReads(parseAny, cases);
    // The frame's world comes through too.
    const Parsed level = parseAny(gzipped("3\n0 1 0\n0 0 1\n1 1 1\n"));
    ASSERT_TRUE(level.ok) << placeOf(level.failure);
    EXPECT_EQ(level.pattern.world.kind, WORLD_BOUNDED);
}

TEST(ReadPattern, GzipRefusals)
{
    const std::string rle = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
    const std::string whole = gzipped(rle);
    std::string damaged = whole;
    // The gzip header written here is 10 bytes long, so index 10 is the first byte of the
    // compressed data. Setting its bits to ones selects the reserved block type, which zlib
    // rejects.
    damaged[10] = static_cast<char>(0xff);
    // A gzip member ends in an 8-byte trailer, so cutting 12 bytes also takes the end of the
    // compressed data. The first two bytes alone are enough to be taken as gzip, hence an error of
    // reading and not of format. One layer is unpacked: gzip inside gzip shows its first byte,
    // \x1f, to the detection.
    const RefusalCase cases[] = {
        {whole.substr(0, whole.size() - 12), "0:0: cannot read: the gzip data ends before its end"},
        {whole.substr(0, 2), "0:0: cannot read: the gzip data ends before its end"},
        {damaged, "0:0: cannot read: the gzip data is damaged (invalid block type)"},
        // Errors inside count lines and columns of the inflated text.
        {gzipped("x = 3, y = 3\nbo$2bA$3o!"), "2:6: the state 'A' is not b (dead) or o (live)"},
        {gzipped(whole), "1:1: not a pattern: \\x1f starts no RLE, plaintext, Life 1.05 or 1.06, "
                         "macrocell, map or level"},
        {gzipped(""), "1:1: the input is empty"},
    };
    expectRefusals(parseAny, cases);
}

// A pattern that ends long before its gzip data does, by more than the reader
// inflates ahead: the data after it is checked all the same.
TEST(ReadPattern, GzipDamagedAfterThePatternEnds)
{
    const std::string rle = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
    const std::string text = rle + std::string(1 << 18, '\n');
    const std::string whole = gzipped(text);
    // Stored, the body lies in the member as it is: one of its cells made dead, as a flipped
    // bit would, leaves a pattern that reads, with the wrong cells.
    std::string deadCell = gzipped(text, Z_NO_COMPRESSION);
    const std::size_t body = deadCell.find("bo$2bo$3o!");
    ASSERT_NE(body, std::string::npos);
    deadCell[body + 1] = 'b';
    std::string wrongLength = whole;
    wrongLength.back() = static_cast<char>(wrongLength.back() ^ 1);
    // A pattern the reader refuses, in data whose CRC (the trailer's first four bytes) is wrong.
    std::string refusedWrongCrc = gzipped("x = 3, y = 3\nbo$2bA$3o!\n" + text.substr(rle.size()));
    refusedWrongCrc[refusedWrongCrc.size() - 8] ^= 1;
    const std::string cut = "0:0: cannot read: the gzip data ends before its end";
    const RefusalCase cases[] = {
        {deadCell, "0:0: cannot read: the gzip data is damaged (its CRC does not match its data)"},
        {wrongLength,
         "0:0: cannot read: the gzip data is damaged (its length does not match its data)"},
        {whole.substr(0, whole.size() - 8), cut}, // no trailer
        {whole.substr(0, whole.size() - 1), cut},
        {whole.substr(0, whole.size() - 20), cut}, // cut in the data
        {whole + deadCell, "0:0: cannot read: the gzip data is damaged (its CRC does not match "
                           "its data)"},
        {whole + whole.substr(0, whole.size() - 8), cut},
        // The damage is the news, not what the reader made of the damaged text.
        {refusedWrongCrc,
         "0:0: cannot read: the gzip data is damaged (its CRC does not match its data)"},
        {refusedWrongCrc.substr(0, refusedWrongCrc.size() - 8), cut},
    };
    expectRefusals(parseAny, cases);
    expectReadAs(parseAny(whole + whole), {".#.", "..#", "###"});
}

// head, then unit over and over, then tail: size bytes in all.
std::string textOfSize(const std::string& head, const std::string& unit, const std::string& tail,
                       std::size_t size)
{
    std::string text = head;
    const std::size_t units = (size - head.size() - tail.size()) / unit.size();
    EXPECT_EQ(head.size() + units * unit.size() + tail.size(), size)
        << "the size must leave whole units";
    text.reserve(size);
    for (std::size_t i = 0; i < units; ++i) {
        text += unit;
    }
    return text + tail;
}

// The same, gzipped, cheap to make whatever its size: members of a mebibyte
// of units each, compressed once, to about a kilobyte.
std::string gzipOfSize(const std::string& head, const std::string& unit, const std::string& tail,
                       std::size_t size)
{
    const std::size_t mebibyte = 1 << 20;
    const std::string block = textOfSize("", unit, "", mebibyte - mebibyte % unit.size());
    const std::string member = gzipped(block);
    std::string text = gzipped(head);
    std::size_t left = size - head.size() - tail.size();
    for (; left >= block.size(); left -= block.size()) {
        text += member;
    }
    EXPECT_EQ(left % unit.size(), 0U) << "the size must leave whole units";
    return text + gzipped(block.substr(0, left)) + gzipped(tail);
}

// How the bytes reach the reader: from memory or through a FILE, as they are
// or gzipped.
enum Carrier { PLAIN_MEMORY, PLAIN_FILE, GZIP_MEMORY, GZIP_FILE };

const char* const carrierNames[] = {"plain in memory", "plain from a file", "gzip in memory",
                                    "gzip from a file"};

// bytes read by readPattern from a source of the given ceiling: from memory,
// or through a FILE over the same bytes.
Parsed parseWithCeiling(const std::string& bytes, std::size_t ceiling, bool fromFile)
{
    Source source;
    std::FILE* file = nullptr;
    if (fromFile) {
        file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        EXPECT_NE(file, nullptr);
        openFileSource(source, file, ceiling);
    } else {
        openMemorySource(source, bytes.data(), bytes.size(), ceiling);
    }
    Parsed parsed{false, Pattern{0, 0, {}, {}}, Failure{0, 0, ""}};
    parsed.ok = readPattern(source, true, parsed.pattern, parsed.failure);
    if (file != nullptr) {
        std::fclose(file);
    }
    return parsed;
}

// The refusal of a text that goes on past ceiling.
std::string pastTheCeiling(const char* what, std::size_t ceiling)
{
    return "0:0: cannot read: " + std::string(what) + " goes on past " + std::to_string(ceiling) +
           " bytes, more than any pattern of 4096 by 4096 cells takes";
}

struct CeilingCase {
    const char* name;
    std::string head;
    std::string unit;
    std::string tail;
    long pastIt;       // the text's size less the ceiling
    std::string place; // "" for a text that reads as one live cell; "past" for the ceiling's
    // Whether the text reads from the plain carriers: gzip data is read to its
    // end, a plain text only as far as its reader asks.
    bool plainReads = false;
};

void PrintTo(const CeilingCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string oneCell = "x = 1, y = 1\no!\n";

// The ceiling is given small: one that is no multiple of the chunks the
// source reads, so that the chunk that meets it holds bytes past it, and one
// that is.
const std::size_t smallCeilings[] = {200004, 3 << 16};

class TextCeiling : public ::testing::TestWithParam<CeilingCase> {};

// Every reader is stopped at the ceiling, and no byte past it reaches one,
// whatever the source.
TEST_P(TextCeiling, RefusedPastIt)
{
    const CeilingCase& c = GetParam();
    for (const std::size_t ceiling : smallCeilings) {
        const std::string text = textOfSize(c.head, c.unit, c.tail, ceiling + c.pastIt);
        for (const Carrier carrier : {PLAIN_MEMORY, PLAIN_FILE, GZIP_MEMORY, GZIP_FILE}) {
            SCOPED_TRACE(std::to_string(ceiling) + ", " + carrierNames[carrier]);
            const bool gzip = carrier == GZIP_MEMORY || carrier == GZIP_FILE;
            const bool fromFile = carrier == PLAIN_FILE || carrier == GZIP_FILE;
            const Parsed parsed = parseWithCeiling(gzip ? gzipped(text) : text, ceiling, fromFile);
            if (c.place.empty() || (c.plainReads && !gzip)) {
                expectReadAs(parsed, {"#"});
            } else {
                expectRefusedAt(parsed,
                                c.place == "past" ? pastTheCeiling("the text", ceiling) : c.place);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader, TextCeiling,
    ::testing::Values(CeilingCase{"an RLE's comments", "", "#\n", oneCell, 2, "past"},
                      CeilingCase{"an RLE whose ! is the first byte past it", "x = 1, y = 1\n",
                                  "\n", "o!", 1, "past"},
                      CeilingCase{"a level", "4096\n", " \n", "", 3, "past"},
                      CeilingCase{"a plaintext's blank lines", "O\n", "\n", "", 2, "past"},
                      CeilingCase{"Life 1.06", "#Life 1.06\n", "0 0\n", "", 15, "past"},
                      CeilingCase{"a whole RLE at the ceiling", "", "#\n", oneCell, 0, ""},
                      CeilingCase{"one byte more after the RLE", "", "#\n", oneCell + "\n", 1,
                                  "past", true},
                      // The reader's refusal is the news, not the ceiling met in checking the rest.
                      CeilingCase{"an RLE refused before it", "x = 1, y = 1\nA", "\n", "", 2,
                                  "2:1: the state 'A' is not b (dead) or o (live)"}));

// The real ceiling, on a gzip bomb of a few hundred kilobytes that inflates to
// one byte past it: a few seconds in the normal build, left to it.
TEST(TextCeiling, TheRealOneStopsAGzipBomb)
{
#ifdef LIFE_SANITIZED
    GTEST_SKIP() << "256 MiB of text take a minute under the sanitizers; the rows above hold "
                    "the rule on a small ceiling";
#endif
    const Parsed parsed = parseAny(gzipOfSize("", "#\n", oneCell + "\n", textCeiling + 1));
    expectRefusedAt(parsed, pastTheCeiling("the text", 268435456));
}

// A gzip member of text whose deflate data goes on with empty stored blocks
// (five bytes each, inflating to nothing), then ends as it should.
std::string gzipWithEmptyBlocks(const std::string& text, std::size_t emptyBlocks, bool ended)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    // The flush ends the data so far on a byte, where other blocks may follow.
    EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
    std::string member = out.substr(0, stream.total_out);
    for (std::size_t i = 0; i < emptyBlocks; ++i) {
        member += std::string("\x00\x00\x00\xff\xff", 5);
    }
    if (ended) {
        const uLong flushed = stream.total_out;
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        member += out.substr(flushed, stream.total_out - flushed);
    }
    deflateEnd(&stream);
    return member;
}

// gzip data that inflates to nothing is read up to the ceiling, not without
// end: its compressed bytes count against the ceiling too.
TEST(GzipCeiling, CompressedBytesPastItAreRefused)
{
    const std::string life = "#Life 1.06\n0 0\n";
    // Past the first 128 KiB, which the source reads before it knows the input for gzip.
    const std::string ended = gzipWithEmptyBlocks(life, 100000, true);
    const std::size_t ceiling = 400000;
    const struct {
        const char* name;
        std::string bytes;
        std::size_t ceiling;
        std::string place; // "" for a pattern that reads as one live cell
    } cases[] = {
        {"data that never ends", gzipWithEmptyBlocks(life, 3 * ceiling / 5, false), ceiling,
         pastTheCeiling("the gzip data", ceiling)},
        {"data that ends at the ceiling", ended, ended.size(), ""},
        {"data that ends one byte past it", ended, ended.size() - 1,
         pastTheCeiling("the gzip data", ended.size() - 1)},
        // A reader's refusal is the news, not the ceiling met in checking the rest.
        {"a pattern refused before it",
         gzipWithEmptyBlocks("#Life 1.06\n0 x\n", 3 * ceiling / 5, false), ceiling,
         "2:1: a Life 1.06 line holds one cell, \"X Y\", two whole numbers from -1000000000 to "
         "1000000000"},
    };
    for (const auto& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from a file" : ", in memory"));
            const Parsed parsed = parseWithCeiling(c.bytes, c.ceiling, fromFile);
            if (c.place.empty()) {
                expectReadAs(parsed, {"#"});
            } else {
                expectRefusedAt(parsed, c.place);
            }
        }
    }
}

// A folder of its own holding the files of one test, removed after it.
class ReadPatternFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place and creates the folder, so it needs a writable
        // string and gives each test a path of its own.
        std::string pattern = ::testing::TempDir() + "patternfile_XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        // The slash at the end lets a file name be appended directly, as write and the tests do.
        folder = pattern + "/";
    }

    void TearDown() override
    {
        std::filesystem::remove_all(folder);
    }

    // Creates or overwrites a file in the test's folder and returns its full path, ready to hand
    // to readPatternFile.
    std::string write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the file. Binary mode keeps the bytes of gzip data unchanged.
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }

    std::string folder;
};

TEST_F(ReadPatternFile, EachFormatByItsContent)
{
    const Picture glider = {".#.", "..#", "###"};
    const struct {
        const char* name; // no extension tells the format
        std::string text;
        Picture picture;
        World world; // a map or a level names its world, the whole of its frame
    } cases[] = {
        {"rle",
         "#N glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n",
         glider,
         {WORLD_NONE, 0, 0, 0}},
        {"cells", "!Name: glider\n.O.\n..O\nOOO\n", glider, {WORLD_NONE, 0, 0, 0}},
        {"map", "0 1 0 \n0 0 1 \n1 1 1 \n", glider, {WORLD_TORUS, 3, 0, 0}},
        {"level", "3\n0 1 0\n0 0 1\n1 1 1\n", glider, {WORLD_BOUNDED, 3, 0, 0}},
        {"level of other values", "2\n1 5\n0 -3\n", {"#5", ".-"}, {WORLD_BOUNDED, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pattern pattern{0, 0, {}, {}};
        Failure failure{0, 0, ""};
        // The cases share one file name, each overwriting the last, so nothing but the content can
        // tell the formats apart.
        ASSERT_TRUE(readPatternFile(write("pattern", c.text), true, pattern, failure))
            << placeOf(failure);
        // A 5 is drawn as '5' and -3 as '-', so the picture also shows that the level's other
        // values were kept.
        EXPECT_EQ(pictureOf(pattern), c.picture);
        EXPECT_EQ(pattern.world.kind, c.world.kind);
        EXPECT_EQ(pattern.world.side, c.world.side);
        EXPECT_EQ(pattern.world.top, c.world.top);
        EXPECT_EQ(pattern.world.left, c.world.left);
    }
}

TEST_F(ReadPatternFile, GzipFoundByItsBytesNotItsName)
{
    const Picture glider = {".#.", "..#", "###"};
    // Plain and compressed text are each stored under a name with .gz and one without, four
    // combinations that must read alike.
    for (const std::string& text :
         {std::string("x = 3, y = 3\nbo$2bo$3o!\n"), gzipped("x = 3, y = 3\nbo$2bo$3o!\n")}) {
        for (const char* name : {"glider.rle.gz", "glider.rle"}) {
            SCOPED_TRACE(name);
            Pattern pattern{0, 0, {}, {}};
            Failure failure{0, 0, ""};
            ASSERT_TRUE(readPatternFile(write(name, text), true, pattern, failure))
                << placeOf(failure);
            EXPECT_EQ(pictureOf(pattern), glider);
        }
    }
}

TEST_F(ReadPatternFile, Refusals)
{
    write("bad.rle", "x = 3, y = 3\nbo$2bo$3o\n");
    write("five.txt", "2\n1 5\n0 0\n");
    write("empty", "");
    // A folder can be opened but not read as a file, so it fails one step later than a missing
    // file: "cannot read" against "cannot open".
    std::filesystem::create_directory(folder + "sub");
    const struct {
        const char* name;
        bool keepOtherValues;
        std::string place; // "LINE:COLUMN: message", 0:0 for no place in the file
    } cases[] = {
        {"bad.rle", true, "3:1: the pattern ends without its closing !"},
        {"five.txt", false,
         "2:3: the cell at row 0, column 1 holds 5: only a level (--to niveau) keeps values "
         "other than 0 and 1"},
        {"empty", true, "1:1: the input is empty"},
        {"missing", true, "0:0: cannot open: No such file or directory"},
        {"sub", true, "0:0: cannot read: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pattern pattern{0, 0, {}, {}};
        Failure failure{0, 0, ""};
        EXPECT_FALSE(readPatternFile(folder + c.name, c.keepOtherValues, pattern, failure));
        EXPECT_EQ(placeOf(failure), c.place);
    }
}

TEST_F(ReadPatternFile, DashIsStandardInput)
{
    const std::string path = write("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n");
    // Keeps a second descriptor for the real standard input, since dup2 below closes the original
    // one.
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, STDIN_FILENO), STDIN_FILENO);
    // Descriptor 0 now refers to the same open file, so this one is no longer needed.
    close(file);
    Pattern pattern{0, 0, {}, {}};
    Failure failure{0, 0, ""};
    const bool read = readPatternFile("-", true, pattern, failure);
    // Standard input is put back before the result is checked, because a failing ASSERT_TRUE
    // returns at once and would leave later tests in this process reading the glider file.
    dup2(saved, STDIN_FILENO);
    close(saved);
    // Clears an end-of-file or error mark that reading may have left on stdin, which restoring the
    // descriptor does not reset.
    std::clearerr(stdin);
    ASSERT_TRUE(read) << placeOf(failure);
    EXPECT_EQ(pictureOf(pattern), (Picture{".#.", "..#", "###"}));
}

// Bytes that a FILE gives until failAt, then a read error, as a failing disk
// gives them.
struct FailingBytes {
    std::string bytes;
    std::size_t position;
    std::size_t failAt;
};

ssize_t readFailing(void* cookie, char* buffer, std::size_t size)
{
    FailingBytes& input = *static_cast<FailingBytes*>(cookie);
    if (input.position >= input.failAt) {
        errno = EIO;
        return -1;
    }
    const std::size_t given = std::min(size, input.failAt - input.position);
    std::copy_n(input.bytes.data() + input.position, given, buffer);
    input.position += given;
    return static_cast<ssize_t>(given);
}

// A read error part-way is no end of the input: what the reader made of the
// bytes before it (a level cut short, a Life 1.06 list that reads) is not
// the news. Standard input, "-", is the file that fails.
TEST_F(ReadPatternFile, AReadErrorPartWayIsTheNews)
{
    const std::string level = "3\n1 1 1\n1 1 1\n1 1 1\n";
    const std::string life = "#Life 1.06\n0 0\n1 1\n2 2\n";
    const std::string longLevel = "3\n" + std::string(1 << 18, ' ') + "1 1 1\n1 1 1\n1 1 1\n";
    const struct {
        const char* name;
        std::string bytes;
        std::size_t failAt;
    } cases[] = {
        {"a level", level, 9},
        {"Life 1.06", life, 15},
        {"a level past the first chunks", longLevel, (1 << 18) + 5},
        {"a gzipped level past the first chunks", gzipped(longLevel, Z_NO_COMPRESSION),
         (1 << 18) + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingBytes input{c.bytes, 0, c.failAt};
        std::FILE* failing = fopencookie(
            &input, "rb", cookie_io_functions_t{readFailing, nullptr, nullptr, nullptr});
        ASSERT_NE(failing, nullptr);
        std::FILE* const saved = stdin;
        stdin = failing;
        Pattern pattern{0, 0, {}, {}};
        Failure failure{0, 0, ""};
        const bool read = readPatternFile("-", true, pattern, failure);
        stdin = saved;
        std::fclose(failing);
        EXPECT_FALSE(read);
        EXPECT_EQ(placeOf(failure), "0:0: cannot read: Input/output error");
    }
}

TEST(RoundTrip, RandomPatternsThroughEveryFormat)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + static_cast<int>(random() % 200);
        const int height = 1 + static_cast<int>(random() % 200);
        const unsigned density = 1 + random() % 99;
        Picture picture(height, std::string(width, '.'));
        for (std::string& row : picture) {
            for (char& c : row) {
                c = random() % 100 < density ? '#' : '.';
            }
        }
        // Live corners, so that the crop of the RLE and plaintext keeps the frame.
        picture.front().front() = '#';
        picture.back().back() = '#';
        const Pattern pattern = patternOf(picture);
        SCOPED_TRACE(std::to_string(width) + " by " + std::to_string(height));
        expectReadAs(parseText(writeRle(pattern), readRle), picture);
        expectReadAs(parseText(writeCells(pattern, "p"), readCells), picture);
        const int side = std::max(std::max(width, height), 2);
        expectReadAs(parseText(formatMapFile(pattern, Square{side, 0, 0}), readMap),
                     padded(picture, side));
        expectReadAs(
            parseText(formatLevelFile(pattern, Square{side, 0, 0}),
                      [](Source& s, Pattern& p, Failure& f) { return readNiveau(s, false, p, f); }),
            padded(picture, side));
    }
}

// A board of live cells large enough to be held as bits: 4096 wide, 600 high,
// a random third of its cells live, the first and last cells of the frame
// live, and some rows empty (the bits run to the last row with a cell).
Pattern largeBoard()
{
    std::mt19937 random(4096);
    Pattern board{4096, 600, {}, {}};
    for (int row = 0; row < 600; ++row) {
        for (int column = 0; column < 4096; ++column) {
            const bool corner = (row == 0 && column == 0) || (row == 599 && column == 4095);
            const bool emptyRow = row % 97 == 5 || (row > 590 && row < 599);
            if (corner || (!emptyRow && random() % 3 == 0)) {
                board.cells.push_back(
                    Cell{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)});
            }
        }
    }
    return board;
}

Parsed parseInForm(const std::string& text, CellForm form)
{
    Source source;
    openMemorySource(source, text.data(), text.size());
    Parsed parsed{false, Pattern{0, 0, {}, {}}, Failure{0, 0, ""}};
    parsed.ok = readPattern(source, true, parsed.pattern, parsed.failure, form);
    return parsed;
}

bool sameCells(const std::vector<Cell>& a, const std::vector<Cell>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Cell x, Cell y) {
               return x.row == y.row && x.column == y.column;
           });
}

// A large board read in any form comes as bits, and every writer gives from
// them the bytes it gives from the list; read as a list, it is the list.
TEST(CellForms, LargeBoardAsBitsWritesAsItsList)
{
    const Pattern listed = largeBoard();
    const std::string rle = writeRle(listed);
    const Parsed packed = parseInForm(rle, CELLS_ANY_FORM);
    ASSERT_TRUE(packed.ok) << placeOf(packed.failure);
    EXPECT_TRUE(packed.pattern.cells.empty()) << "a board this large is held as bits";
    EXPECT_EQ(cellCount(packed.pattern), listed.cells.size());
    const Bounds bounds = liveBounds(packed.pattern);
    EXPECT_EQ(std::vector<int>({bounds.top, bounds.left, bounds.height, bounds.width}),
              std::vector<int>({0, 0, 600, 4096}));
    EXPECT_TRUE(sameText(writeRle(packed.pattern), rle)) << "the RLE";
    EXPECT_TRUE(sameText(writeCells(packed.pattern, "p"), writeCells(listed, "p")))
        << "the plaintext";
    const Square square{4096, 1000, 0};
    EXPECT_TRUE(sameText(formatMapFile(packed.pattern, square), formatMapFile(listed, square)))
        << "the map";
    EXPECT_TRUE(sameText(formatLevelFile(packed.pattern, square), formatLevelFile(listed, square)))
        << "the level";

    const Parsed asList = parseInForm(rle, CELLS_LISTED);
    ASSERT_TRUE(asList.ok) << placeOf(asList.failure);
    EXPECT_TRUE(asList.pattern.bits.empty());
    EXPECT_TRUE(sameCells(asList.pattern.cells, listed.cells)) << "the listed cells differ";
}

// A level of 1s read as bits until a value other than 1 comes: from there on
// it is a list with its values, and the level is written back as it was.
TEST(CellForms, OtherValueAfterTheBitsTurnsThemIntoAList)
{
    const int side = 600;
    std::string level = std::to_string(side) + "\n";
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            level += column == 0 ? "" : " ";
            level += row == side - 1 && column == side - 2 ? "-7" : "1";
        }
        level += '\n';
    }
    const Parsed parsed = parseInForm(level, CELLS_ANY_FORM);
    ASSERT_TRUE(parsed.ok) << placeOf(parsed.failure);
    EXPECT_TRUE(parsed.pattern.bits.empty());
    ASSERT_EQ(parsed.pattern.values.size(), parsed.pattern.cells.size());
    EXPECT_EQ(parsed.pattern.cells.size(), static_cast<std::size_t>(side) * side);
    EXPECT_TRUE(sameText(formatLevelFile(parsed.pattern, Square{side, 0, 0}), level))
        << "the level";
}

} // namespace
