// screen: the set-up's check for a display and its choice of window for the
// renderer, the frame loop's pacing, and where the background's key legend
// lands and whether it is shown.
#include "screen.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

// The video drivers SDL falls back to on its own that show nothing.
static bool showsNothing(const char* driver)
{
    static const char* const unseen[] = {"offscreen", "dummy", "evdev"};
    for (const char* name : unseen) {
        if (strcasecmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the comma-separated list names driver, as SDL reads it (case does
// not matter).
static bool namesDriver(const char* list, const char* driver)
{
    if (list == nullptr) {
        return false;
    }
    const std::string names(list);
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        if (strcasecmp(names.substr(start, end - start).c_str(), driver) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

static bool isSet(const char* variable)
{
    return variable != nullptr && variable[0] != '\0';
}

// bounded_life/fenetre.cpp has its twin, piloteInvisibleNonDemande.
const char* noDisplayMessage(const char* chosenDriver, const char* requestedDrivers,
                             const char* display, const char* waylandDisplay)
{
    if (chosenDriver == nullptr || !showsNothing(chosenDriver) ||
        namesDriver(requestedDrivers, chosenDriver)) {
        return nullptr;
    }
    if (!isSet(display) && !isSet(waylandDisplay)) {
        return "No display found: DISPLAY is not set";
    }
    return "No display found: cannot open the display";
}

long long framePauseMicros(long long sinceFrameStart, int refreshRate)
{
    const long long period = 1000000LL / (refreshRate > 0 ? refreshRate : 60);
    // Less than three quarters of a period: the present did not wait.
    if (sinceFrameStart < 0 || sinceFrameStart >= period * 3 / 4) {
        return 0;
    }
    return period - sinceFrameStart;
}

bool frameWanted(bool shownAny, const FrameContent& shown, const FrameContent& now,
                 bool windowEvent, long long sinceShownMicros, long long sinceStartMicros)
{
    if (!shownAny || windowEvent || sinceStartMicros < frameSettleMicros) {
        return true;
    }
    const bool sameContent = shown.gameState == now.gameState && shown.mapSize == now.mapSize &&
                             shown.mapVersion == now.mapVersion;
    return !sameContent || sinceShownMicros < 0 || sinceShownMicros >= frameBackstopMicros;
}

const char legendMarkKeyword[] = "torus_life legend";

static long long bigEndian32(const unsigned char* at)
{
    return static_cast<long long>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// The box a mark's text "left top width height" names, or an empty one when
// the text is anything else or the box does not lie in the left half of an
// imageW x imageH image.
static PixelBox markedBox(const std::string& text, long long imageW, long long imageH)
{
    int left = 0, top = 0, width = 0, height = 0, used = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d%n", &left, &top, &width, &height, &used) != 4 ||
        static_cast<size_t>(used) != text.size() || left < 0 || top < 0 || width <= 0 ||
        height <= 0 || 2LL * (left + static_cast<long long>(width)) > imageW ||
        top + static_cast<long long>(height) > imageH) {
        return PixelBox{};
    }
    return PixelBox{left, top, left + width, top + height};
}

PixelBox legendMarkOf(const unsigned char* png, long long size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png == nullptr || size < 8 || std::memcmp(png, signature, 8) != 0) {
        return PixelBox{};
    }
    long long imageW = 0, imageH = 0;
    // Each chunk: its length, its type, its body, then a 4-byte check.
    for (long long at = 8; at + 8 <= size;) {
        const long long length = bigEndian32(png + at);
        const std::string type(reinterpret_cast<const char*>(png + at + 4), 4);
        const unsigned char* body = png + at + 8;
        if (type == "IDAT" || type == "IEND" || at + 12 + length > size) {
            break;
        }
        if (type == "IHDR" && length >= 8) {
            imageW = bigEndian32(body);
            imageH = bigEndian32(body + 4);
        }
        const long long keywordSize = sizeof legendMarkKeyword; // with its terminating zero
        if (type == "tEXt" && length >= keywordSize &&
            std::memcmp(body, legendMarkKeyword, keywordSize) == 0) {
            const std::string text(reinterpret_cast<const char*>(body + keywordSize),
                                   static_cast<size_t>(length - keywordSize));
            return markedBox(text, imageW, imageH);
        }
        at += 12 + length;
    }
    return PixelBox{};
}

// v * screen / image rounded down or up, in 64 bits so that no display
// overflows it.
static int scaledDown(int v, int screen, int image)
{
    return static_cast<int>(static_cast<long long>(v) * screen / image);
}

static int scaledUp(int v, int screen, int image)
{
    return static_cast<int>((static_cast<long long>(v) * screen + image - 1) / image);
}

PixelBox legendOnScreen(const PixelBox& inImage, int imageW, int imageH, int screenW, int screenH)
{
    if (inImage.right <= inImage.left || imageW <= 0 || imageH <= 0) {
        return PixelBox{};
    }
    return PixelBox{scaledDown(inImage.left, screenW, imageW) - 1,
                    scaledDown(inImage.top, screenH, imageH) - 1,
                    scaledUp(inImage.right, screenW, imageW) + 1,
                    scaledUp(inImage.bottom, screenH, imageH) + 1};
}

bool legendFitsBeside(const PixelBox& onScreen, int columnWidth, int boardLeft)
{
    return onScreen.left >= columnWidth && onScreen.right <= boardLeft;
}

GraphicsApi graphicsApiOf(const char* driverName)
{
    static const struct {
        const char* name;
        GraphicsApi api;
    } known[] = {{"opengl", GraphicsApi::openGL},
                 {"opengles2", GraphicsApi::openGLES2},
                 {"opengles", GraphicsApi::openGLES}};
    for (const auto& driver : known) {
        if (driverName != nullptr && std::strcmp(driverName, driver.name) == 0) {
            return driver.api;
        }
    }
    return GraphicsApi::none;
}

// The driver the name names, case aside; -1 for none or null.
static int driverNamed(const std::vector<RenderDriverFacts>& drivers, const char* name)
{
    for (size_t i = 0; name != nullptr && i < drivers.size(); ++i) {
        if (strcasecmp(drivers[i].name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The first driver that passes wanted; -1 for none.
template <typename Wanted>
static int firstDriverWhere(const std::vector<RenderDriverFacts>& drivers, Wanted wanted)
{
    for (size_t i = 0; i < drivers.size(); ++i) {
        if (wanted(drivers[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

static bool isSoftware(const RenderDriverFacts& driver)
{
    return std::strcmp(driver.name, "software") == 0;
}

// The driver whose texture SDL shows the software renderer's surface with;
// -1 where it shows the surface itself.
static int surfaceTextureDriver(const std::vector<RenderDriverFacts>& drivers,
                                const char* framebufferHint)
{
    if (framebufferHint != nullptr &&
        (std::strcmp(framebufferHint, "0") == 0 || strcasecmp(framebufferHint, "false") == 0 ||
         strcasecmp(framebufferHint, "software") == 0)) {
        return -1;
    }
    const int named = driverNamed(drivers, framebufferHint);
    if (named >= 0 && !isSoftware(drivers[static_cast<size_t>(named)])) {
        return named;
    }
    return firstDriverWhere(drivers, [](const RenderDriverFacts& d) { return !isSoftware(d); });
}

GraphicsApi windowGraphicsApi(const std::vector<RenderDriverFacts>& drivers, const char* renderHint,
                              const char* framebufferHint, unsigned wantedFlags)
{
    int first = driverNamed(drivers, renderHint);
    if (first < 0) {
        first = firstDriverWhere(drivers, [wantedFlags](const RenderDriverFacts& d) {
            return (d.flags & wantedFlags) == wantedFlags;
        });
    }
    if (first >= 0 && isSoftware(drivers[static_cast<size_t>(first)])) {
        first = surfaceTextureDriver(drivers, framebufferHint);
    }
    return first >= 0 ? graphicsApiOf(drivers[static_cast<size_t>(first)].name) : GraphicsApi::none;
}
