// Where the game takes SDL's software renderer instead of OpenGL.
#include "renderer_choice.h"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(isSoftwareRasterizer(c.glRenderer), c.software)
            << (c.glRenderer != nullptr ? c.glRenderer : "null");
    }
}

TEST(RendererChoice, OnlyAnOpenGLWindowWithNoDriverNamedIsAsked)
{
    const struct {
        const char* renderHint;
        GraphicsApi windowApi;
        bool open;
    } cases[] = {
        {nullptr, GraphicsApi::openGL, true},
        {nullptr, GraphicsApi::openGLES2, true},
        {nullptr, GraphicsApi::openGLES, true},
        {nullptr, GraphicsApi::none, false},
        {"opengl", GraphicsApi::openGL, false},
        {"OpenGL", GraphicsApi::openGL, false},
        {"software", GraphicsApi::openGL, false},
        {"opengles2", GraphicsApi::openGLES2, false},
        {"no-such-driver", GraphicsApi::openGL, false},
        {"", GraphicsApi::openGL, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rendererChoiceIsOpen(c.renderHint, c.windowApi), c.open)
            << (c.renderHint != nullptr ? c.renderHint : "null") << " "
            << static_cast<int>(c.windowApi);
    }
}

} // namespace
