// board_texture: the board as one texture that lasts from frame to frame,
// with the snapshot of the grid it is built from. A frame uploads only the
// rows of cells that changed since the frame before, a few at a time from a
// small buffer, and reads no cell at all when the grid has not been written
// since.
#include "board_texture.h"

#include "board_geometry.h"
#include "map.h"
#include "render.h"
#include "utility.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

// The board texture: board width x board width pixels, one pixel per screen
// pixel, copied 1:1 so no renderer scales it (the software renderer's scaling
// is not exact). Live pixels are opaque black, dead ones have alpha 0 and
// blending lets the background image show through, exactly as if each live
// cell had been filled on its own. Kept across frames, remade when the board
// width changes, and forgotten when useRenderer installs another renderer:
// SDL destroys a texture with its renderer, and a new renderer may get the
// old one's address, so the texture is tied to the renderer's generation.
static SDL_Texture* boardTexture = nullptr;
static unsigned boardGeneration = 0;
static int boardTextureWidth = 0;
// Counts the renderers forgetBoardTexture has been told of.
static unsigned rendererGeneration = 0;
// The cells as read under mapMutex, a bit each (set for live, clear for
// anything else), row by row, each row of cellRowBytes(n) bytes, cell c in
// bit c % 8 of its byte c / 8; and the cells that boardTexture shows (empty
// while it shows nothing known). Only the rows that differ are built and
// uploaded again, so a click costs one row of cells; a grid that has not
// changed since is not even read. A bit a cell keeps the two at an eighth of
// the grid's own size between them (a byte a cell, they took half of it).
static std::vector<unsigned char> boardCells;
static std::vector<unsigned char> shownCells;
// One row of the grid as liveCellsOfRow gives it, a byte a cell, on its way
// into boardCells.
static std::vector<unsigned char> liveRow;

// The bytes of one row of cells in boardCells: whole pairs of bytes, so that
// the pixels are built sixteen cells at a time.
static size_t cellRowBytes(int n)
{
    return static_cast<size_t>(n + 15) / 16 * 2;
}

static bool cellIsLive(const unsigned char* bits, int c)
{
    return ((bits[c / 8] >> (c % 8)) & 1) != 0;
}

// The n cells of live (1 live, 0 dead) as bits, into cellRowBytes(n) bytes.
static void packCellRow(const unsigned char* live, unsigned char* bits, int n)
{
    std::memset(bits, 0, cellRowBytes(n));
    int c = 0;
#ifdef __SSE2__
    // The top bit of each byte of 0 - live, sixteen cells at a time.
    const __m128i zero = _mm_setzero_si128();
    for (; c + 16 <= n; c += 16) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(live + c));
        const int mask = _mm_movemask_epi8(_mm_sub_epi8(zero, cells));
        bits[c / 8] = static_cast<unsigned char>(mask & 0xFF);
        bits[c / 8 + 1] = static_cast<unsigned char>(mask >> 8);
    }
#endif
    for (; c < n; ++c) {
        bits[c / 8] = static_cast<unsigned char>(bits[c / 8] | (live[c] << (c % 8)));
    }
}
// The mapVersion boardCells was copied at, and the one shownCells holds. A
// frame whose grid is still at shownVersion reads no cell: the texture
// already shows them.
static unsigned long long snapshotVersion = 0;
static unsigned long long shownVersion = 0;

static const Uint32 livePixel = 0xFF000000u; // opaque black, in ABGR8888 as in ARGB8888
static const Uint32 deadPixel = 0x00000000u; // fully transparent

void forgetBoardTexture()
{
    rendererGeneration++;
}

// Whether boardTexture was made for the current renderer, at width x width.
static bool boardTextureFits(int width)
{
    return boardTexture != nullptr && boardGeneration == rendererGeneration &&
           boardTextureWidth == width;
}

// Whether boardTexture shows the grid of side n as it is now: nothing was
// written since the cells it shows were read, and it is still the texture of
// this renderer and board width. The caller holds mapMutex.
static bool boardShowsGrid(int n)
{
    return shownVersion == mapVersion && shownCells.size() == cellRowBytes(n) * n &&
           boardTextureFits(boardWidth(ScreenDimension.h, n));
}

// Copies the live/dead state of every cell out of the grid into boardCells,
// unless the board texture already shows the grid as it is (*unchanged then
// says so and boardCells is left as it was). This is the only part of
// drawMap that holds mapMutex: a frame shows the grid between two of the
// event thread's writes, and the renderer's work never delays a step.
// Returns the side of the grid, 0 when there is none.
static int snapshotCells(bool* unchanged)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    const int n = MAPSIZE.load();
    if (map == nullptr || n < 1) {
        return 0;
    }
    *unchanged = boardShowsGrid(n);
    if (*unchanged) {
        return n;
    }
    const size_t rowBytes = cellRowBytes(n);
    boardCells.resize(rowBytes * n);
    liveRow.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        liveCellsOfRow(map[i], liveRow.data(), n);
        packCellRow(liveRow.data(), boardCells.data() + rowBytes * i, n);
    }
    snapshotVersion = mapVersion;
    return n;
}

// Makes sure boardTexture is a blending texture of width x width pixels for
// the current renderer. Returns false when it cannot be made.
static bool prepareBoardTexture(int width)
{
    if (boardTextureFits(width)) {
        return true;
    }
    const bool current = boardTexture != nullptr && boardGeneration == rendererGeneration;
    if (current) {
        SDL_DestroyTexture(boardTexture); // its renderer is alive: the size changed
    }
    // ABGR8888 keeps the bytes in the order R, G, B, A, the order Mesa's
    // software OpenGL (llvmpipe) stores textures in, so an upload is a plain
    // copy: a 1080 x 1080 board goes up in about 0.5 ms instead of 1.9 ms.
    // Black and transparent are the same words in either order. A static
    // texture, written by SDL_UpdateTexture: a streaming one would keep a
    // copy of all its pixels in memory besides the renderer's own (16 MB for
    // a 4K screen's board) for SDL_LockTexture.
    boardTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                     width, width);
    shownCells.clear(); // a new texture shows nothing yet
    if (boardTexture == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(boardTexture, SDL_BLENDMODE_BLEND);
    boardGeneration = rendererGeneration;
    boardTextureWidth = width;
    return true;
}

// The pixel of a cell: live (true) or dead. The vector loop below relies on
// a live pixel being alpha 0xFF over zeros and a dead one all zeros.
static_assert(livePixel == 0xFF000000u, "a live cell's pixel is opaque black");
static_assert(deadPixel == 0, "a dead cell's pixel is all zeros");
static inline Uint32 pixelOf(bool live)
{
    return live ? livePixel : deadPixel;
}

// One pixel row of the n cells of the bit row cells, side pixels each.
static void fillPixelRow(Uint32* out, const unsigned char* cells, int n, int side)
{
    if (side == 1) {
        int j = 0;
#ifdef __SSE2__
        // 16 cells at a time: their two bytes spread over the vector's two
        // halves, each byte of a half picked out by its own bit, give 0xFF
        // or 0, and unpacking that under zeros puts it in each pixel's top
        // byte, the alpha.
        const __m128i zero = _mm_setzero_si128();
        const __m128i bit =
            _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
        for (; j + 16 <= n; j += 16) {
            __m128i spread = _mm_cvtsi32_si128(cells[j / 8] | cells[j / 8 + 1] << 8);
            spread = _mm_unpacklo_epi8(spread, spread);
            spread = _mm_unpacklo_epi16(spread, spread);
            spread = _mm_unpacklo_epi32(spread, spread);
            const __m128i alpha = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
            const __m128i low = _mm_unpacklo_epi8(zero, alpha);
            const __m128i high = _mm_unpackhi_epi8(zero, alpha);
            __m128i* to = reinterpret_cast<__m128i*>(out + j);
            _mm_storeu_si128(to, _mm_unpacklo_epi16(zero, low));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(zero, low));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(zero, high));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(zero, high));
        }
#endif
        for (; j < n; ++j) {
            out[j] = pixelOf(cellIsLive(cells, j));
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        const Uint32 value = pixelOf(cellIsLive(cells, j));
        for (int k = 0; k < side; ++k) {
            *out++ = value;
        }
    }
}

// The pixels of the rows on their way up, kept from frame to frame: about
// 64K pixels, and never less than one cell row.
static std::vector<Uint32> uploadPixels;
constexpr int uploadChunkPixels = 1 << 16;

// Builds and uploads the pixels of cell rows first to last, as many cell rows
// at a time as the buffer holds: each cell row gives one pixel row and
// side - 1 copies of it. Returns false when an upload fails.
static bool uploadCellRows(int first, int last, int n, int side, int width)
{
    const int rowsPerChunk = std::max(1, uploadChunkPixels / (side * width));
    uploadPixels.resize(static_cast<size_t>(rowsPerChunk) * side * width);
    for (int chunkFirst = first; chunkFirst <= last; chunkFirst += rowsPerChunk) {
        const int chunkRows = std::min(rowsPerChunk, last - chunkFirst + 1);
        Uint32* to = uploadPixels.data();
        for (int i = chunkFirst; i < chunkFirst + chunkRows; ++i) {
            fillPixelRow(to, boardCells.data() + cellRowBytes(n) * i, n, side);
            for (int k = 1; k < side; ++k) {
                std::memcpy(to + static_cast<size_t>(k) * width, to, width * sizeof(Uint32));
            }
            to += static_cast<size_t>(side) * width;
        }
        const SDL_Rect rows{0, chunkFirst * side, width, chunkRows * side};
        if (SDL_UpdateTexture(boardTexture, &rows, uploadPixels.data(),
                              width * static_cast<int>(sizeof(Uint32))) != 0) {
            return false;
        }
    }
    return true;
}

static bool cellRowChanged(int i, int n)
{
    const size_t rowBytes = cellRowBytes(n);
    const size_t at = rowBytes * i;
    return std::memcmp(boardCells.data() + at, shownCells.data() + at, rowBytes) != 0;
}

// Uploads the cell rows that differ from what the texture shows, in runs of
// changed rows. Runs apart by less than about 64K pixels go up as one, since
// an upload of its own would cost more than the rows between. Returns false
// when an upload fails; the texture then shows nothing known.
static bool uploadChangedRows(int n, int side, int width)
{
    const bool known = shownCells.size() == boardCells.size();
    const int mergeGap = 1 + (1 << 16) / (side * width);
    int runFirst = -1;
    int runLast = -1;
    for (int i = 0; i < n; ++i) {
        if (known && !cellRowChanged(i, n)) {
            continue;
        }
        if (runFirst >= 0 && i - runLast > mergeGap) {
            if (!uploadCellRows(runFirst, runLast, n, side, width)) {
                return false;
            }
            runFirst = -1;
        }
        if (runFirst < 0) {
            runFirst = i;
        }
        runLast = i;
    }
    if (runFirst >= 0 && !uploadCellRows(runFirst, runLast, n, side, width)) {
        return false;
    }
    shownCells.swap(boardCells); // the next snapshot reuses the old storage
    shownVersion = snapshotVersion;
    return true;
}

// Without a board texture (a renderer limited to smaller textures) the
// board is drawn the slow way, one black square per live cell.
static void fillLiveCells(int n, int side, int left)
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    for (int i = 0; i < n; ++i) {
        const unsigned char* cells = boardCells.data() + cellRowBytes(n) * i;
        for (int j = 0; j < n; ++j) {
            if (cellIsLive(cells, j)) {
                const SDL_Rect square{left + side * j, side * i, side, side};
                SDL_RenderFillRect(renderer, &square);
            }
        }
    }
}

void drawBoardFromCache()
{
    bool unchanged = false;
    const int n = snapshotCells(&unchanged);
    if (n == 0) {
        return;
    }
    const int w = ScreenDimension.w;
    const int h = ScreenDimension.h;
    const int side = cellSide(h, n);
    const int width = boardWidth(h, n);
    const int left = boardLeft(w, h, n);
    if (width < 1) {
        return;
    }

    // An unchanged grid has a texture that fits: prepare keeps it as it is.
    if (!prepareBoardTexture(width)) {
        fillLiveCells(n, side, left);
        return;
    }
    if (!unchanged && !uploadChangedRows(n, side, width)) {
        shownCells.clear();
        fillLiveCells(n, side, left);
        return;
    }
    const SDL_Rect board{left, 0, width, width};
    SDL_RenderCopy(renderer, boardTexture, nullptr, &board);
}
