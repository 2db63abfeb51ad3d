// opening: the command line, the pattern it names and the rules that put the
// pattern on the menu and on the board.
#include "opening.h"

#include "cli.h"
#include "decimal.h"
#include "map.h"
#include "message.h"
#include "patternfile.h"
#include "placing.h"

#include <algorithm>
#include <climits>

Pattern openedPattern;
bool patternGiven = false;
int smallestMapSize = 1;

// The name as given, for the refusal line of a pattern too large for the screen.
static std::string openedPath;

// The side --size asks the menu to start at, 0 without it, and the value as
// given for its refusal line. Set by readCommandLine, before any other thread.
static int askedSide = 0;
static std::string askedSideText;

const char torusUsageLine[] = "usage: torus_life [--size N] [PATTERN]";

static const char helpText[] =
    "Conway's Game of Life full screen, on a world that wraps around its edges.\n"
    "\n"
    "  PATTERN      a pattern to play: an RLE, plaintext (.cells), Life 1.05 or 1.06\n"
    "               or macrocell file, gzipped or not, a map.txt this game saved, or\n"
    "               a bounded_life level, told apart by their content; - reads\n"
    "               standard input. The menu starts at the pattern's side (N for a\n"
    "               rule ending in Golly's :TN,N or :PN,N), and the game starts with\n"
    "               it on the board, where Golly puts it in such a world\n"
    "  --size N     the cells per side the menu starts at, instead of 20 or the\n"
    "               pattern's side: from 1 to the screen's height in pixels and,\n"
    "               with a PATTERN, at least the larger side of its live cells\n"
    "  -h, --help   print this help\n"
    "  --version    print the version\n"
    "\n"
    "On the menu, Up and Down change the cells per side from there (Down stops\n"
    "where the pattern would be cut) and any other key starts the game. In the\n"
    "game, a left click turns a cell on or off, Right advances one generation,\n"
    "s saves the board to map.txt in the working folder, and x quits.\n";

std::string refusalLine(const std::string& path, const Failure& failure)
{
    return "torus_life: " + refusalPlace(path, failure);
}

// The board of pattern on the torus at side (0: the side it asks for), on a
// screen screenH pixels high. The torus keeps only the live cells' box: a
// frame's dead edge has no meaning where the board wraps.
static Placement torusBoard(const Pattern& pattern, int side, int screenH)
{
    return boardFor(pattern, Placement{side, false, 0, 0}, liveBounds(pattern), screenH);
}

int patternSide(const Pattern& pattern, int screenH)
{
    return torusBoard(pattern, 0, screenH).side;
}

Square patternPlace(const Pattern& pattern, int n)
{
    const Placement board = torusBoard(pattern, n, n);
    return Square{n, board.row, board.column};
}

// Reads the pattern at path into openedPattern. A level's values other than
// 0 and 1 are refused by the reader, as the torus holds only those.
static bool openPattern(const std::string& path, std::FILE* err)
{
    Failure failure{0, 0, ""};
    if (!readPatternFile(path, false, openedPattern, failure)) {
        std::fprintf(err, "%s\n", refusalLine(path, failure).c_str());
        return false;
    }
    openedPath = path;
    patternGiven = true;
    smallestMapSize = std::max(1, liveExtent(openedPattern));
    return true;
}

static int wrongCommandLine(const std::string& problem, std::FILE* err)
{
    std::fprintf(err, "torus_life: %s\n%s\n", problem.c_str(), torusUsageLine);
    return 2;
}

// A whole decimal number from 1 up into side. Past INT_MAX it stays there,
// more than any screen has pixel rows, so that it is refused as too large.
static bool readSide(const std::string& text, int& side)
{
    unsigned long long value = 0;
    if (!readDecimal(text, INT_MAX, value)) {
        return false;
    }
    side = static_cast<int>(value);
    return side >= 1;
}

// Whether argument is --size, alone or as "--size=N".
static bool isSizeOption(const std::string& argument)
{
    return argument == "--size" || argument.rfind("--size=", 0) == 0;
}

// Reads --size's value, from "--size=N" or from the next argument (i then
// moves past it), into askedSide. -1 when it is a side, else the usage's 2.
static int readSizeOption(int argc, const char* const* argv, int& i, std::FILE* err)
{
    const std::string argument = argv[i];
    std::string value;
    if (argument != "--size") {
        value = argument.substr(std::string("--size=").size());
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        return wrongCommandLine("--size needs a value", err);
    }
    if (!readSide(value, askedSide)) {
        return wrongCommandLine(
            "--size takes a side from 1 up, not \"" + printableText(value) + "\"", err);
    }
    askedSideText = value;
    return -1;
}

// The refusal of a --size smaller than the opened pattern needs, as Down
// would refuse to go there; false after its line on err.
static bool patternFitsAskedSide(const std::string& path, std::FILE* err)
{
    if (askedSide == 0 || askedSide >= smallestMapSize) {
        return true;
    }
    const std::string problem = "the pattern needs " + std::to_string(smallestMapSize) +
                                " cells per side, more than --size " + askedSideText + " allows";
    std::fprintf(err, "%s\n", refusalLine(path, Failure{0, 0, problem}).c_str());
    return false;
}

int readCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    std::string path;
    bool named = false;
    bool optionsEnded = false;
    askedSide = 0;
    askedSideText.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            return writeAnswer(std::string(torusUsageLine) + "\n\n" + helpText, out, err,
                               "torus_life");
        }
        if (!optionsEnded && argument == "--version") {
            return writeAnswer(versionLines("torus_life"), out, err, "torus_life");
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && isSizeOption(argument)) {
            const int status = readSizeOption(argc, argv, i, err);
            if (status >= 0) {
                return status;
            }
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return wrongCommandLine("unknown option " + printableText(argument), err);
        }
        if (named) {
            return wrongCommandLine("one pattern at most, not " + printableText(path) + " and " +
                                        printableText(argument),
                                    err);
        }
        path = argument;
        named = true;
    }
    if (named && (!openPattern(path, err) || !patternFitsAskedSide(path, err))) {
        return 1;
    }
    return -1;
}

bool fitPatternToScreen(int screenH, std::string& refusal)
{
    if (!patternGiven) {
        return true;
    }
    if (smallestMapSize > screenH) {
        const std::string problem = "the pattern needs " + std::to_string(smallestMapSize) +
                                    " cells per side, more than the screen's height of " +
                                    std::to_string(screenH) + " pixels allows";
        refusal = refusalLine(openedPath, Failure{0, 0, problem});
        return false;
    }
    MAPSIZE.store(patternSide(openedPattern, screenH));
    return true;
}

bool startMenuAtAskedSide(int screenH, std::string& refusal)
{
    if (askedSide > screenH) {
        refusal = refusalLine("--size " + askedSideText,
                              Failure{0, 0,
                                      "more cells per side than the screen's height of " +
                                          std::to_string(screenH) + " pixels allows"});
        return false;
    }
    if (askedSide != 0) {
        MAPSIZE.store(askedSide);
    }
    return true;
}

void releaseOpenedPattern()
{
    Pattern none{0, 0, {}, {}, World{WORLD_NONE, 0, 0, 0}};
    std::swap(openedPattern, none);
}
