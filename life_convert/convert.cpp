// convert.cpp: the command line, the choice of formats and the run of one
// conversion.
#include "convert.h"

#include "cells.h"
#include "mapfile.h"
#include "niveau.h"
#include "rle.h"
#include "safewrite.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

const char usageLine[] =
    "usage: life_convert [--to rle|cells|map|niveau] [--size N] [--at ROW,COL] INPUT [OUTPUT]";

const char helpText[] =
    "Converts a Game of Life pattern between RLE, plaintext (.cells), torus_life's map.txt\n"
    "and bounded_life's niveau.txt. The input's format is read from its content.\n"
    "\n"
    "  INPUT           the pattern to read; - reads standard input\n"
    "  OUTPUT          where to write it; - or none writes standard output\n"
    "  --to FORMAT     rle, cells, map or niveau; by default told by OUTPUT's name\n"
    "                  (.rle, .cells, map.txt, niveau.txt), rle on standard output\n"
    "  --size N        the side of a map or level, 1 to 4096 (2 at least for a\n"
    "                  level); by default the smallest that holds the pattern\n"
    "  --at ROW,COL    where the pattern's top-left cell goes on a map or level,\n"
    "                  counted from 0; by default the pattern is centred\n"
    "  -h, --help      print this help\n"
    "  --version       print the version\n"
    "\n"
    "rle and cells are cropped to the live cells. Exit status: 0 when written, 1 when\n"
    "the input is refused or a file cannot be read or written, 2 for a bad command line.\n";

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

// The output format its name tells, when no --to is given.
static bool formatOfName(const std::string& output, Format& format)
{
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

// A whole decimal number from 0 to limit.
static bool readNumber(const std::string& text, int limit, int& value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value <= limit;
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

// The checks that need the whole command line.
static bool checkCombination(Options& options, bool toGiven, std::string& problem)
{
    if (!toGiven && !formatOfName(options.output, options.to)) {
        problem =
            "cannot tell the output format from the name \"" + options.output + "\": give --to";
        return false;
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
// extension, printable bytes only.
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

// The text of pattern in the output format of options, placed or cropped.
static bool convertPattern(const Pattern& pattern, const Options& options, std::string& text,
                           Failure& failure)
{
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
    if (!placeOnSquare(pattern, options.placement, minimum, square, failure.message)) {
        failure.line = 0;
        failure.column = 0;
        return false;
    }
    text = options.to == FORMAT_MAP ? writeMap(pattern, square) : writeNiveau(pattern, square);
    return true;
}

bool convertSource(Source& source, const Options& options, std::string& text, Failure& failure)
{
    Pattern pattern;
    return readPattern(source, keepsOtherValues(options), pattern, failure) &&
           convertPattern(pattern, options, text, failure);
}

// A message with every byte outside printable ASCII as '?', so a name or a
// value from the command line or a file cannot move the cursor, recolour the
// terminal or split the line.
static std::string printable(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) {
            c = '?';
        }
    }
    return text;
}

// One line on err: "life_convert: " and the problem, printable.
static void reportProblem(std::FILE* err, const std::string& problem)
{
    std::fprintf(err, "life_convert: %s\n", printable(problem).c_str());
}

// Reads the input named in options into text; false after the error line.
static bool convertInput(const Options& options, std::string& text, std::FILE* err)
{
    Pattern pattern;
    Failure failure{0, 0, ""};
    if (readPatternFile(options.input, keepsOtherValues(options), pattern, failure) &&
        convertPattern(pattern, options, text, failure)) {
        return true;
    }
    std::string place = options.input;
    if (failure.line > 0) {
        place += ":" + std::to_string(failure.line) + ":" + std::to_string(failure.column);
    }
    reportProblem(err, place + ": " + failure.message);
    return false;
}

// What went wrong at each step of writing an OUTPUT file, as life_convert
// says it; the steps of one kind (writing, flushing, closing) read alike.
static std::string outputProblem(const WriteOutcome& outcome)
{
    if (outcome.failed == WRITE_NOT_REGULAR) {
        return S_ISDIR(outcome.fileType) ? std::string("is a folder")
                                         : std::string("is ") + describeFileType(outcome.fileType);
    }
    static const struct {
        WriteStep step;
        const char* words;
    } steps[] = {
        {WRITE_FOLLOW_LINK, "cannot follow the link"},
        {WRITE_OPEN, "cannot open"},
        {WRITE_CREATE_TEMPORARY, "cannot create a file beside it"},
        {WRITE_SET_PERMISSIONS, "cannot set its permissions"},
        {WRITE_RESERVE, "cannot reserve space"},
        {WRITE_CUT, "cannot cut it to length"},
        {WRITE_REPLACE, "cannot replace it"},
    };
    const char* words = "cannot write";
    for (const auto& entry : steps) {
        if (entry.step == outcome.failed) {
            words = entry.words;
        }
    }
    return std::string(words) + ": " + std::strerror(outcome.error);
}

// Writes text to standard output for "-", else to the OUTPUT file with the
// careful writer; false after the error line.
static bool writeOutput(const std::string& output, const std::string& text, std::FILE* out,
                        std::FILE* err)
{
    if (output == "-") {
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            reportProblem(err,
                          std::string("standard output: cannot write: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    const WriteOutcome outcome = writeFileSafely(output.c_str(), text, DEVICES_DIRECT);
    if (outcome.failed != WRITE_DONE) {
        reportProblem(err, output + ": " + outputProblem(outcome));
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
        std::fprintf(out, "%s\n\n%s", usageLine, helpText);
        return 0;
    }
    if (options.version) {
        std::fprintf(out, "life_convert %s\n", LIFE_VERSION);
        return 0;
    }
    std::string text;
    if (!convertInput(options, text, err)) {
        return 1;
    }
    return writeOutput(options.output, text, out, err) ? 0 : 1;
}
