// cli: what torus_life and life_convert say alike on their command lines: the lines of
// --version, and the write of an answer (the help, the version) to standard
// output, where a full disk, a closed stream or a broken device is a failure
// that is reported, as GNU programs report it when they exit.
#pragma once

#include <cstdio>
#include <string>

// The answer to --version: "PROGRAM VERSION" on the first line, then the
// copyright line taken from LICENSE, the licence and the no-warranty lines.
std::string versionLines(const std::string& program);

// Writes text whole to out and flushes it. False when a byte did not go
// through, with problem set to "standard output: cannot write: REASON" (the
// system's reason, left out when it gave none).
bool writeStandardOutput(const std::string& text, std::FILE* out, std::string& problem);

// A program's answer on standard output: 0 once text is written, else 1 after
// "PROGRAM: standard output: cannot write: REASON" on err.
int writeAnswer(const std::string& text, std::FILE* out, std::FILE* err, const char* program);
