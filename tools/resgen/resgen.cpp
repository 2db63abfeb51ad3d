// resgen: draws the four images that torus_life loads from Res/ (title, play button with the
// menu's and the game's keys, column, background with the game's keys) pixel by pixel, with
// SDL_ttf for the lettering, and saves them as PNG; given an icon folder, also the two
// programs' icons.
// scripts/make_res.sh builds and runs it: resgen <output-folder> <font.ttf> [<icon-folder>].
// The icons go to <icon-folder>/<side>/, one folder per side.
#include "icons.h"
#include "keys.h"
#include "legend.h"
#include "lettering.h"
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

static const float PI = 3.14159265f;

// "Game Of Life" in deep blue beside a green glider, both over a soft shadow.
static SDL_Surface* drawTitle(TTF_Font* font)
{
    int tw = 0, th = 0;
    Mask lettering = textMask(font, "Game Of Life", tw, th);
    const int pad = 8, top = 4, bottom = 12;
    const int cell = th / 3; // the glider is as tall as the lettering
    const int gap = th * 3 / 10;
    const int w = pad + 3 * cell + gap + tw + pad, h = top + th + bottom;
    SDL_Surface* s = newImage(w, h);

    static const char* const glider[3] = {".#.", "..#", "###"};
    Mask live(static_cast<size_t>(w) * h), dead(live.size()), letters(live.size());
    float gy = top + (th - 3 * cell) / 2.0f;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            Mask square = roundRectMask(w, h, pad + cell * (c + 0.5f), gy + cell * (r + 0.5f),
                                        cell * 0.42f, cell * 0.42f, cell * 0.12f);
            Mask& into = glider[r][c] == '#' ? live : dead;
            into = unionMask(into, square);
        }
    }
    stampMask(letters, w, lettering, tw, th, pad + 3 * cell + gap, top);

    const SDL_Color shadow{10, 20, 40, 90};
    paintMask(s, blurred(unionMask(live, letters), w, 3), 2, 4, shadow, shadow, 0, h);
    const SDL_Color ghost{40, 64, 100, 36};
    paintMask(s, dead, 0, 0, ghost, ghost, 0, h);
    paintMask(s, live, 0, 0, SDL_Color{80, 196, 118, 255}, SDL_Color{28, 128, 68, 255}, top,
              top + th);
    paintMask(s, letters, 0, 0, SDL_Color{48, 78, 120, 255}, SDL_Color{14, 26, 46, 255}, top,
              top + th);
    return s;
}

// The menu's prompt, at twice the size the menu shows it: a green pill reading
// "PRESS ANY KEY" (no play symbol: a click does nothing there) above the lines with the
// other keys, the menu's and then the game's, which players on screens too narrow for the
// game's legend learn only here. Painted at full size, then made sharp at half size.
static SDL_Surface* drawPlayButton(TTF_Font* labelFont, TTF_Font* hintFont)
{
    const int w = 800, h = 160;
    const float cx = w / 2.0f, cy = 38.0f, hw = 214.0f, hh = 32.0f;
    SDL_Surface* s = newImage(w, h);

    Mask body = roundRectMask(w, h, cx, cy, hw, hh, hh);
    const SDL_Color shadow{0, 0, 0, 90}, rim{20, 92, 50, 255};
    paintMask(s, blurred(body, w, 4), 0, 6, shadow, shadow, 0, h);
    paintMask(s, body, 0, 0, rim, rim, 0, h);
    Mask face = roundRectMask(w, h, cx, cy, hw - 4, hh - 4, hh - 4);
    paintMask(s, face, 0, 0, SDL_Color{98, 208, 130, 255}, SDL_Color{30, 138, 72, 255},
              static_cast<int>(cy - hh), static_cast<int>(cy + hh));
    Mask gloss = roundRectMask(w, h, cx, cy - hh / 2 + 1, hw - 18, hh / 2 - 3, hh / 2 - 3);
    paintMask(s, gloss, 0, 0, SDL_Color{255, 255, 255, 80}, SDL_Color{255, 255, 255, 10},
              static_cast<int>(cy - hh), static_cast<int>(cy));

    int lw = 0, lh = 0;
    Mask label = textMask(labelFont, "PRESS ANY KEY", lw, lh);
    Mask content(static_cast<size_t>(w) * h);
    stampMask(content, w, label, lw, lh, static_cast<int>(std::lround(cx - lw / 2.0f)),
              static_cast<int>(std::lround(cy - lh / 2.0f)));
    const SDL_Color engraved{0, 60, 24, 130};
    paintMask(s, blurred(content, w, 2), 0, 3, engraved, engraved, 0, h);
    paintMask(s, content, 0, 0, SDL_Color{255, 255, 255, 255}, SDL_Color{224, 246, 230, 255},
              static_cast<int>(cy - lh / 2.0f), static_cast<int>(cy + lh / 2.0f));

    // The key lines at the image's foot, a line's height apart, clear of the pill.
    const int pitch = TTF_FontHeight(hintFont);
    const int firstTop = h - 2 - promptLineCount * pitch;
    if (firstTop < cy + hh) {
        fail("the menu's key lines do not fit under the play button's pill");
    }
    for (int line = 0; line < promptLineCount; line++) {
        const int top = firstTop + line * pitch;
        const int width = drawPromptLine(s, hintFont, promptLines[line], 0, top, false);
        if (width > w) {
            fail("the menu's key lines do not fit the play button image");
        }
        drawPromptLine(s, hintFont, promptLines[line], (w - width) / 2, top, true);
    }
    sharpAtHalfSize(s);
    return s;
}

// Marble under a light from the left front: b = 0 is the deepest shade, 1 full light.
static SDL_Color stone(float b)
{
    return mixColor(SDL_Color{92, 82, 72, 255}, SDL_Color{250, 246, 236, 255}, b);
}

// Brightness of a vertical surface whose normal turns n radians from the viewer to the right.
static float lighting(float n)
{
    return 0.28f + 0.76f * std::max(0.0f, std::cos(n + 0.55f));
}

// One horizontal moulding of the column, rows y0 to y1 - 1, half as wide as half. profile 1
// swells by bulge in the middle (torus), -1 narrows (scotia), 0 is straight; a round one is
// shaded as a cylinder, a square one (slab) as a flat face with a lit top and a dark foot.
static void drawBand(SDL_Surface* s, int y0, int y1, float half, float bulge, int profile,
                     bool round)
{
    const float cx = s->w / 2.0f;
    for (int y = y0; y < y1; y++) {
        float v = (y + 0.5f - y0) / (y1 - y0) * 2.0f - 1.0f; // -1 at the top, 1 at the foot
        float rowHalf = half + bulge * profile * std::sqrt(std::max(0.0f, 1.0f - v * v));
        float vf = 1.0f - 0.3f * profile * v; // light from above: a torus is bright on top
        if (profile == 0 && y - y0 < 2) {
            vf = 1.12f;
        } else if (profile == 0 && y1 - y <= 2) {
            vf = 0.72f;
        }
        for (int x = 0; x < s->w; x++) {
            float dx = x + 0.5f - cx;
            float n = round ? std::asin(std::max(-1.0f, std::min(1.0f, dx / rowHalf))) : 0.0f;
            float b = lighting(n) * vf;
            if (!round) {
                b *= 1.03f - 0.1f * (dx / rowHalf + 1.0f) / 2.0f; // a flat face dims to the right
            }
            if (!round && std::fabs(dx) > rowHalf - 2.0f) {
                b *= dx > 0 ? 0.78f : 1.08f;
            }
            blendPixel(s, x, y, stone(b), coverage(std::fabs(dx) - rowHalf));
        }
    }
}

// The fluted shaft, rows y0 to y1 - 1: 24 concave flutes round the cylinder, 12 in view,
// parted by narrow flat fillets. Every row is the same, so the shaft stretches cleanly.
static void drawShaft(SDL_Surface* s, int y0, int y1, float half)
{
    const float step = 2.0f * PI / 24.0f, fillet = 0.16f;
    const float cx = s->w / 2.0f;
    for (int x = 0; x < s->w; x++) {
        float dx = x + 0.5f - cx;
        float phi = std::asin(std::max(-0.999f, std::min(0.999f, dx / half)));
        float u = std::fmod(phi + PI / 2.0f, step) / step;
        float n = phi, depth = 1.0f;
        if (u > fillet / 2 && u < 1.0f - fillet / 2) {
            float t = (u - fillet / 2) / (1.0f - fillet); // 0..1 across the channel
            n = phi + 0.8f * (1.0f - 2.0f * t);           // a hollow faces away from its middle
            depth = 1.0f - 0.18f * std::sin(PI * t);
        }
        SDL_Color c = stone(lighting(n) * depth);
        float cover = coverage(std::fabs(dx) - half);
        for (int y = y0; y < y1; y++) {
            blendPixel(s, x, y, c, cover);
        }
    }
}

// An Ionic volute: a lit cushion with a spiral groove winding out from a small eye.
static void drawVolute(SDL_Surface* s, float cx, float cy, float r, bool left)
{
    const float pitch = r / 2.3f; // distance between two turns of the groove
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; y++) {
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            float nx = dx / r, ny = dy / r;
            float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            float b = 0.45f + 0.6f * std::max(0.0f, -0.5f * nx - 0.4f * ny + 0.77f * nz);
            float theta = std::atan2(dy, left ? -dx : dx); // mirrored: both wind the same way
            float turns = d / pitch - theta / (2.0f * PI);
            float groove = std::fabs(turns - std::round(turns)) * pitch;
            if (d < pitch * 0.55f) {
                b = 0.6f;
            } else {
                b *= 1.0f - 0.5f * clamp01(1.7f - groove);
            }
            blendPixel(s, x, y, stone(b), coverage(d - r));
        }
    }
}

// An Ionic column, 150 pixels wide and as tall as a 1080-line screen shows it (H + 100):
// entablature, capital with volutes, fluted shaft, Attic base and steps. The capital and
// the base stay within 120 rows at each end, and the top and bottom slabs reach the edges,
// so the parts cut off beyond the screen are plain stone.
static SDL_Surface* drawColumn()
{
    const int w = columnImageWidth, h = 1180;
    const float half = w / 2.0f;
    SDL_Surface* s = newImage(w, h);
    drawShaft(s, 112, h - 112, 47.0f);
    // Entablature, in three fasciae, and the capital.
    drawBand(s, 0, 28, half, 0, 0, false);
    drawBand(s, 28, 52, half - 1.5f, 0, 0, false);
    drawBand(s, 52, 72, half - 3.0f, 0, 0, false);
    drawBand(s, 72, 82, 66.0f, 0, 0, false);
    drawBand(s, 82, 98, 56.0f, 0, 0, false);
    drawBand(s, 96, 110, 48.0f, 4.0f, 1, true);
    drawBand(s, 108, 116, 49.0f, 2.5f, 1, true);
    drawVolute(s, half - 55.0f, 100.0f, 18.0f, true);
    drawVolute(s, half + 55.0f, 100.0f, 18.0f, false);
    // Attic base: upper torus, scotia, lower torus, plinth, then two steps.
    drawBand(s, h - 118, h - 108, 49.0f, 3.0f, 1, true);
    drawBand(s, h - 108, h - 100, 52.0f, 3.0f, -1, true);
    drawBand(s, h - 100, h - 84, 54.0f, 6.0f, 1, true);
    drawBand(s, h - 84, h - 70, 66.0f, 0, 0, false);
    drawBand(s, h - 70, h - 44, half - 2.0f, 0, 0, false);
    drawBand(s, h - 44, h, half, 0, 0, false);

    // A soft shadow to the right lifts the column off the background.
    SDL_Surface* framed = newImage(w, h);
    const SDL_Color shade{40, 50, 70, 70};
    paintMask(framed, blurred(alphaMask(s), w, 3), 4, 2, shade, shade, 0, h);
    composeOver(framed, s);
    SDL_FreeSurface(s);
    return framed;
}

// The legend of the game's keys on a frosted card, painted in a picture of the legend's own
// box, so nothing of it can spill out of that box.
static SDL_Surface* drawLegend(TTF_Font* font)
{
    const int w = legendWidth, h = legendHeight, inset = 4, pad = 8;
    const int pitch = TTF_FontHeight(font) + 2;
    SDL_Surface* s = newImage(w, h);
    const float cx = w / 2.0f, cy = h / 2.0f;
    const float hw = w / 2.0f - inset, hh = h / 2.0f - inset;
    Mask card = roundRectMask(w, h, cx, cy, hw, hh, 10.0f);
    const SDL_Color shadow{20, 30, 50, 50};
    paintMask(s, blurred(card, w, 1), 1, 2, shadow, shadow, 0, h);
    paintMask(s, card, 0, 0, SDL_Color{120, 140, 170, 120}, SDL_Color{120, 140, 170, 120}, 0, h);
    Mask inside = roundRectMask(w, h, cx, cy, hw - 1, hh - 1, 9.0f);
    paintMask(s, inside, 0, 0, SDL_Color{255, 255, 255, 200}, SDL_Color{246, 249, 252, 200}, inset,
              h - inset);

    // The block of lines centred on the card, with at least pad pixels of card around it.
    const int room = w - 2 * (inset + pad);
    int lines = 0;
    const int widest = drawGameKeys(s, font, 0, 0, pitch, room, false, &lines);
    const int textLeft = (w - widest) / 2;
    const int textTop = (h - lines * pitch + 2) / 2;
    if (textLeft < inset + pad || textTop < inset + pad / 2) {
        fail("the game's key legend does not fit its box");
    }
    drawGameKeys(s, font, textLeft, textTop, pitch, room, true, &lines);
    return s;
}

// A calm sky: pale blue at the top to a light grey-white below, brightest behind the board,
// the same mirrored left to right, with the legend of the keys in the band between the left
// column and the board.
static SDL_Surface* drawBackground(TTF_Font* legendFont)
{
    const int w = backgroundImageWidth, h = backgroundImageHeight;
    SDL_Surface* s = newImage(w, h);
    const SDL_Color top{200, 218, 234, 255}, bottom{234, 237, 236, 255}, glow{250, 251, 250, 255};
    for (int y = 0; y < h; y++) {
        SDL_Color c = mixColor(top, bottom, y / static_cast<float>(h - 1));
        for (int x = 0; x < w; x++) {
            float fx = (x + 0.5f) / w - 0.5f, fy = (y + 0.5f) / h - 0.45f;
            float g = 0.55f * std::exp(-(fx * fx * 2.0f + fy * fy) / 0.12f);
            blendPixel(s, x, y, mixColor(c, glow, g), 1.0f);
        }
    }
    SDL_Surface* legend = drawLegend(legendFont);
    composeOverAt(s, legend, legendLeft, legendTop);
    SDL_FreeSurface(legend);
    return s;
}

// Marks the saved background as carrying the legend at its box, in the text chunk torus_life
// looks for (keyword "torus_life legend", text "left top width height"). The sky is the same
// mirrored left to right, and the box lies in the left half: torus_life covers the legend with
// its mirror image where the strip left of the board cannot hold it.
static void markLegend(const std::string& path)
{
    if (2 * (legendLeft + legendWidth) > backgroundImageWidth) {
        fail("the game's key legend does not lie in the background's left half");
    }
    addPngText(path, "torus_life legend",
               std::to_string(legendLeft) + " " + std::to_string(legendTop) + " " +
                   std::to_string(legendWidth) + " " + std::to_string(legendHeight));
}

// The icons' sides, the hicolor theme's sizes the desktops look for; each is drawn at its own
// side, from the 256-pixel design scaled, so that small ones stay sharp.
static const int iconSides[] = {48, 64, 128, 256};

static void makeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        fail("cannot create the folder " + folder + ": " + error.message());
    }
}

static TTF_Font* openFont(const char* path, int points)
{
    TTF_Font* font = TTF_OpenFont(path, points);
    if (font == nullptr) {
        fail(std::string("cannot open the font ") + path + ": " + TTF_GetError());
    }
    return font;
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: resgen <output-folder> <font.ttf> [<icon-folder>]\n");
        return 1;
    }
    const std::string folder = argv[1];
    makeFolder(folder);
    if (TTF_Init() != 0) {
        fail(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    }
    TTF_Font* titleFont = openFont(argv[2], 122);
    TTF_Font* labelFont = openFont(argv[2], 40); // the play button's, at twice its size
    TTF_Font* hintFont = openFont(argv[2], 34);
    TTF_Font* legendFont = openFont(argv[2], legendFontPoints);
    savePng(drawTitle(titleFont), folder, "title.png");
    savePng(drawPlayButton(labelFont, hintFont), folder, "playButton.png");
    savePng(drawColumn(), folder, "column.png");
    savePng(drawBackground(legendFont), folder, "background.png");
    markLegend(folder + "/background.png");
    if (argc == 4) {
        for (int side : iconSides) {
            const std::string sized = std::string(argv[3]) + "/" + std::to_string(side);
            makeFolder(sized);
            savePng(drawTorusIcon(side), sized, "torus_life.png");
            savePng(drawBoundedIcon(side), sized, "bounded_life.png");
        }
    }
    for (TTF_Font* font : {titleFont, labelFont, hintFont, legendFont}) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return 0;
}
