// paint: the drawing kit of resgen. RGBA images are SDL surfaces; shapes and lettering are
// first made into masks (coverage per pixel), then painted in flat or vertical-gradient colour,
// blurred into shadows and laid over one another.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

// A mask holds one coverage value in 0..1 per pixel of the image it belongs to, row by row
// (index y * width + x); most masks are the size of the image they are painted on.
using Mask = std::vector<float>;

// Prints "resgen: what" on standard error and ends the process with status 1.
[[noreturn]] void fail(const std::string& what);

float clamp01(float v);

// Coverage of a pixel whose centre lies d pixels outside a shape's edge (negative inside).
float coverage(float d);

// a at t = 0 to b at t = 1, alpha included; t is clamped to 0..1.
SDL_Color mixColor(SDL_Color a, SDL_Color b, float t);

// An empty, fully transparent RGBA image: bytes r, g, b, a in memory. Fails the run when
// SDL cannot allocate it.
SDL_Surface* newImage(int w, int h);

// Paints colour c over the pixel with opacity c.a * cover (straight alpha, "over"); pixels
// outside the image are skipped.
void blendPixel(SDL_Surface* s, int x, int y, SDL_Color c, float cover);

// An image-sized mask of the rectangle centred on (cx, cy), half sizes hw by hh, corners
// rounded with radius r (r = hh gives a pill), anti-aliased.
Mask roundRectMask(int w, int h, float cx, float cy, float hw, float hh, float r);

// An image-sized mask of a triangle pointing right: left edge at x, tw wide, th tall,
// vertically centred on cy.
Mask triangleMask(int w, int h, float x, float cy, float tw, float th);

// The lettering of text as TTF_RenderUTF8_Blended draws it, cropped to its ink; the mask
// size goes to w and h. Fails the run when the text cannot be drawn or has no ink.
Mask textMask(TTF_Font* font, const char* text, int& w, int& h);

// The whole line of text as TTF_RenderUTF8_Blended draws it, not cropped: w is its advance,
// h the font's height, and the baseline lies TTF_FontAscent pixels below the top, so pieces
// of one line drawn side by side share their baseline. Fails the run as textMask does.
Mask lineMask(TTF_Font* font, const char* text, int& w, int& h);

// An image-sized mask of an arrow len pixels long from tail to tip, centred on (cx, cy),
// pointing along (dx, dy), one of the four axis directions: a shaft and a triangular head.
Mask arrowMask(int w, int h, float cx, float cy, float len, int dx, int dy);

// Copies the sw by sh mask src into the dw-wide mask dst with its corner at (dx, dy),
// keeping the larger coverage where they overlap.
void stampMask(Mask& dst, int dw, const Mask& src, int sw, int sh, int dx, int dy);

// The larger coverage of a and b at each pixel; both of one size.
Mask unionMask(const Mask& a, const Mask& b);

// A copy of the w-wide mask src after three box-blur passes each way, close to a Gaussian of
// about radius pixels: soft shadows. Coverage near the image edges fades, never wraps.
Mask blurred(const Mask& src, int w, int radius);

// Paints a mask of the image's own size, shifted by (dx, dy), in a vertical gradient from
// top (at row y0) to bottom (at row y1).
void paintMask(SDL_Surface* s, const Mask& m, int dx, int dy, SDL_Color top, SDL_Color bottom,
               int y0, int y1);

// Paints the mw-wide mask m (any size) in colour c with its top-left corner at (x, y) of s;
// what falls outside s is skipped.
void paintMaskAt(SDL_Surface* s, const Mask& m, int mw, int x, int y, SDL_Color c);

// The alpha of every pixel of an RGBA image, as a mask.
Mask alphaMask(const SDL_Surface* s);

// Lays the RGBA image src over dst, both of one size.
void composeOver(SDL_Surface* dst, const SDL_Surface* src);

// Lays the RGBA image src over dst with its corner at (dx, dy); what falls outside is skipped.
void composeOverAt(SDL_Surface* dst, const SDL_Surface* src, int dx, int dy);

// Averages every 2 x 2 block of s (even sizes) and writes the average back to its four pixels:
// an image drawn at twice the size it is shown at then shows the same anti-aliased picture
// whether the renderer samples the nearest pixel or filters.
void sharpAtHalfSize(SDL_Surface* s);

// Writes s as folder/name with IMG_SavePNG and frees it; fails the run when it cannot.
void savePng(SDL_Surface* s, const std::string& folder, const char* name);

// Puts a tEXt chunk of keyword and text into the PNG file at path, right after its header,
// where a reader finds it before the image data; fails the run when it cannot.
void addPngText(const std::string& path, const char* keyword, const std::string& text);
