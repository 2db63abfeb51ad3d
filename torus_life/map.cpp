// map: storage of the torus grid and the writer of the map file.
#include "map.h"

#include "safewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

std::atomic<int> MAPSIZE{20};
int** map = nullptr;
std::mutex mapMutex;
unsigned long long mapVersion = 0;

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

void releaseMap()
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

// A new all-dead grid in place of the old one, not yet marked as a change.
static void makeDeadMap()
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

void initMap()
{
    makeDeadMap();
    markMapChanged();
}

// x mod n in 0..n-1, for an x of either sign.
static int wrapped(int x, int n)
{
    const int r = x % n;
    return r < 0 ? r + n : r;
}

void initMapWithCells(const std::vector<Cell>& cells, int top, int left)
{
    makeDeadMap();
    const int n = MAPSIZE.load();
    for (const Cell& cell : cells) {
        map[wrapped(cell.row + top, n)][wrapped(cell.column + left, n)] = 1;
    }
    markMapChanged();
}

void markMapChanged()
{
    mapVersion++;
}

unsigned long long readMapVersion()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    return mapVersion;
}

void createMap()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    initMap();
}

void createMapWithCells(const std::vector<Cell>& cells, int top, int left)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    initMapWithCells(cells, top, left);
}

void toggleMapCell(int row, int col)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    map[row][col] = map[row][col] == 0 ? 1 : 0;
    markMapChanged();
}

void setMapCell(int row, int col, int value)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    map[row][col] = value;
    markMapChanged();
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

// ---- Saving

// The one line a failed save leaves on standard error: what failed, and why.
static bool saveRefused(const char* fileName, const std::string& problem)
{
    std::fprintf(stderr, "Couldn't save map to %s: %s\n", fileName, problem.c_str());
    return false;
}

bool writeMap(const char* fileName)
{
    std::string text;
    try {
        text = formatMap();
    } catch (const std::bad_alloc&) {
        return saveRefused(fileName,
                           std::string("cannot format the map: ") + std::strerror(ENOMEM));
    }
    const WriteOutcome outcome = writeFileSafely(fileName, text, SPECIAL_REFUSED);
    if (outcome.failed != WRITE_DONE) {
        return saveRefused(fileName, describeWriteFailure(outcome));
    }
    // The map is complete under its name; only its name may not survive a
    // power cut. Told, and the save still counts.
    if (outcome.folderError != 0) {
        std::fprintf(stderr, "Saved map to %s, but couldn't flush its folder: %s\n", fileName,
                     std::strerror(outcome.folderError));
    }
    return true;
}
