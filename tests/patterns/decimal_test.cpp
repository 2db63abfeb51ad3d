// decimal_test: whole decimal numbers, digits alone, held at a ceiling.
#include "decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two tables pin down how digits become a bounded unsigned number: readDecimal on whole texts,
// appendDigit on the single step of adding one digit. A number that would pass the ceiling comes
// out as the ceiling and still counts as read, so too large is kept apart from malformed. The
// empty text, signs, spaces and other characters are refused.
TEST(ReadDecimal, TakesDigitsAloneAndHoldsAtTheCeiling)
{
    // All bits set, 18446744073709551615 for 64 bits: the rows one above it and ten times it must
    // stay there, not wrap round to a small value.
    const unsigned long long most = ~0ULL;
    const struct {
        const char* text;
        unsigned long long ceiling;
        bool read;
        unsigned long long value;
    } cases[] = {
        {"0", 100, true, 0},
        {"7", 100, true, 7},
        {"007", 100, true, 7},
        {"100", 100, true, 100},
        {"101", 100, true, 100},
        {"99999999999999999999999999", 100, true, 100},
        {"5", 0, true, 0},
        {"9", 8, true, 8},
        {"18446744073709551615", most, true, most},
        {"18446744073709551616", most, true, most},
        {"184467440737095516150", most, true, most},
        {"2147483647", 2147483647, true, 2147483647},
        {"2147483648", 2147483647, true, 2147483647},
        {"", 100, false, 0},
        {"+7", 100, false, 0},
        {"-7", 100, false, 0},
        {" 7", 100, false, 0},
        {"7 ", 100, false, 0},
        {"7\n", 100, false, 0},
        {"1,2", 100, false, 0},
        {"0x10", 100, false, 0},
        {"1e3", 100, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" held at " + std::to_string(c.ceiling));
        // A start value that no row expects, so a refusal that wrote even 0 would show.
        unsigned long long value = 12345;
        EXPECT_EQ(readDecimal(c.text, c.ceiling, value), c.read);
        EXPECT_EQ(value, c.read ? c.value : 12345) << "a refused text leaves value as it was";
    }
}

TEST(AppendDigit, GrowsTenfoldUpToTheCeiling)
{
    // 1844674407370955161 tenfold is 18446744073709551610: adding 4 gives one less than the
    // maximum, 5 meets it exactly and 6 would overflow.
    const struct {
        unsigned long long value;
        char digit;
        unsigned long long ceiling;
        unsigned long long after;
    } cases[] = {
        {0, '0', 10, 0},
        {0, '9', 10, 9},
        {1, '0', 10, 10},
        {1, '1', 10, 10},
        {10, '0', 10, 10},
        {0, '5', 3, 3},
        {1844674407370955161ULL, '5', ~0ULL, ~0ULL},
        {1844674407370955161ULL, '6', ~0ULL, ~0ULL},
        {1844674407370955161ULL, '4', ~0ULL, ~0ULL - 1},
        {~0ULL, '0', ~0ULL, ~0ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " then " + c.digit + ", held at " +
                     std::to_string(c.ceiling));
        EXPECT_EQ(appendDigit(c.value, c.digit, c.ceiling), c.after);
    }
}

} // namespace
