// output.cpp: the atomic file write and the write to standard output.
#include "output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The mode a new file gets from open(..., 0666): mkstemp makes 0600.
static mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static bool writeAll(int fd, const std::string& text)
{
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes text to a target that is not a regular file (a terminal, a pipe,
// /dev/null): there is no file to replace, so it gets the bytes directly.
static bool writeSpecial(const std::string& path, const std::string& text, std::string& problem)
{
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        problem = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    int failed = writeAll(fd, text) ? 0 : errno;
    if (close(fd) != 0 && failed == 0) {
        failed = errno;
    }
    if (failed != 0) {
        problem = std::string("cannot write: ") + std::strerror(failed);
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& problem)
{
    std::string target = path;
    struct stat existing;
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        problem = "is a folder";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return writeSpecial(path, text, problem);
    }
    // A link to a file: replace the file it names, not the link.
    struct stat link;
    if (exists && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // The temporary file sits in the target's folder, so the rename stays on one
    // file system and replaces the target in one step.
    const std::string pattern = target + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        problem = std::string("cannot create a file beside it: ") + std::strerror(errno);
        return false;
    }
    // An existing target keeps its mode; a new one gets the usual one.
    const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
    int failed = 0;
    if (fchmod(fd, mode) != 0 || !writeAll(fd, text) || fsync(fd) != 0) {
        failed = errno;
    }
    if (close(fd) != 0 && failed == 0) {
        failed = errno;
    }
    if (failed != 0) {
        problem = std::string("cannot write: ") + std::strerror(failed);
        unlink(name.data());
        return false;
    }
    if (std::rename(name.data(), target.c_str()) != 0) {
        problem = std::string("cannot replace it: ") + std::strerror(errno);
        unlink(name.data());
        return false;
    }
    return true;
}

bool writeStream(std::FILE* stream, const std::string& text, std::string& problem)
{
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
        std::fflush(stream) != 0) {
        problem = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}
