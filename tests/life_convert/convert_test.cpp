// convert_test.cpp: life_convert as a whole: the command line and its exit
// statuses, the round trips between the formats through the conversion, and
// the rule that nothing is written on any error.
#include "convert.h"

#include "cli.h"
#include "pictures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char gliderRle[] = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";

// Converts text in memory with the given command-line words (without INPUT).
std::string convertText(const std::string& text, const std::vector<std::string>& words,
                        const std::string& input = "in.txt")
{
    std::vector<const char*> argv = {"life_convert"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(input.c_str());
    Options options;
    std::string problem;
    EXPECT_TRUE(parseArguments(static_cast<int>(argv.size()), argv.data(), options, problem))
        << problem;
    Source source;
    openMemorySource(source, text.data(), text.size());
    std::string out;
    int side = 0;
    Failure failure{0, 0, ""};
    EXPECT_TRUE(convertSource(source, options, out, side, failure)) << placeOf(failure);
    return out;
}

TEST(RoundTrip, RleToLevelAndBackKeepsTheWorldAndThePlace)
{
    const std::string gunBody =
        "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
        "obo$10bo5bo7bo$11bo3bo$12b2o!\n";
    const struct {
        std::string canonical;
        std::string fromLevel; // the level's RLE: its world and the place of the cells' box
    } cases[] = {
        // A glider centred on 20: rows and columns 8 to 10, Golly's -2 from the centre 10.
        {gliderRle, "#CXRLE Pos=-2,-2\nx = 3, y = 3, rule = B3/S23:P20,20\nbo$2bo$3o!\n"},
        // The gun on 38 (36 + 2): column 1, row 14 around the centre 19.
        {"x = 36, y = 9, rule = B3/S23\n" + gunBody,
         "#CXRLE Pos=-18,-5\nx = 36, y = 9, rule = B3/S23:P38,38\n" + gunBody},
        {"x = 0, y = 0, rule = B3/S23\n!\n", "x = 0, y = 0, rule = B3/S23:P20,20\n!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canonical);
        const std::string level = convertText(c.canonical, {"--to", "niveau"});
        const std::string rle = convertText(level, {});
        EXPECT_EQ(rle, c.fromLevel);
        // The RLE goes back to the same level, byte for byte.
        EXPECT_EQ(convertText(rle, {"--to", "niveau"}), level);
        // So does a level of any side with the pattern at any place.
        for (const std::vector<std::string>& placed :
             {std::vector<std::string>{"--size", "50"}, {"--at", "7,3"}}) {
            std::vector<std::string> words = {"--to", "niveau"};
            words.insert(words.end(), placed.begin(), placed.end());
            const std::string other = convertText(c.canonical, words);
            EXPECT_EQ(convertText(convertText(other, {}), {"--to", "niveau"}), other);
            // Cropped to its cells, any of them is the canonical RLE again.
            EXPECT_EQ(convertText(convertText(other, {"--to", "cells"}), {}), c.canonical);
        }
    }
    // A loose RLE comes out canonical.
    EXPECT_EQ(convertText("#C loose\r\nx=5,y=4,rule=23/3\r\n\r\nb\no$2bo$3o2$!", {}), gliderRle);
}

// A level of side holding the glider with its top-left cell at row top, column left.
std::string levelOf(int side, int top, int left)
{
    const Picture glider = {".#.", "..#", "###"};
    std::string level = std::to_string(side) + "\n";
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const bool live = row >= top && row < top + 3 && column >= left && column < left + 3 &&
                              glider[row - top][column - left] == '#';
            level += std::string(column == 0 ? "" : " ") + (live ? "1" : "0");
        }
        level += '\n';
    }
    return level;
}

TEST(RoundTrip, MapToRleToMapGivesTheSameBytes)
{
    // A glider at row 6, column 9 of a side-20 board, as torus_life saves it.
    std::string map;
    const Picture glider = {".#.", "..#", "###"};
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            const bool live = row >= 6 && row < 9 && column >= 9 && column < 12 &&
                              glider[row - 6][column - 9] == '#';
            map += live ? "1 " : "0 ";
        }
        map += '\n';
    }
    const std::string rle = convertText(map, {});
    // Golly's column 9 - 10 and row 6 - 10 on a torus of 20.
    EXPECT_EQ(rle, "#CXRLE Pos=-1,-4\nx = 3, y = 3, rule = B3/S23:T20,20\nbo$2bo$3o!\n");
    EXPECT_EQ(convertText(rle, {"--to", "map"}), map);
    EXPECT_EQ(convertText(rle, {"--to", "map", "--size", "20"}), map);
    EXPECT_EQ(convertText(gliderRle, {"--to", "map", "--size", "20", "--at", "6,9"}), map);
    // Cells in opposite corners: the live bounds are the whole board.
    const std::string corners = "1 0 0 0 \n0 0 0 0 \n0 0 0 0 \n0 0 0 1 \n";
    EXPECT_EQ(convertText(convertText(corners, {}), {"--to", "map"}), corners);
    // A map goes to a level and back.
    EXPECT_EQ(convertText(convertText(map, {"--to", "niveau"}), {"--to", "map"}), map);
}

TEST(RoundTrip, RandomMapsAndLevelsThroughRleComeBackByteForByte)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        const int side = 2 + static_cast<int>(random() % 90);
        const unsigned density = random() % 40;
        std::string map;
        std::string level = std::to_string(side) + "\n";
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                // Sparse boards put their few cells anywhere, edges and corners too.
                const bool live = random() % 100 < density || (density == 0 && random() % 97 == 0);
                map += live ? "1 " : "0 ";
                level += std::string(column == 0 ? "" : " ") + (live ? "1" : "0");
            }
            map += '\n';
            level += '\n';
        }
        SCOPED_TRACE("side " + std::to_string(side) + ", density " + std::to_string(density));
        EXPECT_EQ(convertText(convertText(map, {}), {"--to", "map"}), map);
        EXPECT_EQ(convertText(convertText(level, {}), {"--to", "niveau"}), level);
    }
}

TEST(DefaultSide, RoomAroundTheCellsOrTheSideOfTheWorldNamed)
{
    const std::string line30 = "x = 30, y = 1, rule = B3/S23\n30o!\n";
    const struct {
        std::string text;
        std::vector<std::string> words;
        std::string level; // the level written, as the glider's side and top-left cell
    } cases[] = {
        {gliderRle, {}, levelOf(20, 8, 8)},
        // The frame at --at needs more than 20.
        {gliderRle, {"--at", "30,30"}, levelOf(33, 30, 30)},
        // The world of the suffix, the frame at Golly's 0,0 (row and column 12 of 25).
        {"x = 3, y = 3, rule = B3/S23:P25,25\nbo$2bo$3o!", {}, levelOf(25, 12, 12)},
        {"x = 3, y = 3, rule = B3/S23:T25,25\nbo$2bo$3o!", {"--size", "25"}, levelOf(25, 12, 12)},
        {"#CXRLE Pos=-1,-3\nx = 3, y = 3, rule = B3/S23:T6,6\nbo$2bo$3o!", {}, levelOf(6, 0, 2)},
        // Another side than the world's: centred as any pattern.
        {"x = 3, y = 3, rule = B3/S23:T25,25\nbo$2bo$3o!", {"--size", "9"}, levelOf(9, 3, 3)},
        {"x = 3, y = 3, rule = B3/S23:T25,25\nbo$2bo$3o!", {"--at", "1,2"}, levelOf(25, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words = {"--to", "niveau"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(convertText(c.text, words), c.level);
    }
    // L + 2 for a box of L over 18: a row of 30 on 32, a cell of margin on each side.
    const std::string level = convertText(line30, {"--to", "niveau"});
    EXPECT_EQ(level.substr(0, level.find('\n')), "32");
    EXPECT_EQ(convertText(level, {}),
              "#CXRLE Pos=-15,-1\nx = 30, y = 1, rule = B3/S23:P32,32\n30o!\n");
    // A map of 7 is a level of 7.
    const std::string map7 = convertText(levelOf(7, 0, 0), {"--to", "map"});
    EXPECT_EQ(map7.size(), 7U * 15U);
    EXPECT_EQ(convertText(map7, {"--to", "niveau"}), levelOf(7, 0, 0));
}

TEST(ParseArguments, Accepted)
{
    const struct {
        std::vector<const char*> words;
        Format to;
        Placement placement;
        const char* input;
        const char* output;
    } cases[] = {
        {{"in"}, FORMAT_RLE, {0, false, 0, 0}, "in", "-"},
        {{"in", "-"}, FORMAT_RLE, {0, false, 0, 0}, "in", "-"},
        {{"in", "out.rle"}, FORMAT_RLE, {0, false, 0, 0}, "in", "out.rle"},
        {{"in", "dir/x.cells"}, FORMAT_CELLS, {0, false, 0, 0}, "in", "dir/x.cells"},
        {{"in", "dir/map.txt"}, FORMAT_MAP, {0, false, 0, 0}, "in", "dir/map.txt"},
        {{"in", "niveau.txt"}, FORMAT_NIVEAU, {0, false, 0, 0}, "in", "niveau.txt"},
        {{"--to", "map", "in", "out.rle"}, FORMAT_MAP, {0, false, 0, 0}, "in", "out.rle"},
        {{"in", "x", "--to=niveau", "--size=30", "--at", "4,5"},
         FORMAT_NIVEAU,
         {30, true, 4, 5},
         "in",
         "x"},
        {{"--size", "4096", "--to", "map", "-"}, FORMAT_MAP, {4096, false, 0, 0}, "-", "-"},
        // Leading zeros count, up to nine digits in all.
        {{"--size=000000030", "--at", "004,0", "--to", "map", "-"},
         FORMAT_MAP,
         {30, true, 4, 0},
         "-",
         "-"},
        {{"--at", "000004095,0", "--to", "map", "-"}, FORMAT_MAP, {0, true, 4095, 0}, "-", "-"},
        {{"--to", "cells", "--", "-in", "--size"}, FORMAT_CELLS, {0, false, 0, 0}, "-in", "--size"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"life_convert"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        Options options;
        std::string problem;
        ASSERT_TRUE(parseArguments(static_cast<int>(argv.size()), argv.data(), options, problem))
            << problem;
        EXPECT_EQ(options.to, c.to);
        EXPECT_EQ(options.placement.side, c.placement.side);
        EXPECT_EQ(options.placement.placed, c.placement.placed);
        EXPECT_EQ(options.placement.row, c.placement.row);
        EXPECT_EQ(options.placement.column, c.placement.column);
        EXPECT_EQ(options.input, c.input);
        EXPECT_EQ(options.output, c.output);
    }
}

// A folder of its own for each test, with helpers to run life_convert in it.
class RunConvert : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "convert_XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern + "/";
    }

    void TearDown() override
    {
        for (const std::string& name : files()) {
            std::remove((folder + name).c_str());
        }
        rmdir(folder.c_str());
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + name, std::ios::binary) << text;
    }

    std::string read(const std::string& name)
    {
        std::ifstream file(folder + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs life_convert with words, names of files given as "@name" put in the folder;
    // standard output goes to a temporary file read back, or to stdoutFile where given.
    int run(std::vector<std::string> words, std::FILE* stdoutFile = nullptr)
    {
        std::vector<std::string> full = {"life_convert"};
        for (std::string& word : words) {
            full.push_back(word[0] == '@' ? folder + word.substr(1) : word);
        }
        std::vector<const char*> argv;
        argv.reserve(full.size());
        for (const std::string& word : full) {
            argv.push_back(word.c_str());
        }
        std::FILE* out = stdoutFile != nullptr ? stdoutFile : std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runConvert(static_cast<int>(argv.size()), argv.data(), out, err);
        stdoutText = stdoutFile != nullptr ? "" : contents(out);
        stderrText = contents(err);
        if (stdoutFile == nullptr) {
            std::fclose(out);
        }
        std::fclose(err);
        return status;
    }

    static std::string contents(std::FILE* file)
    {
        std::rewind(file);
        std::string text;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        return text;
    }

    std::string folder;
    std::string stdoutText;
    std::string stderrText;
};

TEST_F(RunConvert, WritesTheFileAndNothingElse)
{
    write("glider.rle", gliderRle);
    EXPECT_EQ(run({"@glider.rle", "@niveau.txt"}), 0) << stderrText;
    // A side of 20, bounded_life's own: no note.
    EXPECT_EQ(read("niveau.txt"), levelOf(20, 8, 8));
    EXPECT_EQ(stdoutText, "");
    EXPECT_EQ(stderrText, "");
    // Over an existing file, with no temporary file left behind; another side is noted.
    EXPECT_EQ(run({"--size", "4", "--at", "0,0", "@glider.rle", "@niveau.txt"}), 0) << stderrText;
    EXPECT_EQ(read("niveau.txt"), "4\n0 1 0 0\n0 0 1 0\n1 1 1 0\n0 0 0 0\n");
    EXPECT_EQ(stderrText, "life_convert: " + folder +
                              "niveau.txt: a 4 by 4 level; open it with: bounded_life 4\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"glider.rle", "niveau.txt"}));
    EXPECT_EQ(run({"@niveau.txt"}), 0);
    EXPECT_EQ(stdoutText, "#CXRLE Pos=-2,-2\nx = 3, y = 3, rule = B3/S23:P4,4\nbo$2bo$3o!\n");
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(run({"--to", "cells", "@niveau.txt", "-"}), 0);
    EXPECT_EQ(stdoutText, "!Name: niveau\n.O.\n..O\nOOO\n");
}

TEST_F(RunConvert, BadCommandLinesExitWith2AndTheUsage)
{
    write("glider.rle", gliderRle);
    const struct {
        std::vector<std::string> words;
        const char* problem;
    } cases[] = {
        {{}, "no INPUT given"},
        {{"@glider.rle", "a", "b"}, "one INPUT and at most one OUTPUT, not b too"},
        {{"--frobnicate", "@glider.rle"}, "unknown option --frobnicate"},
        {{"-x", "@glider.rle"}, "unknown option -x"},
        {{"@glider.rle", "--to"}, "--to needs a value"},
        {{"--to", "png", "@glider.rle"}, "--to takes rle, cells, map or niveau, not \"png\""},
        {{"--size", "0", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"0\""},
        {{"--size", "4097", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"4097\""},
        {{"--size", "-3", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"-3\""},
        {{"--size", "99999999999999", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"99999999999999\""},
        {{"--size", "18446744073709551617", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"18446744073709551617\""},
        {{"--size", "0000000030", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"0000000030\""},
        {{"--size", "+30", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"+30\""},
        {{"--size", " 30", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \" 30\""},
        {{"--size", "30 ", "--to", "map", "@glider.rle"},
         "--size takes a side from 1 to 4096, not \"30 \""},
        {{"--size=", "--to", "map", "@glider.rle"}, "--size takes a side from 1 to 4096, not \"\""},
        {{"--at", "3, 1", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"3, 1\""},
        {{"--at", "+3,1", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"+3,1\""},
        {{"--at", ",1", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \",1\""},
        {{"--at", "3,0000000001", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"3,0000000001\""},
        {{"--at", "3", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"3\""},
        {{"--at", "3,-1", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"3,-1\""},
        {{"--at", "4096,0", "--to", "map", "@glider.rle"},
         "--at takes ROW,COL, two numbers from 0 to 4095, not \"4096,0\""},
        {{"--size", "1", "--to", "niveau", "@glider.rle"}, "a level's side is at least 2"},
        {{"--size", "5", "@glider.rle"},
         "--size and --at place a pattern on a map or a level; rle and cells are cropped to the "
         "live cells"},
        {{"--at", "1,1", "@glider.rle", "@out.cells"},
         "--size and --at place a pattern on a map or a level; rle and cells are cropped to the "
         "live cells"},
        {{"@glider.rle", "@out.txt"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.empty() ? std::string("no words") : c.words[0]);
        EXPECT_EQ(run(c.words), 2);
        const std::string problem = c.problem != nullptr
                                        ? c.problem
                                        : "cannot tell the output format from the name \"" +
                                              folder + "out.txt\": give --to";
        EXPECT_EQ(stderrText, "life_convert: " + problem + "\n" + usageLine + "\n");
        EXPECT_EQ(stdoutText, "");
        EXPECT_EQ(files(), std::vector<std::string>{"glider.rle"});
    }
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(stdoutText, std::string(usageLine) + "\n" + helpText);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(stdoutText, versionLines("life_convert"));
    EXPECT_EQ(stderrText, "");
}

// --help, -h and --version answer on standard output, status 0, whatever follows them, and
// neither read nor write a file; after -- they are file names like any other.
TEST_F(RunConvert, HelpAndVersionAnswerAndConvertNothing)
{
    write("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n");
    const std::string help = std::string(usageLine) + "\n" + helpText;
    const std::string version = versionLines("life_convert");
    const struct {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"@glider.rle", "@out.rle", "--help"}, help},
        {{"--to", "map", "-h", "@glider.rle"}, help},
        {{"--version"}, version},
        {{"@glider.rle", "@out.rle", "--version"}, version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(run(c.words), 0);
        EXPECT_EQ(stdoutText, c.expected);
        EXPECT_EQ(stderrText, "");
        EXPECT_EQ(files(), std::vector<std::string>{"glider.rle"});
    }
    EXPECT_EQ(run({"--", "--help"}), 1);
    EXPECT_EQ(stderrText.rfind("life_convert: --help: ", 0), 0U) << stderrText;
}

// An answer that standard output cannot take is a failure, said on standard error.
TEST_F(RunConvert, HelpAndVersionIntoAFullDiskFail)
{
    for (const char* word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        std::FILE* out = std::fopen("/dev/full", "w");
        ASSERT_NE(out, nullptr);
        std::FILE* err = std::tmpfile();
        const char* const argv[] = {"life_convert", word};
        EXPECT_EQ(runConvert(2, argv, out, err), 1);
        EXPECT_EQ(contents(err),
                  "life_convert: standard output: cannot write: No space left on device\n");
        std::fclose(out);
        std::fclose(err);
    }
}

// The help says what each word of the usage line does: a new option cannot be left out of it.
TEST(ConvertHelp, NamesEveryWordOfTheUsage)
{
    std::istringstream usage(usageLine);
    std::string word;
    usage >> word; // "usage:"
    usage >> word; // the program's name
    while (usage >> word) {
        const std::size_t start = word.find_first_not_of('[');
        const std::string name = word.substr(start, word.find_first_of("]|", start) - start);
        if (name.rfind("--", 0) == 0 || name == "INPUT" || name == "OUTPUT") {
            EXPECT_NE(std::string(helpText).find(name + " "), std::string::npos) << name;
        }
    }
    for (const char* option : {"--help, -h", "--version"}) {
        EXPECT_NE(std::string(helpText).find(option), std::string::npos) << option;
    }
}

TEST_F(RunConvert, BadInputExitsWith1AndWritesNothing)
{
    write("niveau.txt", "old level\n");
    write("bad.rle", "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o\n");
    write("other.rle", "x = 3, y = 3, rule = B2/S\n!\n");
    write("big.rle", gliderRle);
    write("five.txt", "2\n1 5\n0 0\n");
    const struct {
        std::vector<std::string> words;
        std::string message; // after "life_convert: " and the input's path
    } cases[] = {
        {{"@bad.rle", "@niveau.txt"}, "bad.rle:3:1: the pattern ends without its closing !"},
        {{"@other.rle", "@niveau.txt"},
         "other.rle:1:22: the rule \"B2/S\" is not Conway's Life (B3/S23)"},
        {{"@bad.rle"}, "bad.rle:3:1: the pattern ends without its closing !"},
        {{"--size", "2", "@big.rle", "@niveau.txt"},
         "big.rle: the pattern (3 by 3 cells) does not fit in a side of 2"},
        {{"@five.txt", "@out.rle"},
         "five.txt:2:3: the cell at row 0, column 1 holds 5: only a level (--to niveau) keeps "
         "values other than 0 and 1"},
        {{"@missing.rle", "@niveau.txt"}, "missing.rle: cannot open: No such file or directory"},
        {{"@", "@niveau.txt"}, ": cannot read: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.words), 1);
        EXPECT_EQ(stderrText, "life_convert: " + folder + c.message + "\n");
        EXPECT_EQ(stdoutText, "");
        EXPECT_EQ(read("niveau.txt"), "old level\n");
        EXPECT_EQ(files(), (std::vector<std::string>{"bad.rle", "big.rle", "five.txt", "niveau.txt",
                                                     "other.rle"}));
    }
    // The level keeps the other values.
    EXPECT_EQ(run({"@five.txt", "@niveau.txt"}), 0) << stderrText;
    EXPECT_EQ(read("niveau.txt"), "2\n1 5\n0 0\n");
}

TEST_F(RunConvert, AnOutputThatCannotBeWrittenLeavesNothing)
{
    write("glider.rle", gliderRle);
    EXPECT_EQ(run({"@glider.rle", "@no/such/folder/niveau.txt"}), 1);
    EXPECT_EQ(stderrText.rfind("life_convert: " + folder +
                                   "no/such/folder/niveau.txt: cannot create temporary file: ",
                               0),
              0U)
        << stderrText;
    mkdir((folder + "out.rle").c_str(), 0755);
    EXPECT_EQ(run({"@glider.rle", "@out.rle"}), 1);
    EXPECT_EQ(stderrText, "life_convert: " + folder + "out.rle: not a regular file: a directory\n");
    rmdir((folder + "out.rle").c_str());
    ASSERT_EQ(mkfifo((folder + "pipe.rle").c_str(), 0644), 0);
    EXPECT_EQ(run({"@glider.rle", "@pipe.rle"}), 1);
    EXPECT_EQ(stderrText, "life_convert: " + folder +
                              "pipe.rle: no process reads the FIFO: No such device or address\n");
    unlink((folder + "pipe.rle").c_str());
    // A name that goes on past a file names that file.
    write("f.rle", "old\n");
    EXPECT_EQ(run({"@glider.rle", "@f.rle/g.rle"}), 1);
    EXPECT_EQ(stderrText,
              "life_convert: " + folder + "f.rle/g.rle: " + folder + "f.rle is not a folder\n");
    EXPECT_EQ(read("f.rle"), "old\n");
    unlink((folder + "f.rle").c_str());
    EXPECT_EQ(files(), std::vector<std::string>{"glider.rle"});
    // A device is written to directly: there is no file to replace.
    EXPECT_EQ(run({"--to", "rle", "@glider.rle", "/dev/null"}), 0) << stderrText;
    EXPECT_EQ(run({"--to", "rle", "@glider.rle", "/dev/full"}), 1);
    EXPECT_EQ(stderrText, "life_convert: /dev/full: cannot write: No space left on device\n");
}

// Standard output that cannot take the pattern fails the run, with no OUTPUT or with -: the
// pattern fits in the stream's buffer, so only its flush tells.
TEST_F(RunConvert, AFullStandardOutputIsAnError)
{
    write("glider.rle", gliderRle);
    const std::vector<std::string> cases[] = {{"@glider.rle"}, {"@glider.rle", "-"}};
    for (const auto& words : cases) {
        SCOPED_TRACE(words.back());
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(run(words, full), 1);
        std::fclose(full);
        EXPECT_EQ(stderrText,
                  "life_convert: standard output: cannot write: No space left on device\n");
    }
}

// Names and values from the command line reach the terminal as printable
// ASCII only: an escape sequence or a line feed in them shows as '?'.
TEST_F(RunConvert, MessagesEchoOnlyPrintableBytes)
{
    write("glider.rle", gliderRle);
    const struct {
        std::vector<std::string> words;
        int status;
        std::string message; // after "life_convert: "
    } cases[] = {
        {{"--to", "rle\x1b]0;owned\x07", "@glider.rle"},
         2,
         "--to takes rle, cells, map or niveau, not \"rle?]0;owned?\""},
        {{"--size", "4\r\n5", "--to", "map", "@glider.rle"},
         2,
         "--size takes a side from 1 to 4096, not \"4??5\""},
        {{"@in\nput\x7f.rle"}, 1, folder + "in?put?.rle: cannot open: No such file or directory"},
        {{"@glider.rle", "@\xc3\xa9t\xc3\xa9/out.rle"},
         1,
         folder + "??t??" + "/out.rle: cannot create temporary file: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.words), c.status);
        const std::string usage = c.status == 2 ? std::string(usageLine) + "\n" : "";
        EXPECT_EQ(stderrText, "life_convert: " + c.message + "\n" + usage);
    }
}

TEST_F(RunConvert, AWriteThatFailsPartWayLeavesTheOldFile)
{
    write("glider.rle", gliderRle);
    write("niveau.txt", "old\n");
    // A file size limit stands for a full disk: the level of side 40 (3203 bytes) stops at 512,
    // past the error line that the test reads back from a file of its own.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit small{512, before.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = run({"--size", "40", "@glider.rle", "@niveau.txt"});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(stderrText, "life_convert: " + folder + "niveau.txt: cannot write: File too large\n");
    EXPECT_EQ(read("niveau.txt"), "old\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"glider.rle", "niveau.txt"}));
}

TEST_F(RunConvert, AFileKeepsItsModeAndALinkItsTarget)
{
    write("glider.rle", gliderRle);
    write("target.rle", "old");
    chmod((folder + "target.rle").c_str(), 0640);
    ASSERT_EQ(symlink("target.rle", (folder + "link.rle").c_str()), 0);
    EXPECT_EQ(run({"@glider.rle", "@link.rle"}), 0) << stderrText;
    EXPECT_EQ(read("target.rle"), gliderRle);
    struct stat status;
    ASSERT_EQ(lstat((folder + "link.rle").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat((folder + "target.rle").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640U);
}

} // namespace
