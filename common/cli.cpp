// cli.cpp: the version lines and the checked write to standard output.
#include "cli.h"

#include <cerrno>
#include <cstring>

// bounded_life/main.cpp has its twin, lignesVersion.
std::string versionLines(const std::string& program)
{
    return program + " " + LIFE_VERSION +
           "\n"
           "Copyright (C) " LIFE_COPYRIGHT "\n"
           "License: MIT (Expat) <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

bool writeStandardOutput(const std::string& text, std::FILE* out, std::string& problem)
{
    // errno is cleared first so that a failure the system gives no reason for
    // is not blamed on an older one.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The flush is what reaches a full disk or a closed descriptor for text
    // that fits in the buffer; the error flag keeps a failure of an earlier
    // write to the same stream.
    if (written && std::fflush(out) == 0 && std::ferror(out) == 0) {
        return true;
    }
    problem = "standard output: cannot write";
    if (errno != 0) {
        problem += std::string(": ") + std::strerror(errno);
    }
    return false;
}

// bounded_life/main.cpp has its twin, ecrireReponse.
int writeAnswer(const std::string& text, std::FILE* out, std::FILE* err, const char* program)
{
    std::string problem;
    if (writeStandardOutput(text, out, problem)) {
        return 0;
    }
    std::fprintf(err, "%s: %s\n", program, problem.c_str());
    return 1;
}
