// slow_disk: an LD_PRELOAD library for the end-to-end tests that makes the
// disk slow. fsync, fdatasync and rename sleep LIFE_SLOW_DISK_MS milliseconds
// (500 when unset) before doing their work, which widens the moment a save
// is under way so a test can act inside it. The C library's own declarations
// of the three are left out: they name the parameters differently.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

void waitLikeASlowDisk()
{
    const char* text = std::getenv("LIFE_SLOW_DISK_MS");
    const long ms = text != nullptr ? std::strtol(text, nullptr, 10) : 500;
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    waitLikeASlowDisk();
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    waitLikeASlowDisk();
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    waitLikeASlowDisk();
    return real(from, to);
}
}
