// icon_header: writes a C++ header holding one program's icon as its window shows it, drawn by
// the same code as the installed icons, for a program to build in (bounded_life links SDL2
// alone and reads no image file). The build runs it: icon_header torus|bounded SIDE OUT.h.
// The header defines, for the one file of the program that includes it, windowIconSide and
// windowIconPixels: side * side pixels of bytes r, g, b, a, rows from the top.
#include "icons.h"
#include "paint.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// The pixels of s as lines of a C array, 16 bytes a line.
static std::string pixelLines(const SDL_Surface* s)
{
    std::string text;
    int count = 0;
    for (int y = 0; y < s->h; y++) {
        const unsigned char* row = static_cast<const unsigned char*>(s->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int i = 0; i < s->w * 4; i++) {
            text += count % 16 == 0 ? "\n    " : " ";
            text += std::to_string(row[i]) + ",";
            count++;
        }
    }
    return text;
}

int main(int argc, char** argv)
{
    const std::string program = argc == 4 ? argv[1] : "";
    const int side = argc == 4 ? std::atoi(argv[2]) : 0;
    if ((program != "torus" && program != "bounded") || side < 1 || side > 256) {
        std::fprintf(stderr, "usage: icon_header torus|bounded SIDE OUT.h (SIDE 1 to 256)\n");
        return 2;
    }
    SDL_Surface* icon = program == "torus" ? drawTorusIcon(side) : drawBoundedIcon(side);
    const std::string text =
        "// Made by tools/resgen's icon_header: " + program + "_life's window icon,\n// " +
        std::to_string(side) + " by " + std::to_string(side) +
        " pixels of bytes r, g, b, a, rows from the top.\n"
        "#pragma once\n\n"
        "static const int windowIconSide = " +
        std::to_string(side) + ";\n\nstatic const unsigned char windowIconPixels[] = {" +
        pixelLines(icon) + "\n};\n";
    SDL_FreeSurface(icon);
    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        fail(std::string("cannot open ") + argv[3]);
    }
    const bool written = std::fputs(text.c_str(), out) >= 0;
    if (std::fclose(out) != 0 || !written) {
        fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
