// The graphics API the game's window is made for.
#include "graphics_api.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs windowGraphicsApi over a table of driver lists, hints and wanted flags, and compares the
// answer with the API a window would need. Each row gives the drivers in order with their flags,
// two optional hints where null means unset, and the flags asked for. The loop passes a row's
// fields straight to the function and prints its description on a mismatch. The checks after the
// loop try graphicsApiOf, the mapping from a driver's name to an API, on its own.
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
    // 0xE is 2 + 4 + 8 and 0xD is 1 + 4 + 8, so the wanted 0xE rules out software, which lacks the
    // 2, and the first driver left in the list wins.
    const std::vector<RenderDriverFacts> linux = {
        {"opengl", 0xE}, {"opengles2", 0xE}, {"software", 0xD}};
    const std::vector<RenderDriverFacts> esFirst = {{"opengles2", 0xE}, {"software", 0xD}};
    const std::vector<RenderDriverFacts> softwareOnly = {{"software", 0xD}};
    const GraphicsApi gl = GraphicsApi::openGL;
    const GraphicsApi es2 = GraphicsApi::openGLES2;
    const GraphicsApi none = GraphicsApi::none;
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
        // A row that fails doesn't stop the loop, so one run shows every failing row.
        EXPECT_EQ(windowGraphicsApi(c.drivers, c.renderHint, c.framebufferHint, c.wanted), c.api)
            << c.what;
    }

    EXPECT_EQ(graphicsApiOf("opengl"), GraphicsApi::openGL);
    EXPECT_EQ(graphicsApiOf("opengles2"), GraphicsApi::openGLES2);
    EXPECT_EQ(graphicsApiOf("opengles"), GraphicsApi::openGLES);
    // Names must match whole: "openg" is one letter short of a known name and still gives none, as
    // does the empty string.
    for (const char* other : {"software", "direct3d11", "metal", "openg", ""}) {
        EXPECT_EQ(graphicsApiOf(other), GraphicsApi::none) << other;
    }
    // A null name is valid input and counts as no API.
    EXPECT_EQ(graphicsApiOf(nullptr), GraphicsApi::none);
}

} // namespace
