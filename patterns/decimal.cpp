// decimal: whole decimal numbers held at a ceiling.
#include "decimal.h"

unsigned long long appendDigit(unsigned long long value, char digit, unsigned long long ceiling)
{
    const auto added = static_cast<unsigned long long>(digit - '0');
    // Tested before multiplying, so that value * 10 + added never wraps.
    if (added > ceiling || value > (ceiling - added) / 10) {
        return ceiling;
    }
    return value * 10 + added;
}

bool readDecimal(const std::string& text, unsigned long long ceiling, unsigned long long& value)
{
    if (text.empty()) {
        return false;
    }
    unsigned long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = appendDigit(number, c, ceiling);
    }
    value = number;
    return true;
}
