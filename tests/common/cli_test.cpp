// The lines of --version, and the answers on standard output where it cannot
// take them: a full disk (/dev/full), a closed descriptor, a stream an earlier
// write already failed on.
#include "cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A stream into memory; its text is there after each flush.
struct MemoryStream {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);

    std::string flushed()
    {
        std::fflush(file);
        return std::string(text, size);
    }
    ~MemoryStream()
    {
        std::fclose(file);
        std::free(text);
    }
};

// LICENSE's own copyright line, "Copyright (c) YEAR HOLDER".
std::string licenseCopyright()
{
    std::ifstream license(LIFE_SOURCE_DIR "/LICENSE");
    std::string line;
    while (std::getline(license, line)) {
        if (line.rfind("Copyright (c) ", 0) == 0) {
            return line;
        }
    }
    return "no copyright line in LICENSE";
}

TEST(VersionLines, NameAndVersionThenCopyrightLicenceAndWarranty)
{
    const std::string holder = licenseCopyright().substr(std::string("Copyright (c) ").size());
    EXPECT_EQ(versionLines("bounded_life"),
              "bounded_life " LIFE_VERSION "\n"
              "Copyright (C) " +
                  holder +
                  "\n"
                  "License: MIT (Expat) <https://opensource.org/license/mit>\n"
                  "This is free software: you are free to change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n");
}

// A stream that takes everything, and the text reaches it whole.
TEST(WriteStandardOutput, TextReachesAStreamThatTakesIt)
{
    MemoryStream out;
    std::string problem = "untouched";
    const std::string text(100000, 'x'); // past any buffer
    EXPECT_TRUE(writeStandardOutput(text, out.file, problem));
    EXPECT_EQ(problem, "untouched");
    EXPECT_EQ(std::string(out.text, out.size), text) << "whole before any other flush";
}

// Opens a stream that fails in its own way; null when the machine cannot make it.
using OpenSink = std::FILE* (*)();

std::FILE* fullDisk()
{
    return std::fopen("/dev/full", "w");
}

std::FILE* closedDescriptor()
{
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        close(fileno(file));
    }
    return file;
}

struct SinkCase {
    const char* name;
    OpenSink open;
    std::string text;
    const char* problem;
};

// A short answer fails at the flush, a long one at the write itself: both are said.
TEST(WriteStandardOutput, FailureSaysStandardOutputAndTheReason)
{
    const std::string shortText = "bounded_life 1.1.0\n";
    const std::string longText(100000, 'x');
    const SinkCase cases[] = {
        {"full disk, short text", fullDisk, shortText,
         "standard output: cannot write: No space left on device"},
        {"full disk, long text", fullDisk, longText,
         "standard output: cannot write: No space left on device"},
        {"closed descriptor, short text", closedDescriptor, shortText,
         "standard output: cannot write: Bad file descriptor"},
        {"closed descriptor, long text", closedDescriptor, longText,
         "standard output: cannot write: Bad file descriptor"},
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* out = c.open();
        ASSERT_NE(out, nullptr);
        std::string problem;
        EXPECT_FALSE(writeStandardOutput(c.text, out, problem));
        EXPECT_EQ(problem, c.problem);
        std::fclose(out);
    }
}

// A stream an earlier write failed on has lost bytes: an answer after it is no success,
// even an empty one that writes nothing itself.
TEST(WriteStandardOutput, EarlierFailureOnTheStreamCounts)
{
    std::FILE* out = fullDisk();
    ASSERT_NE(out, nullptr);
    std::fputs(std::string(100000, 'x').c_str(), out);
    std::string problem;
    EXPECT_FALSE(writeStandardOutput("", out, problem));
    EXPECT_EQ(problem.rfind("standard output: cannot write", 0), 0U) << problem;
    std::fclose(out);
}

TEST(WriteAnswer, StatusZeroOrOneWithTheProgramsLine)
{
    MemoryStream err;
    MemoryStream good;
    EXPECT_EQ(writeAnswer("text\n", good.file, err.file, "torus_life"), 0);
    EXPECT_EQ(good.flushed(), "text\n");
    EXPECT_EQ(err.flushed(), "");

    std::FILE* full = fullDisk();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(writeAnswer("text\n", full, err.file, "torus_life"), 1);
    EXPECT_EQ(err.flushed(),
              "torus_life: standard output: cannot write: No space left on device\n");
    std::fclose(full);
}

} // namespace
