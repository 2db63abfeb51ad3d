// map: storage of the torus grid and the writer of the map file.
#include "map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

std::atomic<int> MAPSIZE{20};
int** map = nullptr;
std::mutex mapMutex;

// The side of the grid map points at, kept so the old rows can be released
// even though MAPSIZE may differ by the time initMap runs again.
static int mapRows = 0;

// _Exit, not exit: the other thread may still be drawing, and static
// destructors (the grid's mutex, SDL's state) must not run under it. Standard
// error is unbuffered; standard output is flushed by hand since _Exit does not.
void failOutOfMemory(const char* what)
{
    std::fprintf(stderr, "Out of memory: cannot allocate %s.\n", what);
    std::fflush(stdout);
    std::_Exit(1);
}

static void releaseMap()
{
    if (map == nullptr) {
        return;
    }
    for (int row = 0; row < mapRows; row++) {
        delete[] map[row];
    }
    delete[] map;
    map = nullptr;
    mapRows = 0;
}

void allocateMap()
{
    const int n = MAPSIZE.load();
    int** rows = new (std::nothrow) int*[n];
    if (rows == nullptr) {
        failOutOfMemory("the grid");
    }
    for (int row = 0; row < n; row++) {
        rows[row] = new (std::nothrow) int[n];
        if (rows[row] == nullptr) {
            failOutOfMemory("a grid row");
        }
    }
    map = rows;
    mapRows = n;
}

void initMap()
{
    releaseMap();
    allocateMap();
    const int n = MAPSIZE.load();
    for (int row = 0; row < n; row++) {
        for (int col = 0; col < n; col++) {
            map[row][col] = 0;
        }
    }
}

// The whole file as text: N lines of N fields "0 " or "1 ", each line ended
// by a line feed; N * (2N + 1) bytes.
static std::string formatMap()
{
    const int n = MAPSIZE.load();
    std::string text;
    text.reserve(static_cast<size_t>(n) * (2 * static_cast<size_t>(n) + 1));
    for (int row = 0; row < n; row++) {
        for (int col = 0; col < n; col++) {
            // Cells hold only 0 and 1: initMap, the step and the toggle
            // write nothing else.
            text += static_cast<char>('0' + map[row][col]);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

// The temporary file lies beside the target, so the final rename stays on
// one file system and replaces the old map in one step. A run killed while
// saving may have left a file of the same name behind: try the next name.
static int createTemporaryFor(const char* fileName, std::string& tmp)
{
    static int counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        tmp = std::string(fileName) + ".tmp." + std::to_string(getpid()) + "." +
              std::to_string(counter++);
        const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

static bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

static bool saveFailed(const char* fileName, const char* step, int error, const std::string& tmp)
{
    if (!tmp.empty()) {
        unlink(tmp.c_str());
    }
    std::fprintf(stderr, "Couldn't save map to %s: %s: %s\n", fileName, step, std::strerror(error));
    return false;
}

bool writeMap(const char* fileName)
{
    std::string text;
    try {
        text = formatMap();
    } catch (const std::bad_alloc&) {
        return saveFailed(fileName, "cannot format the map", ENOMEM, "");
    }
    std::string tmp;
    const int fd = createTemporaryFor(fileName, tmp);
    if (fd < 0) {
        return saveFailed(fileName, "cannot create temporary file", errno, "");
    }
    if (!writeAll(fd, text)) {
        int error = errno;
        close(fd);
        return saveFailed(fileName, "cannot write", error, tmp);
    }
    if (fsync(fd) != 0) {
        int error = errno;
        close(fd);
        return saveFailed(fileName, "cannot flush", error, tmp);
    }
    if (close(fd) != 0) {
        return saveFailed(fileName, "cannot close", errno, tmp);
    }
    if (std::rename(tmp.c_str(), fileName) != 0) {
        return saveFailed(fileName, "cannot replace the file", errno, tmp);
    }
    return true;
}
