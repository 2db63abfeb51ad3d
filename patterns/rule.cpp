// rule.cpp: the rule spellings of Life and the world suffixes.
#include "rule.h"

#include "message.h"

#include <cctype>

// Longest piece of a rule quoted in a message.
static const std::size_t longestQuote = 24;

// Longest rule kept to be understood: the longest Life spelling with the
// largest suffix is far shorter.
static const std::size_t longestRule = 64;

// The digits of a rule part into a set of neighbour counts, as bits.
static bool ruleDigits(const std::string& text, std::size_t from, std::size_t to, int& set)
{
    // An empty range leaves the set at 0 and still succeeds, so "B/S" gets through here and fails
    // only when ruleIsLife compares the sets.
    set = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '8') {
            return false;
        }
        // Each digit sets its own bit, so order and repeats don't matter: "23", "32" and "233" all
        // give 4 | 8 = 12.
        set |= 1 << (text[i] - '0');
    }
    return true;
}

static std::string lowerCase(std::string text)
{
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool ruleIsLife(const std::string& rule)
{
    if (lowerCase(rule) == "life") {
        return true;
    }
    const std::size_t slash = rule.find('/');
    // Exactly one slash is required, so "B3/S23/" is refused.
    if (slash == std::string::npos || rule.find('/', slash + 1) != std::string::npos) {
        return false;
    }
    const std::string first = lowerCase(rule.substr(0, slash));
    const std::string second = lowerCase(rule.substr(slash + 1));
    const int birth = 1 << 3;
    const int survival = (1 << 2) | (1 << 3);
    int a = 0;
    int b = 0;
    // An empty part yields '\0', which matches neither letter. "/" therefore falls through to the
    // digits-only form, where its empty sets fail the comparison.
    const auto letter = [](const std::string& part) { return part.empty() ? '\0' : part[0]; };
    // Both letters must be there. "B3/23" matches neither lettered form and is refused below,
    // since 'b' is not a digit.
    if (letter(first) == 'b' && letter(second) == 's') {
        return ruleDigits(first, 1, first.size(), a) && ruleDigits(second, 1, second.size(), b) &&
               a == birth && b == survival;
    }
    if (letter(first) == 's' && letter(second) == 'b') {
        return ruleDigits(first, 1, first.size(), a) && ruleDigits(second, 1, second.size(), b) &&
               a == survival && b == birth;
    }
    // The older form: survival counts, then birth counts.
    return ruleDigits(first, 0, first.size(), a) && ruleDigits(second, 0, second.size(), b) &&
           a == survival && b == birth;
}

// A whole decimal number in text[from, to), at most 9 digits.
static bool sideNumber(const std::string& text, std::size_t from, std::size_t to, long& value)
{
    // Nine digits keep the value at or below 999999999, which fits even a 32-bit long.
    if (from == to || to - from > 9) {
        return false;
    }
    value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The world of a suffix (the text after ':'); problem says why it is refused.
static bool suffixWorld(const std::string& suffix, World& world, std::string& problem)
{
    const std::string quoted = "\":" + suffix + "\"";
    const char kind = static_cast<char>(
        std::toupper(static_cast<unsigned char>(suffix.empty() ? '\0' : suffix[0])));
    const std::size_t comma = suffix.find(',');
    long width = 0;
    long height = 0;
    // The order of these tests matters: a known kind puts the comma at index 1 or later, and a
    // comma must exist before its position bounds a number. In "T20,20" the comma is at 3, so the
    // sides are [1, 3) and [4, 6). A second comma fails as a non-digit.
    if ((kind != 'T' && kind != 'P') || comma == std::string::npos ||
        !sideNumber(suffix, 1, comma, width) ||
        !sideNumber(suffix, comma + 1, suffix.size(), height) || width == 0 || height == 0) {
        problem = "the world " + quoted +
                  " is not a torus (:TN,N) or a bounded plane (:PN,N) of some side N";
        return false;
    }
    if (width != height) {
        problem = "the world " + quoted + " is " + std::to_string(width) + " by " +
                  std::to_string(height) + " cells: only square worlds are read";
        return false;
    }
    // The sides are equal by now, so testing one is enough, and it happens before the narrowing to
    // int.
    if (width > maximumSide) {
        problem =
            "the world " + quoted + " is over " + std::to_string(maximumSide) + " cells on a side";
        return false;
    }
    world = World{kind == 'T' ? WORLD_TORUS : WORLD_BOUNDED, static_cast<int>(width), 0, 0};
    return true;
}

bool readRule(Source& source, World& world, Failure& failure)
{
    // Set before anything can fail, so a refused rule leaves WORLD_NONE behind.
    world = World{WORLD_NONE, 0, 0, 0};
    skipBlanks(source);
    // Taken after the blanks and before the rule is consumed, so both refusals below point at its
    // first byte.
    const long line = source.line;
    const long column = source.column;
    std::string rule;
    bool cut = false;
    for (int byte = peekByte(source); byte != -1 && byte != '\n' && byte != '\r';
         byte = peekByte(source)) {
        if (rule.size() < longestRule) {
            rule += printableByte(byte);
        } else {
            // The excess is dropped but still consumed, so reading stops at the line's end
            // whatever its length.
            cut = true;
        }
        skipByte(source);
    }
    while (!rule.empty() && isBlank(rule.back())) {
        rule.pop_back();
    }
    const std::size_t colon = rule.find(':');
    // Without a colon, substr takes the whole rule. Blanks before a colon are not trimmed, so
    // "B3/S23 :T20,20" is refused. A cut rule is refused even if the kept part reads as Life.
    if (cut || !ruleIsLife(rule.substr(0, colon))) {
        const std::string quote =
            rule.size() > longestQuote || cut ? rule.substr(0, longestQuote) + "..." : rule;
        return refuseAt(line, column, failure,
                        "the rule \"" + quote + "\" is not Conway's Life (B3/S23)");
    }
    std::string problem;
    if (colon != std::string::npos && !suffixWorld(rule.substr(colon + 1), world, problem)) {
        return refuseAt(line, column, failure, problem);
    }
    return true;
}

std::string worldSuffix(const World& world)
{
    if (world.kind == WORLD_NONE) {
        return "";
    }
    const std::string side = std::to_string(world.side);
    // A torus of side 20 gives ":T20,20", which suffixWorld reads back once the colon is removed.
    // The world's top and left are not part of the suffix.
    return (world.kind == WORLD_TORUS ? ":T" : ":P") + side + "," + side;
}
