// decimal: whole decimal numbers as the command lines and the pattern files
// write them, digits alone (no sign, no blanks), counted up to a ceiling so
// that no run of digits, however long, overflows.
#pragma once

#include <string>

// value followed by one more digit ('0' to '9'): value * 10 + the digit, or
// ceiling where that would pass it. value is at most ceiling. For a reader
// that takes a number one byte at a time.
unsigned long long appendDigit(unsigned long long value, char digit, unsigned long long ceiling);

// Whether text is one or more digits and nothing else; value then gets their
// number, held at ceiling ("007" is 7; "", "+7", "-7", " 7" and "7 " are not
// numbers). A caller that sets a ceiling above its largest value tells a
// number too large by its value.
bool readDecimal(const std::string& text, unsigned long long ceiling, unsigned long long& value);
