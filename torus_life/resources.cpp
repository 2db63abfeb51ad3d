// resources: the regular-file check before anything is read, and the images
// read through it.
#include "resources.h"

#include "legend_mark.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

// The descriptor of path opened for reading when it is a regular file, -1
// otherwise. The first look keeps devices from being opened at all; the open
// does not block, and what was opened is looked at again before anything is
// read. Twin of bounded_life/niveau.cpp's ouvreFichierOrdinaire, as the two
// programs share no code: a change to one belongs in both.
static int openRegularFile(const char* path)
{
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

SDL_RWops* openResource(const char* path)
{
    const int fd = openRegularFile(path);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(file, SDL_TRUE);
    if (source == nullptr) {
        std::fclose(file);
    }
    return source;
}

// The legend mark of the image that source reads, from the start of the file,
// which is then read again from its first byte. The mark comes before the
// image data, right after the header where resgen puts it, well inside the
// first 4 KiB.
static PixelBox legendMarkAtStart(SDL_RWops* source)
{
    std::vector<unsigned char> start(4096);
    const size_t got = SDL_RWread(source, start.data(), 1, start.size());
    const PixelBox mark = legendMarkOf(start.data(), static_cast<long long>(got));
    return SDL_RWseek(source, 0, RW_SEEK_SET) == 0 ? mark : PixelBox{};
}

SDL_Surface* loadImage(const char* path, PixelBox* legend)
{
    SDL_RWops* source = openResource(path);
    if (source == nullptr) {
        return nullptr;
    }
    if (legend != nullptr) {
        *legend = legendMarkAtStart(source);
    }
    const char* dot = std::strrchr(path, '.');
    return IMG_LoadTyped_RW(source, 1, dot != nullptr ? dot + 1 : nullptr);
}
