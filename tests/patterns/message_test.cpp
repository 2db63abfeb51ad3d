// message_test.cpp: names and tokens as a terminal is shown them, and the
// place of a refused pattern.
#include "message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two tables check the text a user is shown: printableText puts one '?' for each byte outside
// printable ASCII, and refusalPlace joins a file name, a place and a message with colons. The name
// in a refusal gets the same replacement, so control bytes in it do not reach the terminal.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(PrintableText, OnlyPrintableAsciiReachesTheTerminal)
{
    // Replacement goes byte by byte, so the length stays the same: a two-byte UTF-8 letter becomes
    // two marks.
    const PrintableCase cases[] = {
        {"printable ASCII kept, space and tilde included", " a~Z0-", " a~Z0-"},
        {"an escape sequence cannot recolour", "\x1b[31mred", "?[31mred"},
        {"a line feed or a carriage return cannot split the line", "a\nb\rc", "a?b?c"},
        {"a nul byte inside the text", std::string("a\0b", 3), "a?b"},
        {"DEL", "a\x7f", "a?"},
        {"each byte of UTF-8 on its own", "\xc3\xa9t\xc3\xa9", "??t??"},
        {"a byte from 0x80 up", "\x80\xff", "??"},
        {"empty", "", ""},
    };
    for (const PrintableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printableText(c.text), c.shown);
    }
}

struct PlaceCase {
    const char* name;
    std::string file;
    // Line and column count from 1; 0 and 0 mean no place, and both numbers are then left out.
    Failure failure;
    std::string shown;
};

TEST(RefusalPlace, NameLineColumnAndMessage)
{
    const PlaceCase cases[] = {
        {"a place in the file", "g.rle", {3, 14, "bad run"}, "g.rle:3:14: bad run"},
        {"no place: the file as a whole",
         "g.rle",
         {0, 0, "cannot open: No such file"},
         "g.rle: cannot open: No such file"},
        {"the name made printable, the message kept",
         "a\nb\x1b.rle",
         {1, 1, "x"},
         "a?b?.rle:1:1: x"},
        {"standard input", "-", {2, 1, "y"}, "-:2:1: y"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalPlace(c.file, c.failure), c.shown);
    }
}

} // namespace
