// convert.cpp: the command line, the choice of formats and the run of one
// conversion.
#include "convert.h"

#include "cells.h"
#include "cli.h"
#include "decimal.h"
#include "levelfile.h"
#include "mapfile.h"
#include "message.h"
#include "placing.h"
#include "rle.h"
#include "safewrite.h"

#include <cstring>
#include <sys/stat.h>

const char usageLine[] =
    "usage: life_convert [--to rle|cells|map|niveau] [--size N] [--at ROW,COL] INPUT [OUTPUT]";

const char helpText[] =
    "Converts a Game of Life pattern between the formats of Life programs,\n"
    "torus_life's map.txt and bounded_life's niveau.txt.\n"
    "\n"
    "INPUT is a file, or - for standard input. Its format is read from its content,\n"
    "never from its name:\n"
    "  RLE          # lines, then x = W, y = H[, rule = B3/S23], then runs of b, o, $ up\n"
    "               to !; a rule suffix :TN,N (a torus) or :PN,N (a bounded plane) and\n"
    "               a #CXRLE Pos=X,Y line give the world and the place, as Golly does\n"
    "  plaintext    .cells: ! comment lines, rows of . (dead) and O or * (live)\n"
    "  Life 1.05    #Life 1.05, #D, #N, #R lines, #P X Y blocks of . and *\n"
    "  Life 1.06    #Life 1.06, then one X Y pair a line\n"
    "  macrocell    [M2], Golly's quadtree (.mc)\n"
    "  map          torus_life's map.txt: rows of \"0 \" and \"1 \", a torus of its side\n"
    "  level        bounded_life's niveau.txt: the size, then the cells, a world of its\n"
    "               side with dead borders\n"
    "  gzip         any of these compressed with gzip (.gz)\n"
    "The rule must be Conway's Life (B3/S23, S23/B3, 23/3 or Life); patterns wider or\n"
    "higher than 4096 cells are refused.\n"
    "\n"
    "OUTPUT is a file, or standard output when it is absent or -. Its format is --to,\n"
    "or else told by its name: .rle, .cells, map.txt, niveau.txt (RLE on standard\n"
    "output, /dev/stdout or /dev/stderr, a pipe, a FIFO or a device).\n"
    "  rle          canonical RLE cropped to the live cells; from a map B3/S23:TN,N,\n"
    "               from a level B3/S23:PN,N, with #CXRLE Pos=X,Y, so that Golly opens\n"
    "               the same world at the same place\n"
    "  cells        plaintext cropped to the live cells\n"
    "  map          a square map.txt for torus_life\n"
    "  niveau       a square niveau.txt for bounded_life (values other than 0 and 1\n"
    "               are kept from a level); a side other than 20 is noted on standard\n"
    "               error with the command that opens it\n"
    "\n"
    "Options:\n"
    "  --to FORMAT     rle, cells, map or niveau\n"
    "  --size N        the side of a map or a level, 1 to 4096 (at least 2 for a\n"
    "                  level); by default the side of the world the input names,\n"
    "                  else max(20, L + 2) for live cells L cells across\n"
    "  --at ROW,COL    the place of the pattern's top-left cell on a map or a level;\n"
    "                  by default its place in the world the input names, else centred\n"
    "  --help, -h      this text\n"
    "  --version       the version\n"
    "\n"
    "Exit status: 0 when the output is written, 1 when the input is refused or the\n"
    "output cannot be written (nothing is written then), 2 for a bad command line.\n";

static bool formatNamed(const std::string& name, Format& format)
{
    static const struct {
        const char* name;
        Format format;
    } names[] = {{"rle", FORMAT_RLE},
                 {"cells", FORMAT_CELLS},
                 {"map", FORMAT_MAP},
                 {"niveau", FORMAT_NIVEAU}};
    for (const auto& entry : names) {
        if (name == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

static bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

static std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output format its name tells, when no --to is given. Slashes at the
// end are left out: "f.rle/" is still meant as an RLE, and the writer then
// says what is wrong with the name.
static bool formatOfName(const std::string& name, Format& format)
{
    const std::size_t end = name.find_last_not_of('/');
    const std::string output = end == std::string::npos ? name : name.substr(0, end + 1);
    const std::string base = baseName(output);
    if (output == "-" || endsWith(output, ".rle")) {
        format = FORMAT_RLE;
    } else if (endsWith(output, ".cells")) {
        format = FORMAT_CELLS;
    } else if (base == "map.txt") {
        format = FORMAT_MAP;
    } else if (base == "niveau.txt") {
        format = FORMAT_NIVEAU;
    } else {
        return false;
    }
    return true;
}

// A whole decimal number from 0 to limit, in at most nine digits (leading
// zeros count).
static bool readNumber(const std::string& text, int limit, int& value)
{
    const auto ceiling = static_cast<unsigned long long>(limit) + 1;
    unsigned long long number = 0;
    if (text.size() > 9 || !readDecimal(text, ceiling, number) || number >= ceiling) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// --size, --at and --to with their values, in either "--to rle" or "--to=rle" form.
static bool readOption(const std::string& name, const std::string& value, Options& options,
                       bool& toGiven, std::string& problem)
{
    if (name == "--to") {
        if (!formatNamed(value, options.to)) {
            problem = "--to takes rle, cells, map or niveau, not \"" + value + "\"";
            return false;
        }
        toGiven = true;
    } else if (name == "--size") {
        if (!readNumber(value, maximumSide, options.placement.side) || options.placement.side < 1) {
            problem = "--size takes a side from 1 to " + std::to_string(maximumSide) + ", not \"" +
                      value + "\"";
            return false;
        }
    } else {
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos ||
            !readNumber(value.substr(0, comma), maximumSide - 1, options.placement.row) ||
            !readNumber(value.substr(comma + 1), maximumSide - 1, options.placement.column)) {
            problem = "--at takes ROW,COL, two numbers from 0 to " +
                      std::to_string(maximumSide - 1) + ", not \"" + value + "\"";
            return false;
        }
        options.placement.placed = true;
    }
    return true;
}

// A stream's name, a pipe, a FIFO or a device: where a name tells no format,
// such an OUTPUT takes RLE, as standard output does.
static bool takesAStream(const std::string& output)
{
    struct stat st;
    return standardStreamNamed(output.c_str()) >= 0 ||
           (stat(output.c_str(), &st) == 0 &&
            (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)));
}

// The checks that need the whole command line.
static bool checkCombination(Options& options, bool toGiven, std::string& problem)
{
    if (!toGiven && !formatOfName(options.output, options.to)) {
        if (!takesAStream(options.output)) {
            problem =
                "cannot tell the output format from the name \"" + options.output + "\": give --to";
            return false;
        }
        options.to = FORMAT_RLE;
    }
    const bool square = options.to == FORMAT_MAP || options.to == FORMAT_NIVEAU;
    if (!square && (options.placement.side != 0 || options.placement.placed)) {
        problem = "--size and --at place a pattern on a map or a level; rle and cells are "
                  "cropped to the live cells";
        return false;
    }
    if (options.to == FORMAT_NIVEAU && options.placement.side == 1) {
        problem = "a level's side is at least " + std::to_string(smallestLevelSide);
        return false;
    }
    return true;
}

bool parseArguments(int argc, const char* const* argv, Options& options, std::string& problem)
{
    options = Options{false, false, FORMAT_RLE, Placement{0, false, 0, 0}, "", "-"};
    bool toGiven = false;
    bool optionsEnded = false;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
            return true;
        }
        if (!optionsEnded && argument == "--version") {
            options.version = true;
            return true;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            if (name != "--to" && name != "--size" && name != "--at") {
                problem = "unknown option " + name;
                return false;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                problem = name + " needs a value";
                return false;
            }
            if (!readOption(name, value, options, toGiven, problem)) {
                return false;
            }
            continue;
        }
        ++files;
        if (files == 1) {
            options.input = argument;
        } else if (files == 2) {
            options.output = argument;
        } else {
            problem = "one INPUT and at most one OUTPUT, not " + argument + " too";
            return false;
        }
    }
    if (files == 0) {
        problem = "no INPUT given";
        return false;
    }
    return checkCombination(options, toGiven, problem);
}

// The name line of a plaintext: the input's file name without its folder and
// extension. It goes into a file, not to a terminal: a control byte or DEL
// becomes '?' so that the name stays on its one line, and bytes from 0x80 on
// are kept so that a UTF-8 name reads as it was.
static std::string patternName(const std::string& input)
{
    std::string name = input == "-" ? std::string("stdin") : baseName(input);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return name;
}

// Only a level output keeps a level's values other than 0 and 1.
static bool keepsOtherValues(const Options& options)
{
    return options.to == FORMAT_NIVEAU;
}

// Where pattern goes on a map or a level: its board for --size and --at,
// keeping the whole frame, as a file keeps its dead edge too; placeOnSquare
// then checks that it fits and lays it there.
static Placement placementFor(const Pattern& pattern, const Options& options)
{
    const Bounds frame{0, 0, pattern.height, pattern.width};
    return boardFor(pattern, options.placement, frame, maximumSide);
}

// The text of pattern in the output format of options, placed or cropped;
// side is the square's for a map or a level, 0 for the others.
static bool convertPattern(const Pattern& pattern, const Options& options, std::string& text,
                           int& side, Failure& failure)
{
    side = 0;
    if (options.to == FORMAT_RLE) {
        text = writeRle(pattern);
        return true;
    }
    if (options.to == FORMAT_CELLS) {
        text = writeCells(pattern, patternName(options.input));
        return true;
    }
    Square square{0, 0, 0};
    const int minimum = options.to == FORMAT_NIVEAU ? smallestLevelSide : 1;
    if (!placeOnSquare(pattern, placementFor(pattern, options), minimum, square, failure.message)) {
        failure.line = 0;
        failure.column = 0;
        return false;
    }
    if (options.to == FORMAT_NIVEAU && square.side < smallestLevelSide) {
        failure = Failure{0, 0,
                          "the world's side " + std::to_string(square.side) +
                              " is too small for a level: its side is at least " +
                              std::to_string(smallestLevelSide)};
        return false;
    }
    side = square.side;
    text = options.to == FORMAT_MAP ? formatMapFile(pattern, square)
                                    : formatLevelFile(pattern, square);
    return true;
}

bool convertSource(Source& source, const Options& options, std::string& text, int& side,
                   Failure& failure)
{
    Pattern pattern;
    return readPattern(source, keepsOtherValues(options), pattern, failure, CELLS_ANY_FORM) &&
           convertPattern(pattern, options, text, side, failure);
}

// One line on err: "life_convert: " and the problem, printable.
static void reportProblem(std::FILE* err, const std::string& problem)
{
    std::fprintf(err, "life_convert: %s\n", printableText(problem).c_str());
}

// Reads the input named in options into text; false after the error line.
// side is the square's, as convertPattern gives it.
static bool convertInput(const Options& options, std::string& text, int& side, std::FILE* err)
{
    Failure failure{0, 0, ""};
    const auto convert = [&](Source& source) {
        return convertSource(source, options, text, side, failure);
    };
    if (readFileAsSource(options.input, convert, failure)) {
        return true;
    }
    reportProblem(err, refusalPlace(options.input, failure));
    return false;
}

// Writes text to standard output for "-", else to the OUTPUT file with the
// careful writer; false after the error line.
static bool writeOutput(const std::string& output, const std::string& text, std::FILE* out,
                        std::FILE* err)
{
    if (output == "-") {
        std::string problem;
        if (!writeStandardOutput(text, out, problem)) {
            reportProblem(err, problem);
            return false;
        }
        return true;
    }
    const WriteOutcome outcome = writeFileSafely(output.c_str(), text, DEVICES_DIRECT);
    if (outcome.failed != WRITE_DONE) {
        reportProblem(err, output + ": " + describeWriteFailure(outcome));
        return false;
    }
    // The file is whole under its name; only the name may not survive a power cut.
    if (outcome.folderError != 0) {
        reportProblem(err, output + ": written, but cannot flush its folder: " +
                               std::strerror(outcome.folderError));
    }
    return true;
}

int runConvert(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    Options options;
    std::string problem;
    if (!parseArguments(argc, argv, options, problem)) {
        reportProblem(err, problem);
        std::fprintf(err, "%s\n", usageLine);
        return 2;
    }
    if (options.help) {
        return writeAnswer(std::string(usageLine) + "\n" + helpText, out, err, "life_convert");
    }
    if (options.version) {
        return writeAnswer(versionLines("life_convert"), out, err, "life_convert");
    }
    std::string text;
    int side = 0;
    if (!convertInput(options, text, side, err)) {
        return 1;
    }
    if (!writeOutput(options.output, text, out, err)) {
        return 1;
    }
    // bounded_life opens a world of 20 unless told otherwise: say how to open any other level.
    if (options.to == FORMAT_NIVEAU && side != defaultSide) {
        const std::string name = options.output == "-" ? "standard output" : options.output;
        reportProblem(err, name + ": a " + std::to_string(side) + " by " + std::to_string(side) +
                               " level; open it with: bounded_life " + std::to_string(side));
    }
    return 0;
}
