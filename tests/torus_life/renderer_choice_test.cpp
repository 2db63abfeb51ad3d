// Where the game takes SDL's software renderer instead of OpenGL.
#include "renderer_choice.h"

#include <gtest/gtest.h>

namespace {

// The answer depends on a known name appearing anywhere in the string, in either case. The AMD row
// mentions LLVM 15.0.6 and stays hardware, and "llvm" alone is not enough. The two virgl rows
// differ only in the name inside the parentheses, so the wrapper's own name decides nothing.
TEST(RendererChoice, OpenGLDrawnInSoftwareIsKnownByItsRendererString)
{
    const struct {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"llvmpipe (LLVM 11.0.1, 128 bits)", true},
        {"LLVMPIPE (LLVM 16.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"V3D 4.2", false},
        {"Mali-G52 (Panfrost)", false},
        {"virgl (NVIDIA GeForce RTX 3060/PCIe/SSE2)", false},
        {"llvm", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        // The two values compared are plain booleans, so the streamed string is what tells which
        // row failed.
        EXPECT_EQ(isSoftwareRasterizer(c.glRenderer), c.software)
            << (c.glRenderer != nullptr ? c.glRenderer : "null");
    }
}

// Each refused row breaks one condition while the others hold. A hint that is set closes the
// choice whatever it says, even when it is empty or names no driver; only a null hint leaves it
// open. The video driver is compared with its case, so "X11" is refused where "x11" passes.
TEST(RendererChoice, OnlyAnOpenGLWindowOnX11WithNoDriverNamedIsAsked)
{
    const GraphicsApi gl = GraphicsApi::openGL;
    const struct {
        const char* renderHint;
        GraphicsApi windowApi;
        const char* videoDriver;
        bool open;
    } cases[] = {
        {nullptr, gl, "x11", true},
        {nullptr, GraphicsApi::openGLES2, "x11", true},
        {nullptr, GraphicsApi::openGLES, "x11", true},
        {nullptr, GraphicsApi::none, "x11", false},
        // Wayland has no framebuffer of its own for the software renderer.
        {nullptr, gl, "wayland", false},
        {nullptr, gl, "kmsdrm", false},
        {nullptr, gl, "X11", false},
        {nullptr, gl, nullptr, false},
        {"opengl", gl, "x11", false},
        {"OpenGL", gl, "x11", false},
        {"software", gl, "x11", false},
        {"opengles2", GraphicsApi::openGLES2, "x11", false},
        {"no-such-driver", gl, "x11", false},
        {"", gl, "x11", false},
    };
    for (const auto& c : cases) {
        // The three inputs are printed because the rows carry no names; the API shows as its
        // enumerator's number.
        EXPECT_EQ(rendererChoiceIsOpen(c.renderHint, c.windowApi, c.videoDriver), c.open)
            << (c.renderHint != nullptr ? c.renderHint : "null") << " "
            << static_cast<int>(c.windowApi) << " "
            << (c.videoDriver != nullptr ? c.videoDriver : "null");
    }
}

} // namespace
