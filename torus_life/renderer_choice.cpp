// renderer_choice: which OpenGL counts as drawn in software.
#include "renderer_choice.h"

#include <cctype>
#include <cstring>
#include <string>

// Both tests work on strings alone and keep no state: one compares SDL's driver name exactly, the
// other searches a lower-cased copy of OpenGL's answer.
bool rendererChoiceIsOpen(const char* renderHint, GraphicsApi windowApi, const char* videoDriver)
{
    return renderHint == nullptr && windowApi != GraphicsApi::none && videoDriver != nullptr &&
           std::strcmp(videoDriver, "x11") == 0;
}

static std::string lowerCase(const char* text)
{
    std::string lower(text);
    for (char& c : lower) {
        // A negative char other than EOF is undefined for tolower, hence the unsigned step.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool isSoftwareRasterizer(const char* glRenderer)
{
    if (glRenderer == nullptr) {
        return false;
    }
    const std::string name = lowerCase(glRenderer);
    // Entries must be lower case, as name is; "Mesa LLVMpipe" becomes "mesa llvmpipe" and matches
    // the first.
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}
