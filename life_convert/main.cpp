// main.cpp: entry point of life_convert, the pattern converter between RLE,
// plaintext, torus_life's map and bounded_life's level.
#include "convert.h"

#include <cstdio>

int main(int argc, char** argv)
{
    return runConvert(argc, argv, stdout, stderr);
}
