// lettering: the keys as the pictures letter them, each key's name in the glider's green and
// its words in the title's blue, in the words of keys.h: the menu prompt's lines and the game
// legend's.
#include "lettering.h"

#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// The pictures' colours for lettering: keys in the glider's green, words in the title's blue.
static const SDL_Color keyColour{28, 128, 68, 255};
static const SDL_Color wordColour{24, 40, 66, 255};

// Paints text with its line's top at (x, top) when draw is set; returns its advance either
// way, so a line can be measured before it is drawn.
static int drawWords(SDL_Surface* s, TTF_Font* font, const char* text, int x, int top, SDL_Color c,
                     bool draw)
{
    int w = 0, h = 0;
    Mask m = lineMask(font, text, w, h);
    if (draw) {
        paintMaskAt(s, m, w, x, top, c);
    }
    return w;
}

// An arrow key's glyph (the font has none): an arrow as tall as a capital letter, standing on
// the line's baseline, pointing along (dx, dy). Returns its advance, a little space included.
static int drawArrowGlyph(SDL_Surface* s, TTF_Font* font, int x, int top, int dx, int dy,
                          SDL_Color c, bool draw)
{
    const int em = TTF_FontHeight(font) * 100 / 117; // Roboto's line is 1.17 em high
    const float len = em * 0.72f;                    // about a capital's height
    const int box = static_cast<int>(len) + 2;
    if (draw) {
        const float baseline = static_cast<float>(top + TTF_FontAscent(font));
        Mask m = arrowMask(box, box, box / 2.0f, box / 2.0f, len, dx, dy);
        paintMaskAt(s, m, box, x, static_cast<int>(std::lround(baseline - len / 2.0f - box / 2.0f)),
                    c);
    }
    return box + em / 8;
}

// A key's name in green, after its arrow for an arrow key (as the keyboard shows it); returns
// its advance.
static int drawKeyName(SDL_Surface* s, TTF_Font* font, const char* key, int x, int top, bool draw)
{
    struct Arrow {
        const char* key;
        int dx, dy;
    };
    static const Arrow arrows[] = {{"Up", 0, -1}, {"Down", 0, 1}, {"Right", 1, 0}};
    int at = x;
    for (const Arrow& arrow : arrows) {
        if (std::strcmp(key, arrow.key) == 0) {
            at += drawArrowGlyph(s, font, at, top, arrow.dx, arrow.dy, keyColour, draw);
        }
    }
    return at - x + drawWords(s, font, key, at, top, keyColour, draw);
}

int drawPromptLine(SDL_Surface* s, TTF_Font* font, const KeyWords* const* keys, int x, int top,
                   bool draw)
{
    int at = x;
    for (int i = 0; i < promptLineKeys && keys[i] != nullptr; i++) {
        at += drawKeyName(s, font, keys[i]->key, at, top, draw);
        const KeyWords* next = i + 1 < promptLineKeys ? keys[i + 1] : nullptr;
        if (next != nullptr && std::strcmp(next->words, keys[i]->words) == 0) {
            at += drawWords(s, font, " / ", at, top, wordColour, draw);
            continue;
        }
        const std::string words = std::string(": ") + keys[i]->words;
        at += drawWords(s, font, words.c_str(), at, top, wordColour, draw);
        if (next != nullptr) {
            at += drawWords(s, font, "  \u00b7  ", at, top, wordColour, draw);
        }
    }
    return at - x;
}

// "key: words" with the key in green; returns its width, and the width of "key: " in indent.
static int drawKeyLine(SDL_Surface* s, TTF_Font* font, const char* key, const char* words, int x,
                       int top, bool draw, int* indent)
{
    const int keyWidth = drawWords(s, font, key, x, top, keyColour, draw);
    *indent = keyWidth + drawWords(s, font, ": ", x, top, wordColour, false);
    return keyWidth + drawWords(s, font, words, x + keyWidth, top, wordColour, draw);
}

int drawGameKeys(SDL_Surface* s, TTF_Font* font, int x, int top, int pitch, int room, bool draw,
                 int* lines)
{
    int widest = 0;
    *lines = 0;
    for (const KeyWords& key : gameKeys) {
        std::string words = std::string(": ") + key.words;
        std::string rest;
        int indent = 0;
        // Words of one word are never broken: the only space then is the one after ':'.
        const size_t lastSpace = words.rfind(' ');
        if (drawKeyLine(s, font, key.key, words.c_str(), x, top, false, &indent) > room &&
            lastSpace > 1) {
            rest = words.substr(lastSpace + 1);
            words.resize(lastSpace);
        }
        const int lineTop = top + *lines * pitch;
        widest = std::max(widest,
                          drawKeyLine(s, font, key.key, words.c_str(), x, lineTop, draw, &indent));
        ++*lines;
        if (!rest.empty()) {
            widest = std::max(widest, indent + drawWords(s, font, rest.c_str(), x + indent,
                                                         lineTop + pitch, wordColour, draw));
            ++*lines;
        }
    }
    return widest;
}
