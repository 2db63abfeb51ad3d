// board_texture: the board drawn through one texture, from a snapshot of the
// grid, a bit a cell, that lasts from frame to frame: a frame reads no cell at
// all when the grid has not been written since. SDL's software renderer goes
// strip by strip through a small texture; the others (OpenGL and its kin)
// keep a texture of the whole board and upload only the rows that changed.
#include "board_texture.h"

#include "board_geometry.h"
#include "map.h"
#include "utility.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

std::optional<BoardPath> forcedBoardPath;

// The board texture, one pixel per screen pixel, copied 1:1 so no renderer
// scales it (the software renderer's scaling is not exact). Live pixels are
// opaque black, dead ones have alpha 0 and blending lets the background image
// show through, exactly as if each live cell had been filled on its own.
//
// On the strips path it is board width x boardStripRows(width) pixels: each
// frame builds the board's pixels a strip at a time, uploads the strip and
// copies it into place, so the board costs the renderer the memory of a
// strip, not of the whole board (which is as large as the grid itself at
// N = 2160 on a 4K screen). The software renderer copies each strip at once,
// where a GPU-style renderer (Mesa's llvmpipe above all) has to finish the
// frame's drawing so far before it may write a texture that drawing reads:
// about 70 such waits a 4K frame.
//
// On the whole-board path it is board width x board width pixels, uploaded
// only where the cells it shows (shownCells) differ, and copied once a frame:
// a still board costs one copy, a step one upload.
//
// Kept across frames, remade when the board width changes, and forgotten
// when useRenderer installs another renderer: SDL destroys a texture with its
// renderer, and a new renderer may get the old one's address, so the texture
// is tied to the renderer's generation.
static SDL_Texture* boardTexture = nullptr;
static unsigned boardGeneration = 0;
static int boardTextureWidth = 0;
static BoardPath boardTexturePath = BoardPath::strips;
// Counts the renderers forgetBoardTexture has been told of.
static unsigned rendererGeneration = 0;
// The cells as read under mapMutex, a bit each (set for live, clear for
// anything else), row by row, each row of cellRowBytes(n) bytes, cell c in
// bit c % 8 of its byte c / 8: an eighth of the grid's own size. Read again
// only when the grid was written since (snapshotVersion).
static std::vector<unsigned char> boardCells;
// One row of the grid as liveCellsOfRow gives it, a byte a cell, on its way
// into boardCells.
static std::vector<unsigned char> liveRow;
// The mapVersion and the side boardCells was copied at.
static unsigned long long snapshotVersion = 0;
static int snapshotSide = 0;
// The cells the whole-board texture shows, as boardCells holds them; empty
// while it shows nothing known.
static std::vector<unsigned char> shownCells;
// The pixels of a strip on their way up, kept from frame to frame.
static std::vector<Uint32> stripPixels;

static const Uint32 livePixel = 0xFF000000u; // opaque black, in ABGR8888 as in ARGB8888
static const Uint32 deadPixel = 0x00000000u; // fully transparent

// The pixel rows of a strip of a board width pixels wide: about 64K pixels,
// never less than one row.
static int boardStripRows(int width)
{
    return std::max(1, (1 << 16) / width);
}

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

void forgetBoardTexture()
{
    rendererGeneration++;
}

BoardPath boardPathFor(const char* rendererName)
{
    return rendererName != nullptr && std::strcmp(rendererName, "software") == 0
               ? BoardPath::strips
               : BoardPath::wholeBoard;
}

bool boardFitsOneTexture(int width, int maxTextureHeight)
{
    return maxTextureHeight <= 0 || width <= maxTextureHeight;
}

// The path the renderer on takes for a board width pixels wide: the strips
// where its textures cannot be that tall, else forcedBoardPath, else its
// name's.
static BoardPath boardPathOf(SDL_Renderer* on, int width)
{
    SDL_RendererInfo info{};
    const bool known = SDL_GetRendererInfo(on, &info) == 0;
    if (known && !boardFitsOneTexture(width, info.max_texture_height)) {
        return BoardPath::strips;
    }
    if (forcedBoardPath) {
        return *forcedBoardPath;
    }
    return boardPathFor(known ? info.name : nullptr);
}

// Copies the live/dead state of every cell out of the grid into boardCells,
// unless it holds them already: nothing was written since. This is the only
// part of drawMap that holds mapMutex: a frame shows the grid between two of
// the event thread's writes, and the renderer's work never delays a step.
// Returns the side of the grid, 0 when there is none.
static int snapshotCells()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    const int n = MAPSIZE.load();
    if (map == nullptr || n < 1) {
        return 0;
    }
    if (snapshotVersion == mapVersion && snapshotSide == n) {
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
    snapshotSide = n;
    return n;
}

// Makes sure boardTexture is a blending texture of path for a board width
// pixels wide, for the renderer on, the current one. Returns false when it
// cannot be made.
static bool prepareBoardTexture(SDL_Renderer* on, int width, BoardPath path)
{
    if (boardTexture != nullptr && boardGeneration == rendererGeneration &&
        boardTextureWidth == width && boardTexturePath == path) {
        return true;
    }
    if (boardTexture != nullptr && boardGeneration == rendererGeneration) {
        SDL_DestroyTexture(boardTexture); // its renderer is alive: the size changed
    }
    boardTexture = nullptr;
    shownCells.clear(); // a new texture shows nothing yet
    // ABGR8888 keeps the bytes in the order R, G, B, A, the order Mesa's
    // software OpenGL (llvmpipe) stores textures in, so an upload is a plain
    // copy. Black and transparent are the same words in either order. A
    // static texture, written by SDL_UpdateTexture: for a streaming one SDL
    // keeps a copy of its pixels besides the renderer's own.
    const int rows = path == BoardPath::strips ? boardStripRows(width) : width;
    boardTexture =
        SDL_CreateTexture(on, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, rows);
    if (boardTexture == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(boardTexture, SDL_BLENDMODE_BLEND);
    boardGeneration = rendererGeneration;
    boardTextureWidth = width;
    boardTexturePath = path;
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

// Builds the pixel rows top to top + rows - 1 of the board (n cells of side
// pixels a side, width pixels wide) into stripPixels: a pixel row is that of
// its cell row, copied from the row above within the same cell row.
static void fillStrip(int top, int rows, int n, int side, int width)
{
    Uint32* to = stripPixels.data();
    for (int y = top; y < top + rows; ++y) {
        if (y > top && y % side != 0) {
            std::memcpy(to, to - width, static_cast<size_t>(width) * sizeof(Uint32));
        } else {
            fillPixelRow(to, boardCells.data() + cellRowBytes(n) * (y / side), n, side);
        }
        to += width;
    }
}

// Draws the board strip by strip through boardTexture onto on, its top left
// corner at (left, 0). Returns false when an upload fails: the strips before
// it are drawn, and the caller draws the whole board again the slow way.
static bool drawStrips(SDL_Renderer* on, int n, int side, int width, int left)
{
    const int stripRows = boardStripRows(width);
    stripPixels.resize(static_cast<size_t>(stripRows) * width);
    for (int top = 0; top < width; top += stripRows) {
        const int rows = std::min(stripRows, width - top);
        fillStrip(top, rows, n, side, width);
        const SDL_Rect strip{0, 0, width, rows};
        if (SDL_UpdateTexture(boardTexture, &strip, stripPixels.data(),
                              width * static_cast<int>(sizeof(Uint32))) != 0) {
            return false;
        }
        const SDL_Rect onScreen{left, top, width, rows};
        SDL_RenderCopy(on, boardTexture, &strip, &onScreen);
    }
    return true;
}

// Builds the pixel rows of the cell rows first to last (side pixels each)
// and uploads them into the whole-board texture, a strip of stripPixels at a
// time. Returns false when an upload fails.
static bool uploadCellRows(int first, int last, int n, int side, int width)
{
    const int stripRows = boardStripRows(width);
    const int end = (last + 1) * side;
    for (int top = first * side; top < end; top += stripRows) {
        const int rows = std::min(stripRows, end - top);
        fillStrip(top, rows, n, side, width);
        const SDL_Rect strip{0, top, width, rows};
        if (SDL_UpdateTexture(boardTexture, &strip, stripPixels.data(),
                              width * static_cast<int>(sizeof(Uint32))) != 0) {
            return false;
        }
    }
    return true;
}

static bool cellRowChanged(int i, int n)
{
    const size_t rowBytes = cellRowBytes(n);
    return std::memcmp(boardCells.data() + rowBytes * i, shownCells.data() + rowBytes * i,
                       rowBytes) != 0;
}

// Uploads the cell rows that differ from what the whole-board texture shows,
// in runs of changed rows; runs apart by less than about 64K pixels go up as
// one, since an upload of its own would cost more than the rows between.
// Returns false when an upload fails; the texture then shows nothing known.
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
    shownCells = boardCells;
    return true;
}

// Draws the board through the whole-board texture onto on, its top left
// corner at (left, 0), after uploading what changed. Returns false when an
// upload fails, and nothing is drawn.
static bool drawWholeBoard(SDL_Renderer* on, int n, int side, int width, int left)
{
    stripPixels.resize(static_cast<size_t>(boardStripRows(width)) * width);
    if (!uploadChangedRows(n, side, width)) {
        shownCells.clear();
        return false;
    }
    const SDL_Rect board{left, 0, width, width};
    SDL_RenderCopy(on, boardTexture, nullptr, &board);
    return true;
}

// Without a board texture (a renderer that cannot make one) the board is
// drawn the slow way, one black square per live cell.
static void fillLiveCells(SDL_Renderer* on, int n, int side, int left)
{
    SDL_SetRenderDrawColor(on, 0, 0, 0, 255);
    for (int i = 0; i < n; ++i) {
        const unsigned char* cells = boardCells.data() + cellRowBytes(n) * i;
        for (int j = 0; j < n; ++j) {
            if (cellIsLive(cells, j)) {
                const SDL_Rect square{left + side * j, side * i, side, side};
                SDL_RenderFillRect(on, &square);
            }
        }
    }
}

void drawBoardFromCache(SDL_Renderer* on, int screenW, int screenH)
{
    const int n = snapshotCells();
    if (n == 0) {
        return;
    }
    const int side = cellSide(screenH, n);
    const int width = boardWidth(screenH, n);
    const int left = boardLeft(screenW, screenH, n);
    if (width < 1) {
        return;
    }
    const BoardPath path = boardPathOf(on, width);
    const bool drawn = prepareBoardTexture(on, width, path) &&
                       (path == BoardPath::strips ? drawStrips(on, n, side, width, left)
                                                  : drawWholeBoard(on, n, side, width, left));
    if (!drawn) {
        fillLiveCells(on, n, side, left);
    }
}
