// keys: the words the pictures tell the keys by, "key: words", so that the game's legend (on
// the background) and the menu's prompt (on the play button) name each key alike, and which
// keys each line of the prompt tells, so a test can see that none is left out. No SDL here.
#pragma once

// A key and what it does, told "key: words". Keys told one after the other with the same
// words share them: "Up / Down: cells per side".
struct KeyWords {
    const char* key;
    const char* words;
};

// The game's keys in the legend's order: click, Right, s, x.
extern const KeyWords gameKeys[4];
// The menu's own: Up and Down, which change the cells per side.
extern const KeyWords menuKeys[2];

// The prompt's lines under its pill, top line first, each the keys it tells from left to
// right (a shorter line ends at a null): the menu's keys and x, then the rest of the game's.
const int promptLineCount = 2;
const int promptLineKeys = 3;
extern const KeyWords* const promptLines[promptLineCount][promptLineKeys];
