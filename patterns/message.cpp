// message.cpp: names and tokens quoted for a terminal, and a refusal's place.
#include "message.h"

// bounded_life/niveau.cpp has its twin, octetCite.
char printableByte(int byte)
{
    return byte < 0x20 || byte > 0x7e ? '?' : static_cast<char>(byte);
}

// bounded_life/niveau.cpp has its twin, texteCite.
std::string printableText(const std::string& text)
{
    std::string printable = text;
    for (char& c : printable) {
        c = printableByte(static_cast<unsigned char>(c));
    }
    return printable;
}

std::string refusalPlace(const std::string& name, const Failure& failure)
{
    std::string place = printableText(name) + ":";
    if (failure.line > 0) {
        place += std::to_string(failure.line) + ":" + std::to_string(failure.column) + ":";
    }
    return place + " " + failure.message;
}
