// The set-up's check for a display and its window for the renderer, and the frame loop's
// pacing.
#include "screen.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// The last four inputs go to noDisplayMessage in this order: the driver in use, the list of
// drivers asked for, and the values of the X11 and Wayland display variables, null when unset.
struct DisplayCase {
    const char* what;
    const char* chosen;
    const char* requested;
    const char* display;
    const char* wayland;
    const char* message; // null: the set-up goes on
};

// Only offscreen and dummy can fail here, and only if the request does not name them. Names in the
// comma-separated request are compared whole and without regard to case: "x11,offscreen" and
// "OffScreen" excuse offscreen, "offscreens" does not. The message then depends on the two
// variables: both null or empty gives the first text, either one set gives the second, as with
// wayland-9 and no DISPLAY.
TEST(NoDisplay, OnlyADriverSdlFellBackToThatShowsNothingFails)
{
    const char* unset = "No display found: DISPLAY is not set";
    const char* unusable = "No display found: cannot open the display";
    const DisplayCase cases[] = {
        {"X11", "x11", nullptr, ":0", nullptr, nullptr},
        {"Wayland", "wayland", nullptr, nullptr, "wayland-0", nullptr},
        {"a console's KMS/DRM", "KMSDRM", nullptr, nullptr, nullptr, nullptr},
        {"offscreen, nothing set", "offscreen", nullptr, nullptr, nullptr, unset},
        {"offscreen, empty variables", "offscreen", nullptr, "", "", unset},
        {"offscreen, DISPLAY names no server", "offscreen", nullptr, ":99", nullptr, unusable},
        {"offscreen, Wayland socket gone", "offscreen", nullptr, nullptr, "wayland-9", unusable},
        {"dummy, not asked for", "dummy", nullptr, nullptr, nullptr, unset},
        {"dummy, asked for", "dummy", "dummy", nullptr, nullptr, nullptr},
        {"offscreen, asked for in another case", "offscreen", "OffScreen", nullptr, nullptr,
         nullptr},
        {"offscreen, in a list", "offscreen", "x11,offscreen", nullptr, nullptr, nullptr},
        {"offscreen, only x11 asked for", "offscreen", "x11", nullptr, nullptr, unset},
        {"offscreen, a longer name asked for", "offscreen", "offscreens", nullptr, nullptr, unset},
        {"no driver at all", nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const char* got = noDisplayMessage(c.chosen, c.requested, c.display, c.wayland);
        if (c.message == nullptr) {
            EXPECT_EQ(got, nullptr) << got;
        } else {
            // Stops the test here, since building a std::string from null is undefined.
            ASSERT_NE(got, nullptr);
            // Compared as a std::string because EXPECT_EQ on two char pointers would compare
            // addresses.
            EXPECT_EQ(std::string(got), c.message);
        }
    }
}

struct PauseCase {
    long long sinceFrameStart; // microseconds
    int refreshRate;
    long long pause;
};

// The pause is the period less the time already spent, or nothing once three quarters of the
// period have passed. At 60 Hz, 12498 us leaves 16666 - 12498 = 4168, while 12499 has reached the
// limit and gives 0. At 144 Hz the limit is 5208 us, so 1000 leaves 5944 and 6000 leaves nothing.
TEST(FramePacing, WaitsOutThePeriodOnlyAfterAPresentThatDidNotWait)
{
    // Rates of 0 and below matter because the period comes from dividing by the rate; they must
    // give the same pause as 60.
    const PauseCase cases[] = {
        // 60 Hz: a period of 16666 us; a present back before three quarters
        // of it (12499 us) did not wait.
        {0, 60, 16666},
        {2000, 60, 14666},
        {12498, 60, 4168},
        {12499, 60, 0},
        {16000, 60, 0},
        {40000, 60, 0},
        // Unknown rates count as 60 Hz.
        {2000, 0, 14666},
        {2000, -1, 14666},
        // 144 Hz: 6944 us.
        {1000, 144, 5944},
        {6000, 144, 0},
        // A clock read backwards waits nothing.
        {-5, 60, 0},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sinceFrameStart) + " us at " + std::to_string(c.refreshRate) +
                     " Hz");
        EXPECT_EQ(framePauseMicros(c.sinceFrameStart, c.refreshRate), c.pause);
    }
}

// When shownAny is false there is no last picture, so shown is left at its default and sinceShown
// at 0.
struct FrameCase {
    const char* what;
    bool shownAny;
    FrameContent shown;
    FrameContent now;
    bool windowEvent;
    long long sinceShown; // microseconds
    long long sinceStart;
    bool wanted;
};

// One reason is enough to draw: nothing shown yet, still settling, a window event, changed
// content, the backstop reached, or a negative time since the last picture. The rows expecting
// false have none of these.
TEST(FrameSkipping, DrawsOnlyWhatMayDifferFromTheLastPicture)
{
    // The first number is 0 on the menu and 1 in the game, the second is the one Up and Down
    // change, and the third is the count that a click or a step moves on.
    const FrameContent menu{0, 20, 0};
    const FrameContent game{1, 20, 7};
    const long long settled = 5000000; // long after start-up
    const long long justShown = 16666; // one period at 60 Hz
    // The two limits close on opposite sides. The backstop draws at exactly frameBackstopMicros
    // and not one microsecond earlier; the settling draws up to frameSettleMicros - 1 and has
    // ended at frameSettleMicros.
    const long long nearBackstop = frameBackstopMicros - 1;
    // Content is tested for any difference, not for growth. A count that wraps from its highest
    // value to 0 must still draw, which a "greater than" test would miss, and so must a switch
    // from menu to game with the count unchanged.
    const FrameCase cases[] = {
        {"the first frame", false, {}, menu, false, 0, 0, true},
        {"the first frame, late", false, {}, menu, false, 0, settled, true},
        {"settling after start-up", true, menu, menu, false, justShown, 0, true},
        {"the last pass of the settling", true, menu, menu, false, justShown, frameSettleMicros - 1,
         true},
        {"an idle menu", true, menu, menu, false, justShown, frameSettleMicros, false},
        {"an idle menu, just before the backstop", true, menu, menu, false, nearBackstop, settled,
         false},
        {"an idle menu at the backstop", true, menu, menu, false, frameBackstopMicros, settled,
         true},
        {"an idle game", true, game, game, false, justShown, settled, false},
        {"an idle game long after the backstop", true, game, game, false, 10000000, settled, true},
        {"Up on the menu", true, menu, {0, 21, 0}, false, justShown, settled, true},
        {"Down on the menu", true, menu, {0, 19, 0}, false, justShown, settled, true},
        {"the first game frame", true, menu, {1, 20, 1}, false, justShown, settled, true},
        {"the first game frame, same count",
         true,
         {0, 20, 1},
         {1, 20, 1},
         false,
         justShown,
         settled,
         true},
        {"a click or a step", true, game, {1, 20, 8}, false, justShown, settled, true},
        {"the count wrapped round",
         true,
         {1, 20, ~0ULL},
         {1, 20, 0},
         false,
         justShown,
         settled,
         true},
        {"a window event on the menu", true, menu, menu, true, justShown, settled, true},
        {"a window event in the game", true, game, game, true, 0, settled, true},
        {"a clock read backwards", true, game, game, false, -1, settled, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            frameWanted(c.shownAny, c.shown, c.now, c.windowEvent, c.sinceShown, c.sinceStart),
            c.wanted);
    }
}

// ---- the background's legend ------------------------------------------------

std::string bigEndian(unsigned v)
{
    // PNG stores its integers with the highest byte first: 1920 becomes 0, 0, 7, 128. The braced
    // list builds a string of exactly four characters, so zero bytes are kept.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG chunk; the reader never looks at the check, so it is a placeholder.
std::string chunk(const std::string& type, const std::string& body)
{
    // The length counts the body alone, not the type or the check. Each chunk is therefore 12
    // bytes longer than its body, and the placeholder must stay four characters long.
    return bigEndian(static_cast<unsigned>(body.size())) + type + body + "CRC.";
}

// A zero byte parts the keyword from the words. It is built with a count because the literal "\0"
// would convert to an empty string.
std::string text(const std::string& keyword, const std::string& words)
{
    return chunk("tEXt", keyword + std::string(1, '\0') + words);
}

// The start of a PNG file of a w x h RGBA image, then the given chunks.
std::string png(unsigned w, unsigned h, const std::string& chunks)
{
    // The s suffix keeps the three zero bytes at the end of the header's body, which would
    // otherwise be cut at the first zero. The body is 13 bytes, so signature and header chunk
    // together take 8 + 25 = 33.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", bigEndian(w) + bigEndian(h) + "\x08\x06\0\0\0"s) +
           chunks;
}

struct MarkCase {
    const char* what;
    std::string file;
    PixelBox box; // all zero: no legend
};

// The four numbers are left, top, width and height, while PixelBox holds edges: 214 + 144 = 358
// and 430 + 170 = 600. A mark that breaks a rule gives the all-zero box, never a partly filled or
// clipped one.
TEST(LegendMark, OnlyAWellFormedMarkBeforeTheImageDataNamesABox)
{
    const std::string mark = text("torus_life legend", "214 430 144 170");
    const std::string data = chunk("IDAT", "pixels");
    const PixelBox box{214, 430, 358, 600};
    const PixelBox none{};
    // The limits are tried from both sides. The box may reach the middle of the image but not
    // cross it: 900 + 60 = 960 is accepted for a width of 1920, 900 + 61 is not. Its bottom may
    // not pass the height, and 1000 + 81 = 1081 exceeds 1080. The cut row keeps the 33 header
    // bytes and 30 of the mark's 45.
    const MarkCase cases[] = {
        {"right after the header", png(1920, 1080, mark + data), box},
        {"after other text", png(1920, 1080, text("Software", "paint") + mark + data), box},
        {"the file cut after the mark", png(1920, 1080, mark), box},
        {"no mark", png(1920, 1080, data), none},
        {"another keyword", png(1920, 1080, text("Comment", "214 430 144 170") + data), none},
        {"a longer keyword", png(1920, 1080, text("torus_life legends", "214 430 144 170")), none},
        {"after the image data", png(1920, 1080, data + mark), none},
        {"cut inside the mark", png(1920, 1080, mark).substr(0, 33 + 30), none},
        {"three numbers", png(1920, 1080, text("torus_life legend", "214 430 144")), none},
        {"five numbers", png(1920, 1080, text("torus_life legend", "214 430 144 170 1")), none},
        {"words after them", png(1920, 1080, text("torus_life legend", "214 430 144 170 x")), none},
        {"a negative edge", png(1920, 1080, text("torus_life legend", "-1 430 144 170")), none},
        {"no width", png(1920, 1080, text("torus_life legend", "214 430 0 170")), none},
        {"across the middle", png(1920, 1080, text("torus_life legend", "900 430 61 170")), none},
        {"up to the middle", png(1920, 1080, text("torus_life legend", "900 430 60 170")),
         PixelBox{900, 430, 960, 600}},
        {"below the image", png(1920, 1080, text("torus_life legend", "214 1000 144 81")), none},
        {"a smaller image", png(640, 360, mark), none},
        {"not a PNG", "GIF89a" + mark, none},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.file.data());
        // The size is passed separately because the data contains zero bytes and cannot be
        // measured as a C string.
        const PixelBox got = legendMarkOf(bytes, static_cast<long long>(c.file.size()));
        EXPECT_EQ(got.left, c.box.left);
        EXPECT_EQ(got.top, c.box.top);
        EXPECT_EQ(got.right, c.box.right);
        EXPECT_EQ(got.bottom, c.box.bottom);
    }
}

// Only the bytes read are looked at: with the whole file in memory past them,
// a mark cut anywhere before the end of its check names no box, whatever its
// length says.
TEST(LegendMark, NoByteBeyondThoseReadIsLookedAt)
{
    const std::string mark = text("torus_life legend", "214 430 144 170");
    const std::string file = png(1920, 1080, mark + chunk("IDAT", "pixels"));
    const std::size_t header = png(1920, 1080, "").size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    // Runs up to and including the full size, so the complete file is tried as well as every
    // shorter read.
    for (std::size_t read = 0; read <= file.size(); ++read) {
        const PixelBox got = legendMarkOf(bytes, static_cast<long long>(read));
        // The header takes 33 bytes and the mark 45, so the box first appears at 78 bytes read; at
        // 77, with one byte of the check absent, it must still be empty.
        EXPECT_EQ(got.right, read >= header + mark.size() ? 358 : 0) << read << " bytes read";
    }
}

// The side n only labels a failure. What legendFitsBeside receives is boardLeft, which must be
// worked out by hand for a new row: a board 1080 wide on a 1920 screen starts at (1920 - 1080) / 2
// = 420.
struct StripCase {
    int w, h, n;
    PixelBox onScreen;
    int boardLeft;
    bool fits;
};

TEST(LegendOnScreen, ShowsOnlyWholeBetweenTheColumnAndTheBoard)
{
    // The shipped legend, 214, 430, 144 x 170 of a 1920 x 1080 background, beside a column
    // of 150. The box is scaled, rounded outwards and widened by a pixel each way.
    const PixelBox legend{214, 430, 358, 600};
    // At 1366 x 768 the left edge 214 scales to 152.25, goes down to 152 and then out to 151; the
    // right edge 358 scales to 254.7, goes up to 255 and then out to 256. Touching counts as
    // fitting, as the rows with 270 against 270 and 150 against 150 show.
    const StripCase cases[] = {
        {1920, 1080, 20, {213, 429, 359, 601}, 420, true},
        {1366, 768, 1, {151, 304, 256, 428}, 299, true},
        // 16:10 at 1440 x 900: the box's right edge on the widest board's left edge.
        {1440, 900, 1, {159, 357, 270, 501}, 270, true},
        // 1360 x 768: the box's left edge on the column's right edge.
        {1360, 768, 1, {150, 304, 255, 428}, 296, true},
        // The column's right edge crosses the box on the smaller 16:10, whatever the board.
        {1280, 800, 400, {141, 317, 240, 446}, 440, false},
        // 4:3: the box starts under the column and reaches the board.
        {1024, 768, 20, {113, 304, 192, 428}, 132, false},
        // 4:3 at 1600 x 1200: left of a board of 964 (side 241, cells of 4), not of one of
        // 1200 (side 20).
        {1600, 1200, 241, {177, 476, 300, 668}, 318, true},
        {1600, 1200, 20, {177, 476, 300, 668}, 200, false},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " side " +
                     std::to_string(c.n));
        const PixelBox got = legendOnScreen(legend, 1920, 1080, c.w, c.h);
        EXPECT_EQ(got.left, c.onScreen.left);
        EXPECT_EQ(got.top, c.onScreen.top);
        EXPECT_EQ(got.right, c.onScreen.right);
        EXPECT_EQ(got.bottom, c.onScreen.bottom);
        // Tests the box just computed, already rounded and widened, so the extra pixel each way
        // must also clear the column and the board. The column stays 150 wide on every screen
        // here.
        EXPECT_EQ(legendFitsBeside(got, 150, c.boardLeft), c.fits);
    }
    // Without a column the strip starts at the screen's left edge.
    EXPECT_TRUE(legendFitsBeside(legendOnScreen(legend, 1920, 1080, 1280, 800), 0, 440));
    // An all-zero box is what legendMarkOf gives for a file without a mark; it has to stay unfit
    // after passing through both functions.
    EXPECT_FALSE(legendFitsBeside(legendOnScreen(PixelBox{}, 1920, 1080, 1920, 1080), 150, 420))
        << "no legend";
}

// The order of drivers matters, since the first one that suits is taken. Either hint may be null,
// meaning it is not set.
struct DriverCase {
    const char* what;
    std::vector<RenderDriverFacts> drivers;
    const char* renderHint;
    const char* framebufferHint;
    unsigned wanted;
    GraphicsApi api;
};

// SDL 2's renderer flags: software 1, accelerated 2, vsync 4, target textures 8.
TEST(RendererWindow, TheWindowIsMadeForWhatTheRendererDrawsWith)
{
    // 0xE is accelerated, vsync and target textures (2 + 4 + 8); 0xD is software in place of
    // accelerated (1 + 4 + 8).
    const std::vector<RenderDriverFacts> linux = {
        {"opengl", 0xE}, {"opengles2", 0xE}, {"software", 0xD}};
    const std::vector<RenderDriverFacts> esFirst = {{"opengles2", 0xE}, {"software", 0xD}};
    const std::vector<RenderDriverFacts> softwareOnly = {{"software", 0xD}};
    const GraphicsApi gl = GraphicsApi::openGL;
    const GraphicsApi es2 = GraphicsApi::openGLES2;
    const GraphicsApi none = GraphicsApi::none;
    // Without a usable hint, a driver suits only if it has every wanted flag: 0x6 lacks the 8 in
    // 0xE and is passed over. A render hint that names a driver wins over the flags, so "software"
    // is taken though 0xD lacks the 2. The software renderer then needs a second choice, steered
    // by the framebuffer hint: a driver's name picks that one, "0" or "False" turns the texture
    // off, and "1" or null takes the first driver that is not software.
    const DriverCase cases[] = {
        {"the game's flags pick the first OpenGL driver", linux, nullptr, nullptr, 0xE, gl},
        {"OpenGL ES listed first", esFirst, nullptr, nullptr, 0xE, es2},
        {"hinted by name, case aside", linux, "OpenGLES2", nullptr, 0xE, es2},
        {"a hint no driver answers to", linux, "direct3d", nullptr, 0xE, gl},
        {"vsync dropped by its hint",
         {{"software", 0xD}, {"opengl", 0xE}},
         nullptr,
         nullptr,
         0xA,
         gl},
        {"a driver short of one flag passed over",
         {{"opengles2", 0x6}, {"opengl", 0xE}},
         nullptr,
         nullptr,
         0xE,
         gl},
        {"flags no driver gives", linux, nullptr, nullptr, 0x10, none},
        {"no drivers", {}, nullptr, nullptr, 0xE, none},
        // The software renderer's surface is shown through a texture of another driver.
        {"software: the first other driver's texture", linux, "software", nullptr, 0xE, gl},
        {"software: the texture's driver hinted", linux, "software", "opengles2", 0xE, es2},
        {"software: a texture hint naming software", linux, "software", "software", 0xE, none},
        {"software: the texture turned off", linux, "software", "0", 0xE, none},
        {"software: the texture turned off in words", linux, "software", "False", 0xE, none},
        {"software: the texture on, no driver named", linux, "software", "1", 0xE, gl},
        {"software alone", softwareOnly, "software", nullptr, 0xE, none},
        {"software asked by its flag", linux, nullptr, nullptr, 0x1, gl},
    };
    for (const DriverCase& c : cases) {
        EXPECT_EQ(windowGraphicsApi(c.drivers, c.renderHint, c.framebufferHint, c.wanted), c.api)
            << c.what;
    }

    EXPECT_EQ(graphicsApiOf("opengl"), GraphicsApi::openGL);
    EXPECT_EQ(graphicsApiOf("opengles2"), GraphicsApi::openGLES2);
    EXPECT_EQ(graphicsApiOf("opengles"), GraphicsApi::openGLES);
    // Only whole names count: "openg" is a mere beginning of a known name and gives none, as do
    // the empty string and null.
    for (const char* other : {"software", "direct3d11", "metal", "openg", ""}) {
        EXPECT_EQ(graphicsApiOf(other), GraphicsApi::none) << other;
    }
    EXPECT_EQ(graphicsApiOf(nullptr), GraphicsApi::none);
}

} // namespace
