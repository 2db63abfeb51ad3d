// main.cpp: entry point of life_convert, the pattern converter between RLE,
// plaintext, torus_life's map and bounded_life's level.
#include "convert.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Past a file size limit a write then fails with EFBIG, which is reported
    // like any other write error and leaves no file behind, instead of the
    // signal ending the process part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    return runConvert(argc, argv, stdout, stderr);
}
