// keys: the words of every key the pictures tell, and the prompt's lines of them.
#include "keys.h"

const KeyWords gameKeys[4] = {
    {"click", "cell"}, {"Right", "step"}, {"s", "save to map.txt"}, {"x", "quit"}};
const KeyWords menuKeys[2] = {{"Up", "cells per side"}, {"Down", "cells per side"}};

// x quits the menu too, so it stays on the menu's line, where it is read first.
const KeyWords* const promptLines[promptLineCount][promptLineKeys] = {
    {&menuKeys[0], &menuKeys[1], &gameKeys[3]}, {&gameKeys[0], &gameKeys[1], &gameKeys[2]}};
