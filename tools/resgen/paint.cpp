// paint: anti-aliased masks, blur and straight-alpha compositing on RGBA surfaces, the
// lettering through SDL_ttf and the PNG output through SDL_image.
#include "paint.h"

#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Ends the run with exit status 1 and does not return, so callers go straight on to use a pointer
// or a file once their check has passed, with no error value to hand back.
void fail(const std::string& what)
{
    std::fprintf(stderr, "resgen: %s\n", what.c_str());
    std::exit(1);
}

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Turns a signed distance in pixels, negative inside a shape, into the share of a pixel covered,
// as a ramp one pixel wide centred on the edge: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float coverage(float d)
{
    return clamp01(0.5f - d);
}

static Uint8 mixByte(Uint8 u, Uint8 v, float t)
{
    // The subtraction is done in int, so v may be below u: from 200 to 100 at t = 0.25 gives 175.
    // t must already lie in 0 to 1 for the result to fit a byte.
    return static_cast<Uint8>(std::lround(u + (v - u) * t));
}

SDL_Color mixColor(SDL_Color a, SDL_Color b, float t)
{
    // Clamping here lets a gradient be asked for outside its span: such rows get the plain end
    // colour.
    t = clamp01(t);
    return SDL_Color{mixByte(a.r, b.r, t), mixByte(a.g, b.g, t), mixByte(a.b, b.b, t),
                     mixByte(a.a, b.a, t)};
}

SDL_Surface* newImage(int w, int h)
{
    // RGBA32 fixes the order of the bytes in memory as r, g, b, a on every machine, which the code
    // below relies on when it indexes a pixel's bytes directly.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        fail(std::string("cannot create a surface: ") + SDL_GetError());
    }
    SDL_FillRect(s, nullptr, 0);
    return s;
}

void blendPixel(SDL_Surface* s, int x, int y, SDL_Color c, float cover)
{
    float a = c.a / 255.0f * clamp01(cover);
    // Pixels off the surface are skipped, so callers may paint shapes that overhang an edge.
    // Leaving when a is 0 also keeps oa above 0 for the division below.
    if (x < 0 || y < 0 || x >= s->w || y >= s->h || a <= 0.0f) {
        return;
    }
    Uint8* p = static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch +
               static_cast<ptrdiff_t>(x) * 4;
    // The old pixel counts only for what the new one leaves uncovered. Colours are stored
    // unmultiplied, hence the division by oa: opaque white at half cover over opaque black gives
    // 128 and stays opaque, while over a clear pixel the new colour is kept whole.
    float da = p[3] / 255.0f * (1.0f - a);
    float oa = a + da;
    const Uint8 src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<Uint8>(std::lround((src[i] * a + p[i] * da) / oa));
    }
    p[3] = static_cast<Uint8>(std::lround(oa * 255.0f));
}

// Signed distance from (px, py) to a rectangle centred on (cx, cy), half sizes hw by hh,
// corners rounded with radius r.
static float roundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r)
{
    // The rectangle is shrunk by r on each side, the distance to that inner one is taken, and r is
    // subtracted at the end, which rounds the corners. With hw = hh = 10 and r = 4, a point 10
    // right of the centre has qx = 4 and qy = -6, so the distance is 4 - 4 = 0, on the edge.
    float qx = std::fabs(px - cx) - (hw - r);
    float qy = std::fabs(py - cy) - (hh - r);
    float ox = std::max(qx, 0.0f);
    float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

Mask roundRectMask(int w, int h, float cx, float cy, float hw, float hh, float r)
{
    Mask m(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            m[y * w + x] = coverage(roundRectDistance(x + 0.5f, y + 0.5f, cx, cy, hw, hh, r));
        }
    }
    return m;
}

// A triangle pointing right: its upright side, th high, stands at x centred on cy, and its tip is
// at x + tw.
Mask triangleMask(int w, int h, float x, float cy, float tw, float th)
{
    Mask m(static_cast<size_t>(w) * h);
    // The length of a slanted edge; dividing by it turns the edge's equation into a distance in
    // pixels. For tw = 4 and th = 6 it is 5.
    float len = std::sqrt(tw * tw + th * th / 4.0f);
    for (int py = 0; py < h; py++) {
        for (int px = 0; px < w; px++) {
            float fx = px + 0.5f - x;
            // Folding the lower half onto the upper leaves one slanted edge to test instead of
            // two.
            float fy = std::fabs(py + 0.5f - cy);
            // Outside distance to the slanted edges (the lines through (0, th/2) and (tw, 0)).
            float slant = (fy * tw + fx * th / 2.0f - tw * th / 2.0f) / len;
            m[py * w + px] = coverage(std::max(-fx, slant));
        }
    }
    return m;
}

static Uint8 alphaAt(const SDL_Surface* s, int x, int y)
{
    return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3];
}

// The text drawn in white as RGBA, or the run fails.
static SDL_Surface* renderedText(TTF_Font* font, const char* text)
{
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        fail(std::string("cannot render \"") + text + "\": " + TTF_GetError());
    }
    // The fourth byte must be alpha for alphaAt, whatever layout the font library rendered in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (s == nullptr) {
        fail(std::string("cannot convert the text surface: ") + SDL_GetError());
    }
    return s;
}

// Keeps the full line box, blank margins included, unlike textMask. Texts of one font placed at
// the same top therefore share a baseline, and w can serve as the advance to the next piece.
Mask lineMask(TTF_Font* font, const char* text, int& w, int& h)
{
    SDL_Surface* s = renderedText(font, text);
    w = s->w;
    h = s->h;
    Mask m = alphaMask(s);
    SDL_FreeSurface(s);
    return m;
}

// (dx, dy) must have length 1, as (0, -1) for up, since u and v are distances only then.
Mask arrowMask(int w, int h, float cx, float cy, float len, int dx, int dy)
{
    const float head = len * 0.5f, headHalf = len * 0.42f, shaftHalf = len * 0.13f;
    const int samples = 4; // per side of a pixel: the edges are anti-aliased by supersampling
    Mask m(static_cast<size_t>(w) * h);
    for (int py = 0; py < h; py++) {
        for (int px = 0; px < w; px++) {
            int inside = 0;
            for (int sy = 0; sy < samples; sy++) {
                for (int sx = 0; sx < samples; sx++) {
                    float x = px + (sx + 0.5f) / samples - cx;
                    float y = py + (sy + 0.5f) / samples - cy;
                    float u = x * dx + y * dy;            // along the arrow, 0 at its middle
                    float v = std::fabs(x * dy - y * dx); // across it
                    float tip = len / 2.0f;
                    bool inShaft = u >= -tip && u <= tip - head && v <= shaftHalf;
                    // The head is headHalf wide each side at its base and narrows evenly to
                    // nothing at the tip.
                    bool inHead = u >= tip - head && u <= tip && v <= headHalf * (tip - u) / head;
                    inside += inShaft || inHead;
                }
            }
            m[py * w + px] = inside / static_cast<float>(samples * samples);
        }
    }
    return m;
}

Mask textMask(TTF_Font* font, const char* text, int& w, int& h)
{
    SDL_Surface* s = renderedText(font, text);
    // The bounds start inside out, so the first inked pixel sets all four, and x1 still at -1
    // afterwards means there was no ink.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            if (alphaAt(s, x, y) > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        fail(std::string("\"") + text + "\" rendered no ink");
    }
    w = x1 - x0 + 1;
    h = y1 - y0 + 1;
    Mask m(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            m[y * w + x] = alphaAt(s, x0 + x, y0 + y) / 255.0f;
        }
    }
    SDL_FreeSurface(s);
    return m;
}

// Overlaps keep the larger cover rather than the sum, so values stay within 1. Parts of src
// falling outside dst are dropped.
void stampMask(Mask& dst, int dw, const Mask& src, int sw, int sh, int dx, int dy)
{
    int dh = static_cast<int>(dst.size()) / dw;
    for (int y = 0; y < sh; y++) {
        for (int x = 0; x < sw; x++) {
            if (dx + x >= 0 && dx + x < dw && dy + y >= 0 && dy + y < dh) {
                float& d = dst[(dy + y) * dw + dx + x];
                d = std::max(d, src[y * sw + x]);
            }
        }
    }
}

// Both masks must have the same width and height, as they are matched index by index.
Mask unionMask(const Mask& a, const Mask& b)
{
    Mask m(a.size());
    for (size_t i = 0; i < a.size(); i++) {
        m[i] = std::max(a[i], b[i]);
    }
    return m;
}

Mask blurred(const Mask& src, int w, int radius)
{
    int h = static_cast<int>(src.size()) / w;
    Mask m = src;
    Mask tmp(m.size());
    // Three box averages each way, rows and columns in turn, come close to a Gaussian blur.
    for (int pass = 0; pass < 6; pass++) {
        bool across = pass % 2 == 0;
        int n = across ? w : h;
        int lines = across ? h : w;
        for (int line = 0; line < lines; line++) {
            for (int i = 0; i < n; i++) {
                float sum = 0.0f;
                // The window is cut at the border but the sum is still divided by its full width,
                // so the outside counts as empty: with radius 1, the first pixel of a row of ones
                // becomes 2/3 in one pass.
                for (int k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); k++) {
                    sum += across ? m[line * w + k] : m[k * w + line];
                }
                (across ? tmp[line * w + i] : tmp[i * w + line]) = sum / (2 * radius + 1);
            }
        }
        // Each pass reads m and writes tmp, so no average uses values already blurred in that
        // pass; the swap leaves the latest result in m.
        m.swap(tmp);
    }
    return m;
}

// m must be as wide and high as s; (dx, dy) shifts it, as for a drop shadow. The gradient runs
// over rows y0 to y1 of the surface, not of the shifted mask.
void paintMask(SDL_Surface* s, const Mask& m, int dx, int dy, SDL_Color top, SDL_Color bottom,
               int y0, int y1)
{
    for (int y = 0; y < s->h; y++) {
        // With y0 = 8 and y1 = 248, row 128 gets an even mix. The max avoids dividing by zero when
        // y0 equals y1.
        SDL_Color c = mixColor(top, bottom, (y - y0) / static_cast<float>(std::max(1, y1 - y0)));
        for (int x = 0; x < s->w; x++) {
            int sx = x - dx;
            int sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < s->w && sy < s->h) {
                blendPixel(s, x, y, c, m[sy * s->w + sx]);
            }
        }
    }
}

// For a mask of its own size, mw wide; the height follows from its length, and blendPixel drops
// what overhangs the surface.
void paintMaskAt(SDL_Surface* s, const Mask& m, int mw, int x, int y, SDL_Color c)
{
    const int mh = static_cast<int>(m.size()) / mw;
    for (int j = 0; j < mh; j++) {
        for (int i = 0; i < mw; i++) {
            blendPixel(s, x + i, y + j, c, m[j * mw + i]);
        }
    }
}

Mask alphaMask(const SDL_Surface* s)
{
    Mask m(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            m[y * s->w + x] = alphaAt(s, x, y) / 255.0f;
        }
    }
    return m;
}

void composeOver(SDL_Surface* dst, const SDL_Surface* src)
{
    composeOverAt(dst, src, 0, 0);
}

void composeOverAt(SDL_Surface* dst, const SDL_Surface* src, int dx, int dy)
{
    for (int y = 0; y < src->h; y++) {
        const Uint8* p =
            static_cast<const Uint8*>(src->pixels) + static_cast<ptrdiff_t>(y) * src->pitch;
        for (int x = 0; x < src->w; x++, p += 4) {
            // Full cover leaves the source pixel's own alpha as its only weight.
            blendPixel(dst, dx + x, dy + y, SDL_Color{p[0], p[1], p[2], p[3]}, 1.0f);
        }
    }
}

// The four bytes of pixel (x, y) of an RGBA image.
static Uint8* pixelAt(SDL_Surface* s, int x, int y)
{
    return static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch +
           static_cast<ptrdiff_t>(x) * 4;
}

// Gives each 2 by 2 block one colour, so shrinking the image to half size by averaging or by
// picking pixels yields the same result. An odd last row or column is left as it was.
void sharpAtHalfSize(SDL_Surface* s)
{
    for (int y = 0; y + 1 < s->h; y += 2) {
        for (int x = 0; x + 1 < s->w; x += 2) {
            Uint8* const block[4] = {pixelAt(s, x, y), pixelAt(s, x + 1, y), pixelAt(s, x, y + 1),
                                     pixelAt(s, x + 1, y + 1)};
            // Averaged with alpha as weight, so transparent pixels lend no colour.
            float sum[4] = {0, 0, 0, 0};
            for (const Uint8* p : block) {
                for (int c = 0; c < 3; c++) {
                    sum[c] += static_cast<float>(p[c] * p[3]);
                }
                sum[3] += p[3];
            }
            // Alpha is a plain mean while colour is weighted: one opaque red pixel and three clear
            // ones give full red at alpha 64. A wholly clear block skips the division and becomes
            // zeros.
            Uint8 mean[4] = {0, 0, 0, static_cast<Uint8>(std::lround(sum[3] / 4.0f))};
            for (int c = 0; c < 3 && sum[3] > 0; c++) {
                mean[c] = static_cast<Uint8>(std::lround(sum[c] / sum[3]));
            }
            for (Uint8* p : block) {
                std::copy(mean, mean + 4, p);
            }
        }
    }
}

// Takes ownership of s and frees it, so the caller must not use it afterwards.
void savePng(SDL_Surface* s, const std::string& folder, const char* name)
{
    std::string path = folder + "/" + name;
    if (IMG_SavePNG(s, path.c_str()) != 0) {
        fail("cannot write " + path + ": " + IMG_GetError());
    }
    std::printf("resgen: wrote %s (%dx%d)\n", path.c_str(), s->w, s->h);
    SDL_FreeSurface(s);
}

static void appendBigEndian32(std::string& out, unsigned long v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

// Rewrites the file at path in place, so the image must have been saved first. A second call adds
// another chunk ahead of the earlier one.
void addPngText(const std::string& path, const char* keyword, const std::string& text)
{
    std::string png;
    {
        // The inner scope closes the file before it is opened again for writing.
        std::ifstream in(path, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The signature (8 bytes), then IHDR: length, type, 13 bytes of body, check.
    const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    // A file that could not be read leaves png empty and is caught by the size test. The type sits
    // at offset 12, after the 8-byte signature and the 4-byte length.
    if (png.size() < afterHeader || png.compare(12, 4, "IHDR") != 0) {
        fail(path + " does not start with a PNG header");
    }
    // A zero byte parts keyword from text, and the chunk's length counts it: a keyword of 5
    // letters with 3 of text makes 9.
    std::string body = std::string(keyword) + '\0' + text;
    std::string chunk;
    appendBigEndian32(chunk, body.size());
    // The checksum covers the type and the body but not the length, so these two are joined first.
    const std::string typed = "tEXt" + body;
    chunk += typed;
    appendBigEndian32(chunk,
                      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()),
                            static_cast<uInt>(typed.size())));
    // IHDR must stay the first chunk, so the text goes directly behind it.
    png.insert(afterHeader, chunk);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing here brings out errors in writing the buffered bytes, which the destructor would
    // drop silently.
    if (!out.write(png.data(), static_cast<std::streamsize>(png.size())) || !out.flush()) {
        fail("cannot write " + path);
    }
}
