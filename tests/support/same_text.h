// same_text: sameText, the comparison of two long texts (a written file, a
// level's echo, a redraw's report lines) that says where they part, for the
// tests of the pattern files and of bounded_life's loader and window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

// Success when got is expected; otherwise the lengths, the place of the first
// difference (byte, line and column) and both texts around it, so that two
// megabyte texts that differ do not say only that they differ.
inline ::testing::AssertionResult sameText(const std::string& got, const std::string& expected)
{
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    const std::size_t aroundBytes = 30; // shown on each side of the difference
    const auto first = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const std::size_t at = static_cast<std::size_t>(first.first - got.begin());
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(got.begin(), first.first, '\n'));
    const std::size_t lineEnd = at == 0 ? std::string::npos : got.rfind('\n', at - 1);
    const std::size_t column = lineEnd == std::string::npos ? at + 1 : at - lineEnd;
    const std::size_t from = at > aroundBytes ? at - aroundBytes : 0;
    return ::testing::AssertionFailure()
           << got.size() << " bytes, " << expected.size() << " expected; first difference at byte "
           << at << " (line " << line << ", column " << column << "):\n  got      "
           << ::testing::PrintToString(got.substr(from, 2 * aroundBytes)) << "\n  expected "
           << ::testing::PrintToString(expected.substr(from, 2 * aroundBytes));
}
