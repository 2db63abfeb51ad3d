// The pattern torus_life opens: the side the menu starts at, Down's limit,
// where the pattern lies on the new grid, the screen's limit, and the command
// line with every refusal line as the program prints it.
#include "opening.h"

#include "cli.h"
#include "grid_picture.h"
#include "gzipped.h"
#include "map.h"
#include "pictures.h"
#include "placing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Puts the module back as a run without a pattern starts.
void forgetPattern()
{
    // The opened pattern, its flag and both sides are globals that outlive a test, so a case that
    // skipped this would start from the side and Down's limit the previous one left.
    releaseOpenedPattern();
    patternGiven = false;
    smallestMapSize = 1;
    MAPSIZE.store(20);
}

// The grid the game starts with at side n, as a picture.
Picture startingGrid(const Pattern& pattern, int n)
{
    // The side goes in first because initMapWithCells is given only the cells and their place, and
    // so takes the side from MAPSIZE. The value stays changed afterwards; the fixtures put 20
    // back.
    MAPSIZE.store(n);
    const Square place = patternPlace(pattern, n);
    initMapWithCells(pattern.cells, place.top, place.left);
    return currentPicture();
}

Pattern inWorld(const Picture& frame, WorldKind kind, int side, int top, int left)
{
    // patternOf gives the cells and no world that matters here; the world is then set whole. top
    // and left say where the frame's top-left cell lies in it: the glider at (4, 5) on a torus of
    // side 6 has its cell (0, 1) at row 4, column 6 % 6 = 0.
    Pattern pattern = patternOf(frame);
    pattern.world = World{kind, side, top, left};
    return pattern;
}

// No mirror image or quarter turn of the glider equals it, so a grid with rows and columns swapped
// or flipped cannot pass for the right one.
const Picture glider = {".#.", "..#", "###"};

// A grid of side n whose only live cells are length cells of row from column.
Picture rowAcross(int n, int row, int column, int length)
{
    Picture grid(n, std::string(n, '.'));
    grid[row].replace(column, length, length, '#');
    return grid;
}

// One pattern with the two sides computed from it and the grids it must give. A grid carries its
// own side as its number of rows, so no separate list of sides has to be kept in step.
struct PlacedCase {
    const char* name;
    Pattern pattern;
    int side;   // S: where the menu starts
    int extent; // L: where Down stops
    // The grid at each of these sides when the game starts.
    std::vector<Picture> grids;
};

class PatternOnTheGrid : public ::testing::Test {
  protected:
    void TearDown() override
    {
        forgetPattern();
    }
};

TEST_F(PatternOnTheGrid, SideDownsLimitAndPlaceForEachKindOfFile)
{
    // At the world's own side the frame goes where the world puts it; at another side, or without
    // a world, the box of live cells is centred, halves rounded down. The map's box is 4 rows by 2
    // columns, so its extent is 4, and at side 5 it starts at row (5 - 4) / 2 = 0 and column (5 -
    // 2) / 2 = 1. The row of 25 asks for 25 + 2 = 27 and starts at column 1 there, at column 0 on
    // side 25.
    const PlacedCase cases[] = {
        {"a map at its own side: every cell at its place; at other sides its box centred",
         inWorld(padded({".....", "....#", ".....", "...#.", "....#"}, 6), WORLD_TORUS, 6, 0, 0),
         6,
         4,
         {{"......", "....#.", "......", "...#..", "....#.", "......"},
          {"..#.", "....", ".#..", "..#."},
          {"..#..", ".....", ".#...", "..#..", "....."}}},
        {"a level at its own side, and one larger",
         inWorld(padded({"", "", "", "", "", "", ".....###"}, 8), WORLD_BOUNDED, 8, 0, 0),
         8,
         3,
         {padded({"", "", "", "", "", "", ".....###"}, 8), padded({"", "", "", "", "...###"}, 9)}},
        {"an RLE on a torus, placed across both wraps at its own side",
         inWorld(glider, WORLD_TORUS, 6, 4, 5),
         6,
         3,
         {{"##...#", "......", "......", "......", "#.....", ".#...."},
          padded({"", "", "...#", "....#", "..###"}, 7)}},
        {"an RLE on a bounded square with no Pos: its frame's top-left at the centre",
         inWorld(glider, WORLD_BOUNDED, 8, 4, 4),
         8,
         3,
         {padded({"", "", "", "", ".....#", "......#", "....###"}, 8), glider}},
        {"a plain RLE: side 20 at least, its box centred",
         patternOf(glider),
         20,
         3,
         {padded({"", "", "", "", "", "", "", "", ".........#", "..........#", "........###"}, 20),
          glider}},
        {"a plain RLE past 18 cells: a ring of dead cells around it",
         patternOf({std::string(25, '#')}),
         27,
         25,
         {rowAcross(27, 13, 1, 25), rowAcross(25, 12, 0, 25)}},
        {"a frame larger than its live cells: the live cells' box is centred, not the frame",
         patternOf({"", "", "", "", ".......##", ".......##"}),
         20,
         2,
         {padded({"", "", "", "", "", "", "", "", "", ".........##", ".........##"}, 20),
          padded({"", ".##", ".##"}, 4)}},
        {"a map of dead cells: its own side, and Down goes to 1",
         inWorld({}, WORLD_TORUS, 30, 0, 0),
         30,
         0,
         {Picture(30, std::string(30, '.')), Picture(1, ".")}},
        {"a plain RLE of no cell", patternOf({}), 20, 0, {Picture(20, std::string(20, '.'))}},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen 1080 high is far above every side in the table, so it limits none of them;
        // CommandLine's tests cover the screens that do.
        EXPECT_EQ(patternSide(c.pattern, 1080), c.side);
        EXPECT_EQ(liveExtent(c.pattern), c.extent);
        for (const Picture& grid : c.grids) {
            EXPECT_EQ(startingGrid(c.pattern, static_cast<int>(grid.size())), grid);
        }
    }
}

TEST_F(PatternOnTheGrid, OneChangeMarksTheWholeNewGrid)
{
    MAPSIZE.store(5);
    // The counter is compared with its value just before the call, as earlier grids may already
    // have raised it. The glider sets five cells, yet the version may rise by one only: the grid
    // counts as one change, not one per cell.
    const unsigned long long before = mapVersion;
    initMapWithCells(patternOf(glider).cells, 1, 1);
    EXPECT_EQ(mapVersion, before + 1);
}

// ---- the command line and the file it names -----------------------------------

std::string readAll(std::FILE* file)
{
    // The stream was last written to, and C requires a repositioning call between writing and
    // reading; rewind is that call and also goes back to the first byte. Reading leaves the
    // position at the end, so the loops over cases rewind again before the next run.
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, n);
    }
    return text;
}

// The command line as typed, for a trace.
std::string commandLine(const std::vector<const char*>& arguments)
{
    std::string line = "torus_life";
    for (const char* argument : arguments) {
        line += std::string(" ") + argument;
    }
    return line;
}

// Runs readCommandLine inside a fresh temporary folder, with temporary files in place of standard
// output and standard error. Being in that folder lets the cases name files without a path, so the
// refusal lines can be compared word for word.
class CommandLine : public ::testing::Test {
  protected:
    std::string dir;
    std::string oldDir;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;

    void SetUp() override
    {
        forgetPattern();
        std::string pattern = ::testing::TempDir() + "torus_opening_test.XXXXXX";
        // mkdtemp replaces the six X's in the string's own buffer, so the string holds the real
        // name only after this call and is copied to dir afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        char cwd[4096];
        // The old folder must be noted before chdir, since TearDown returns to it.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        out = std::tmpfile();
        err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
    }

    void TearDown() override
    {
        std::fclose(out);
        std::fclose(err);
        // Leaves the temporary folder before removing it; otherwise the process would be left in a
        // deleted folder, and the next test's getcwd would fail.
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
        std::system(("rm -rf '" + dir + "'").c_str());
        forgetPattern();
    }

    static void writeFile(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the bytes as given, which the gzipped case needs. The unnamed stream
        // closes at the end of the statement, so the file is complete before run reads it.
        std::ofstream(name, std::ios::binary) << text;
    }

    int run(std::vector<const char*> arguments)
    {
        // Takes the list by value to put the program's name in front, as argv has it. The cases
        // expect -1 to go on to the screen, 0 after help or version, 1 when a file is refused or
        // output fails, and 2 for a wrong command line.
        arguments.insert(arguments.begin(), "torus_life");
        return readCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
    }

    // The pattern, then --size, measured against a screen screenH high as
    // the program measures them when the display's mode is read.
    static bool fitToScreen(int screenH, std::string& refusal)
    {
        // The order decides which refusal is seen: with && the asked side is looked at only once
        // the pattern fits. For a row of 1081 cells with --size 1081 on a screen 1080 high, the
        // line is therefore the pattern's. On success the asked side is applied last, so it
        // replaces the side the pattern chose.
        return fitPatternToScreen(screenH, refusal) && startMenuAtAskedSide(screenH, refusal);
    }

    // fitToScreen on a screen screenH high: the menu's first side firstSide,
    // or (0) the refusal line.
    static void expectScreenFit(int screenH, int firstSide, const std::string& line)
    {
        // The string starts empty and is compared on success too, where line is "", so a fit that
        // succeeds must leave no text behind. After a refusal MAPSIZE is not looked at.
        std::string refusal;
        EXPECT_EQ(fitToScreen(screenH, refusal), firstSide != 0);
        EXPECT_EQ(refusal, line);
        if (firstSide != 0) {
            EXPECT_EQ(MAPSIZE.load(), firstSide);
        }
    }
};

TEST_F(CommandLine, HelpVersionAndWrongCommandLines)
{
    struct Case {
        std::vector<const char*> arguments;
        int status;
        std::string out; // its start
        std::string err;
    };
    const std::string usage = std::string(torusUsageLine) + "\n";
    // The word after --size is its value whatever it looks like, so "--size --help" is a wrong
    // side and not a call for help. After "--" even --help is a pattern's name. The value must be
    // digits alone and above zero: "+12", " 12" and "000" are refused. Control bytes from the
    // command line come back as "?", which keeps each refusal on one line. A bad --size is refused
    // even after a good one.
    const Case cases[] = {
        {{}, -1, "", ""},
        {{"--help"}, 0, usage + "\n", ""},
        {{"-h"}, 0, usage + "\n", ""},
        {{"--version"}, 0, versionLines("torus_life"), ""},
        {{"--bogus"}, 2, "", "torus_life: unknown option --bogus\n" + usage},
        {{"-\x1b[2J"}, 2, "", "torus_life: unknown option -?[2J\n" + usage},
        {{"a.rle", "b.rle"},
         2,
         "",
         "torus_life: one pattern at most, not a.rle and b.rle\n" + usage},
        {{"--", "--help", "x"},
         2,
         "",
         "torus_life: one pattern at most, not --help and x\n" + usage},
        {{"--size"}, 2, "", "torus_life: --size needs a value\n" + usage},
        {{"--size", "0"}, 2, "", "torus_life: --size takes a side from 1 up, not \"0\"\n" + usage},
        {{"--size", "-3"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"-3\"\n" + usage},
        {{"--size=12x"}, 2, "", "torus_life: --size takes a side from 1 up, not \"12x\"\n" + usage},
        {{"--size", "+12"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"+12\"\n" + usage},
        {{"--size", " 12"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \" 12\"\n" + usage},
        {{"--size", "12 "},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"12 \"\n" + usage},
        {{"--size", "000"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"000\"\n" + usage},
        {{"--size="}, 2, "", "torus_life: --size takes a side from 1 up, not \"\"\n" + usage},
        {{"--size", "7\n8"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"7?8\"\n" + usage},
        {{"--size", "30", "--size", "x"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"x\"\n" + usage},
        {{"--size", "30", "a.rle", "b.rle"},
         2,
         "",
         "torus_life: one pattern at most, not a.rle and b.rle\n" + usage},
        {{"--size", "--help"},
         2,
         "",
         "torus_life: --size takes a side from 1 up, not \"--help\"\n" + usage},
        {{"--size", "30"}, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        // All cases of the test share the two files, so each starts by emptying them. The rewind
        // is needed besides ftruncate: cutting the file does not move the stream's position, and
        // the next write would land past a gap of zero bytes.
        std::rewind(out);
        std::rewind(err);
        ASSERT_EQ(ftruncate(fileno(out), 0), 0);
        ASSERT_EQ(ftruncate(fileno(err), 0), 0);
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_EQ(readAll(out).substr(0, c.out.size()), c.out);
        EXPECT_EQ(readAll(err), c.err);
        EXPECT_FALSE(patternGiven);
    }
}

// An answer that standard output cannot take is a failure, said on standard error.
TEST_F(CommandLine, HelpAndVersionIntoAFullDiskFail)
{
    for (const char* word : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(word);
        // Replaces the fixture's temporary file for each word; TearDown closes the last one. On
        // Linux every write to /dev/full fails with "No space left on device". As a buffered
        // stream can accept text and fail only when flushed, status 1 needs the outcome of the
        // flush to be looked at as well.
        std::fclose(out);
        out = std::fopen("/dev/full", "w");
        ASSERT_NE(out, nullptr);
        std::rewind(err);
        ASSERT_EQ(ftruncate(fileno(err), 0), 0);
        EXPECT_EQ(run({word}), 1);
        EXPECT_EQ(readAll(err),
                  "torus_life: standard output: cannot write: No space left on device\n");
    }
}

TEST_F(CommandLine, HelpSaysWhatThePatternIsAndTheKeys)
{
    ASSERT_EQ(run({"--help"}), 0);
    const std::string help = readAll(out);
    // Only the presence of each word is asked for, not its place or the sentence around it, so the
    // help can be reworded as long as it still names these formats, options and keys.
    for (const char* words : {"PATTERN", "RLE", ".cells", "Life 1.05 or 1.06", "macrocell",
                              "gzipped", ":TN,N", "map.txt", "level", "--size N", "--version",
                              "Down", "Right", "map.txt in the working folder"}) {
        EXPECT_NE(help.find(words), std::string::npos) << words;
    }
}

TEST_F(CommandLine, EachRefusalIsOneLineNamingTheFile)
{
    // A folder can be opened for reading like a file, and the error comes with the first read;
    // this is why its line says "cannot read" while the missing file's says "cannot open".
    mkdir("folder.rle", 0755);
    struct Case {
        const char* name;
        const char* file; // what to write there; null for none
        std::string err;
    };
    const Case cases[] = {
        {"missing.rle", nullptr, "torus_life: missing.rle: cannot open: No such file or directory"},
        {"folder.rle", nullptr, "torus_life: folder.rle: cannot read: Is a directory"},
        {"highlife.rle", "x = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n",
         "torus_life: highlife.rle:1:22: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        {"oblong.rle", "x = 3, y = 3, rule = B3/S23:T30,20\nbo$2bo$3o!\n",
         "torus_life: oblong.rle:1:22: the world \":T30,20\" is 30 by 20 cells: only square "
         "worlds are read"},
        {"rule_line.rle", "#r B36/S23\nx = 3, y = 3\nbo$2bo$3o!\n",
         "torus_life: rule_line.rle:1:4: the rule \"B36/S23\" is not Conway's Life (B3/S23)"},
        {"seeds.lif", "#Life 1.05\n#R 23/36\n#P 0 0\n*\n",
         "torus_life: seeds.lif:2:4: the rule \"23/36\" is not Conway's Life (B3/S23)"},
        {"oblong.mc", "[M2]\n#R B3/S23:P30,20\n$.*$\n",
         "torus_life: oblong.mc:2:4: the world \":P30,20\" is 30 by 20 cells: only square "
         "worlds are read"},
        {"outside.rle", "#CXRLE Pos=14,0\nx = 3, y = 3, rule = B3/S23:T30,30\nbo$2bo$3o!\n",
         "torus_life: outside.rle:2:1: the pattern (3 by 3 cells) at Pos=14,0 does not lie "
         "inside its 30 by 30 world"},
        {"huge.rle", "x = 5000, y = 3\n3o!\n",
         "torus_life: huge.rle:1:5: the header's x = 5000 is over 4096 cells"},
        {"values.txt", "3\n0 0 0\n0 2 0\n0 0 0\n",
         "torus_life: values.txt:3:3: the cell at row 1, column 1 holds 2: only a level (--to "
         "niveau) keeps values other than 0 and 1"},
        {"short.txt", "0 1 \n1 \n",
         "torus_life: short.txt:2:1: this line has 1 cells, the first 2"},
        {"picture.png", "\x89PNG\r\n",
         "torus_life: picture.png:1:1: not a pattern: \\x89 starts no RLE, plaintext, Life 1.05 "
         "or 1.06, macrocell, map or level"},
        {"name\twith\x1b[1mbytes\xc3\xa9.rle", "x = 1, y = 1, rule = B2/S\no!\n",
         "torus_life: name?with?[1mbytes??.rle:1:22: the rule \"B2/S\" is not Conway's Life "
         "(B3/S23)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null leaves the name as it is: missing.rle does not exist, and folder.rle is the folder
        // made above.
        if (c.file != nullptr) {
            writeFile(c.name, c.file);
        }
        std::rewind(err);
        ASSERT_EQ(ftruncate(fileno(err), 0), 0);
        EXPECT_EQ(run({c.name}), 1);
        // The whole of standard error is compared, so a second line, or the usage line that
        // follows a wrong command line, would fail here.
        EXPECT_EQ(readAll(err), c.err + "\n");
        EXPECT_EQ(readAll(out), "");
        EXPECT_FALSE(patternGiven);
    }
}

TEST_F(CommandLine, TheScreenSetsTheFirstSideOrRefusesAPatternTooLarge)
{
    struct Case {
        const char* name;
        std::string file;
        int screenH;
        int firstSide; // 0: refused
        std::string refusal;
    };
    const std::string row1081 = "x = 1081, y = 1\n1081o!\n";
    // The side wanted is cut down to the screen's height as long as the live cells still fit: the
    // glider's 20 becomes 10 on a screen 10 high, and 1080 cells get 1080 instead of 1082. Only
    // live cells count for a refusal, so the map of side 3 with one live cell still opens at 2.
    // With 1200 pixels the row of 1081 gets its full 1081 + 2 = 1083.
    const Case cases[] = {
        {"glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n", 1080, 20, ""},
        {"glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n", 10, 10, ""},
        {"wide.rle", "x = 1080, y = 1\n1080o!\n", 1080, 1080, ""},
        {"wider.rle", row1081, 1080, 0,
         "torus_life: wider.rle: the pattern needs 1081 cells per side, more than the screen's "
         "height of 1080 pixels allows"},
        {"wider.rle", row1081, 1200, 1083, ""},
        {"map.txt", "0 0 0 \n0 1 0 \n0 0 0 \n", 1080, 3, ""},
        {"map.txt", "0 0 0 \n0 1 0 \n0 0 0 \n", 2, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on a screen " + std::to_string(c.screenH) + " high");
        forgetPattern();
        writeFile(c.name, c.file);
        // Even the pattern that is too large must pass here: readCommandLine is given no screen
        // height, so this refusal can come only from the fit that follows.
        ASSERT_EQ(run({c.name}), -1);
        EXPECT_TRUE(patternGiven);
        expectScreenFit(c.screenH, c.firstSide, c.refusal);
    }
}

TEST_F(CommandLine, SizeStartsTheMenuOrIsRefusedPastTheScreenOrBelowThePattern)
{
    writeFile("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n");
    writeFile("map.txt", "0 0 0 \n0 1 0 \n0 0 0 \n");
    writeFile("wider.rle", "x = 1081, y = 1\n1081o!\n");
    const std::string past = "more cells per side than the screen's height of 1080 pixels allows";
    struct Case {
        std::vector<const char*> arguments;
        int status;    // readCommandLine's: -1 goes on to the screen
        int firstSide; // 0: refused
        std::string line;
    };
    // The last --size wins, and leading zeros do not count, however many. 2147483648 is one past
    // the largest 32-bit int and the twenty nines exceed 64 bits, yet both are valid sides on the
    // command line; the screen refuses them, repeating the digits. A side below the pattern's
    // extent needs no screen to be refused, hence status 1 for --size=2 with the glider. For
    // map.txt the limit is its one live cell, not its side of 3, so --size 1 passes.
    const Case cases[] = {
        {{"--size", "200"}, -1, 200, ""},
        {{"--size=1080"}, -1, 1080, ""},
        {{"--size", "1"}, -1, 1, ""},
        {{"--size", "007"}, -1, 7, ""},
        {{"--size", "000000000000000000000000000000042"}, -1, 42, ""},
        {{"--size", "300", "--size", "40"}, -1, 40, ""},
        {{"--size", "1081"}, -1, 0, "torus_life: --size 1081: " + past},
        {{"--size", "99999999999999999999"},
         -1,
         0,
         "torus_life: --size 99999999999999999999: " + past},
        {{"--size", "2147483648"}, -1, 0, "torus_life: --size 2147483648: " + past},
        {{"--size", "200", "glider.rle"}, -1, 200, ""},
        {{"glider.rle", "--size", "3"}, -1, 3, ""},
        {{"--size=2", "glider.rle"},
         1,
         0,
         "torus_life: glider.rle: the pattern needs 3 cells per side, more than --size 2 allows"},
        {{"glider.rle", "--size", "1081"}, -1, 0, "torus_life: --size 1081: " + past},
        {{"--size", "9", "map.txt"}, -1, 9, ""},
        {{"--size", "1", "map.txt"}, -1, 1, ""},
        {{"--size", "1", "--", "map.txt"}, -1, 1, ""},
        // Both past the screen: the pattern's refusal, as it comes first.
        {{"--size", "1081", "wider.rle"},
         -1,
         0,
         "torus_life: wider.rle: the pattern needs 1081 cells per side, more than the screen's "
         "height of 1080 pixels allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        forgetPattern();
        std::rewind(err);
        ASSERT_EQ(ftruncate(fileno(err), 0), 0);
        ASSERT_EQ(run(c.arguments), c.status);
        // Here the refusal is already on standard error and there is nothing left to fit. In the
        // other cases standard error must still be empty, as the screen's refusal comes back in a
        // string.
        if (c.status == 1) {
            EXPECT_EQ(readAll(err), c.line + "\n") << "refused before any display";
            continue;
        }
        EXPECT_EQ(readAll(err), "");
        expectScreenFit(1080, c.firstSide, c.line);
    }
}

// At a side --size asks for, the pattern lies as at that side reached with Up and Down.
TEST_F(CommandLine, SizeLaysThePatternAsAnyOtherSide)
{
    writeFile("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n");
    writeFile("torus.rle", "#CXRLE Pos=0,0\nx = 3, y = 3, rule = B3/S23:T6,6\nbo$2bo$3o!\n");
    struct Case {
        std::vector<const char*> arguments;
        Picture grid;
    };
    // Pos=0,0 in a world of side 6 is row and column 6 / 2 = 3, so at --size 6 the glider's frame
    // starts at (3, 3). At 7 the world's place no longer applies and the box is centred, from (7 -
    // 3) / 2 = 2.
    const Case cases[] = {
        {{"--size", "5", "glider.rle"}, {".....", "..#..", "...#.", ".###.", "....."}},
        {{"--size", "6", "torus.rle"},
         {"......", "......", "......", "....#.", ".....#", "...###"}},
        {{"--size", "7", "torus.rle"},
         {".......", ".......", "...#...", "....#..", "..###..", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        forgetPattern();
        ASSERT_EQ(run(c.arguments), -1) << readAll(err);
        std::string refusal;
        // This must come before the grid is built: it stores the asked side in MAPSIZE, which the
        // next line passes on.
        ASSERT_TRUE(fitToScreen(1080, refusal)) << refusal;
        EXPECT_EQ(startingGrid(openedPattern, MAPSIZE.load()), c.grid);
    }
}

// A grid of side n whose live cells are shape's, its top-left cell at (top, left), wrapping.
Picture shapeAt(int n, const Picture& shape, int top, int left)
{
    Picture grid(n, std::string(n, '.'));
    // top and left must not be negative: adding r or c, which are unsigned, would turn them into
    // huge values before the remainder is taken. A shape that passes the bottom or right edge goes
    // on at row or column 0.
    for (std::size_t r = 0; r < shape.size(); ++r) {
        for (std::size_t c = 0; c < shape[r].size(); ++c) {
            if (shape[r][c] == '#') {
                grid[(top + r) % n][(left + c) % n] = '#';
            }
        }
    }
    return grid;
}

TEST_F(CommandLine, EachFormatAsReadGivesTheSideDownsLimitAndGollysPlace)
{
    struct Case {
        const char* name;
        std::string file;
        int side;   // S: where the menu starts
        int extent; // L: where Down stops
        Picture shape;
        int top; // the shape's top-left cell on the grid of side S
        int left;
    };
    const std::string gliderRle = "bo$2bo$3o!\n";
    const std::string twoBlocks = "##" + std::string(18, '.') + "##";
    // The glider at Golly's (3, -7), as bgolly writes it as a macrocell: the root of level 4
    // from (-8, -7), the glider in its top-right quarter.
    const std::string bgollysTree = "....*$.....*$...***$\n4 0 1 0 0\n";
    // Golly's coordinates have their origin at the centre, x before y, so Pos=4,-10 in a world of
    // 30 gives row -10 + 15 = 5 and column 4 + 15 = 19. The macrocell's glider at (3, -7) in a
    // world of 40 likewise lies at row 13, column 23. The two blocks span 22 columns, so their
    // side is 24 and their box starts at row (24 - 2) / 2 = 11, column 1.
    const Case cases[] = {
        // With a world and no Pos, the frame's top-left cell is Golly's (0, 0): row and
        // column S/2.
        {"torus.rle", "x = 3, y = 3, rule = B3/S23:T30,30\n" + gliderRle, 30, 3, glider, 15, 15},
        {"torus_pos.rle",
         "#CXRLE Pos=4,-10 Gen=7\nx = 3, y = 3, rule = B3/S23:T30,30\n" + gliderRle, 30, 3, glider,
         5, 19},
        // Pos places the frame, and the live cells lie in it a row and a column in.
        {"frame.rle", "#CXRLE Pos=-15,-15\nx = 5, y = 5, rule = B3/S23:T30,30\n$2bo$3bo$b3o!\n", 30,
         3, glider, 1, 1},
        {"plane.rle", "#CXRLE Pos=-20,17\nx = 3, y = 3, rule = B3/S23:P40,40\n" + gliderRle, 40, 3,
         glider, 37, 0},
        {"rule_line.rle", "#r b3/s23:t24,24\nx = 3, y = 3\n" + gliderRle, 24, 3, glider, 12, 12},
        {"torus.rle.gz",
         gzipped("#CXRLE Pos=10,-15\nx = 3, y = 3, rule = B3/S23:T30,30\n" + gliderRle), 30, 3,
         glider, 0, 25},
        // No world: the box centred at max(20, L + 2).
        {"glider.lif", "#Life 1.05\n#D a glider\n#N\n#P -1 -1\n.*.\n..*\n***\n", 20, 3, glider, 8,
         8},
        {"blocks.lif",
         "#Life 1.05\n#P 0 0\n**\n**\n#P 20 0\n**\n**\n",
         24,
         22,
         {twoBlocks, twoBlocks},
         11,
         1},
        {"glider.mc", "[M2] (golly 3.3)\n#R B3/S23\n" + bgollysTree, 20, 3, glider, 8, 8},
        // A macrocell in a world lies at Golly's place too.
        {"torus.mc", "[M2] (golly 3.3)\n#R B3/S23:T40,40\n" + bgollysTree, 40, 3, glider, 13, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetPattern();
        writeFile(c.name, c.file);
        ASSERT_EQ(run({c.name}), -1) << readAll(err);
        std::string refusal;
        ASSERT_TRUE(fitPatternToScreen(1080, refusal)) << refusal;
        EXPECT_EQ(MAPSIZE.load(), c.side);
        // Down's limit follows the live cells alone: the frame of 5 by 5 in frame.rle still gives
        // 3.
        EXPECT_EQ(smallestMapSize, c.extent);
        EXPECT_EQ(startingGrid(openedPattern, c.side), shapeAt(c.side, c.shape, c.top, c.left));
        // A side away from S centres the box.
        const int other = c.side + 1;
        // One cell more than S is never the world's own side, so Pos must have no effect here. The
        // integer division rounds down as the placing does: at side 31 the glider starts at (31 -
        // 3) / 2 = 14.
        EXPECT_EQ(startingGrid(openedPattern, other),
                  shapeAt(other, c.shape, (other - static_cast<int>(c.shape.size())) / 2,
                          (other - static_cast<int>(c.shape[0].size())) / 2));
    }
}

TEST_F(CommandLine, WithoutAPatternTheScreenChangesNothing)
{
    ASSERT_EQ(run({}), -1);
    std::string refusal;
    // A height of 10 is below the starting side of 20 and would shrink a glider's grid to 10;
    // without a pattern the call must succeed and leave both sides alone.
    EXPECT_TRUE(fitPatternToScreen(10, refusal));
    EXPECT_EQ(MAPSIZE.load(), 20);
    EXPECT_EQ(smallestMapSize, 1);
}

TEST_F(CommandLine, AReadPatternKeepsItsCellsWorldAndDownsLimit)
{
    writeFile("map.txt", "0 0 0 0 \n0 1 1 0 \n0 0 1 0 \n0 0 0 0 \n");
    ASSERT_EQ(run({"map.txt"}), -1);
    EXPECT_TRUE(patternGiven);
    EXPECT_EQ(openedPattern.world.kind, WORLD_TORUS);
    EXPECT_EQ(patternSide(openedPattern, 1080), 4);
    // No screen has been measured yet, so Down's limit is already set by reading the file. The
    // live cells fill rows 1 to 2 and columns 1 to 2, which makes it 2.
    EXPECT_EQ(smallestMapSize, 2);
    EXPECT_EQ(startingGrid(openedPattern, 4), Picture({"....", ".##.", "..#.", "...."}));
    releaseOpenedPattern();
    EXPECT_TRUE(openedPattern.cells.empty());
    // Empty is not enough: clearing a vector keeps its storage, so the capacity is what shows that
    // the memory was given up.
    EXPECT_EQ(openedPattern.cells.capacity(), 0U) << "the memory goes back";
}

} // namespace
