// slow_disk: an LD_PRELOAD library for the end-to-end tests that makes the
// disk slow, which widens the moments of a save so that a test can act
// inside them, or makes its flushes fail. fsync, fdatasync and rename sleep
// LIFE_SLOW_DISK_MS milliseconds (500 when unset) before doing their work. With
// LIFE_SLOW_WRITE_MS set, a write or pwrite to a regular file takes at most
// 64 KiB at a time and sleeps that long first, so a large file is written
// in many steps, as a slow disk takes it; writes to anything else (the X
// server's socket, say) are left alone. With LIFE_FAILED_FLUSH set to
// "file" or "folder", every fsync and fdatasync of a regular file or of a
// folder fails with EIO after its pause, as a disk that loses a late write
// (or fills up under a delayed allocation) reports it. With LIFE_HOLD_FILE
// naming a file, the writer is held as soon as it has made its temporary
// file (a name with its mark, "life-save-"), until that file is removed: a
// test that sees the temporary file appear looks at it in that moment.
// The C library's own declarations of these functions are left out: they
// name the parameters differently. So the functions it stands in for have
// no declaration before them, which is meant here.
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <linux/fcntl.h> // the flags alone, without the C library's open
#include <sys/stat.h>
#include <sys/types.h>

namespace {

const size_t slowWriteChunk = 65536; // 64 KiB

long milliseconds(const char* name, long unset)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : unset;
}

void sleepFor(long ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// How many of count bytes a write to fd may take now, after its pause.
size_t slowWriteSize(int fd, size_t count)
{
    const long ms = milliseconds("LIFE_SLOW_WRITE_MS", -1);
    struct stat st {};
    if (ms < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return count;
    }
    sleepFor(ms);
    return count < slowWriteChunk ? count : slowWriteChunk;
}

// True when LIFE_FAILED_FLUSH asks the flush of fd to fail.
bool flushFails(int fd)
{
    const char* kind = std::getenv("LIFE_FAILED_FLUSH");
    struct stat st {};
    if (kind == nullptr || fstat(fd, &st) != 0) {
        return false;
    }
    return (std::strcmp(kind, "file") == 0 && S_ISREG(st.st_mode)) ||
           (std::strcmp(kind, "folder") == 0 && S_ISDIR(st.st_mode));
}

template <typename Function> int flush(const char* name, int fd)
{
    sleepFor(milliseconds("LIFE_SLOW_DISK_MS", 500));
    if (flushFails(fd)) {
        errno = EIO;
        return -1;
    }
    return next<Function>(name)(fd);
}

// Holds a new temporary file of the writer until the test lets it go.
void holdTemporary(const char* path, int flags, int fd)
{
    const char* hold = std::getenv("LIFE_HOLD_FILE");
    if (hold == nullptr || fd < 0 || (flags & O_CREAT) == 0 ||
        std::strstr(path, "life-save-") == nullptr) {
        return;
    }
    struct stat st {};
    while (stat(hold, &st) == 0) {
        sleepFor(1);
    }
}

using OpenFunction = int (*)(const char*, int, ...);

// Opens as the C library does, the mode read only where the flags create a
// file, and holds a new temporary file of the writer.
int openAndHold(OpenFunction real, const char* path, int flags, va_list rest)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    const int fd = real(path, flags, mode);
    holdTemporary(path, flags, fd);
    return fd;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = next<OpenFunction>("open");
    va_list rest;
    va_start(rest, flags);
    const int fd = openAndHold(real, path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<OpenFunction>("open64");
    va_list rest;
    va_start(rest, flags);
    const int fd = openAndHold(real, path, flags, rest);
    va_end(rest);
    return fd;
}

int fsync(int fd)
{
    return flush<int (*)(int)>("fsync", fd);
}

int fdatasync(int fd)
{
    return flush<int (*)(int)>("fdatasync", fd);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    sleepFor(milliseconds("LIFE_SLOW_DISK_MS", 500));
    return real(from, to);
}

ssize_t write(int fd, const void* data, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, data, slowWriteSize(fd, count));
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return real(fd, data, slowWriteSize(fd, count), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return real(fd, data, slowWriteSize(fd, count), offset);
}
}
