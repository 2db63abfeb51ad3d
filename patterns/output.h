// output.h: where a writer's text goes. A file is written whole beside
// itself under a temporary name and renamed over the target, so the target is
// either untouched or complete.
#pragma once

#include <cstdio>
#include <string>

// Writes text to path through a temporary file in the same folder, then
// renames it. On any failure the temporary file is removed, the target is as
// it was, and problem says what failed.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& problem);

// Writes text to stream and flushes it; false with problem on a write error.
bool writeStream(std::FILE* stream, const std::string& text, std::string& problem);
