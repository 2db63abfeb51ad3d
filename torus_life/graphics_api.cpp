// graphics_api: SDL's choice of renderer driver, followed as SDL makes it.
#include "graphics_api.h"

#include <strings.h>

#include <cstring>

GraphicsApi graphicsApiOf(const char* driverName)
{
    static const struct {
        const char* name;
        GraphicsApi api;
    } known[] = {{"opengl", GraphicsApi::openGL},
                 {"opengles2", GraphicsApi::openGLES2},
                 {"opengles", GraphicsApi::openGLES}};
    for (const auto& driver : known) {
        // The null test comes before strcmp, which must not be given a null pointer, so a null
        // name matches no entry and ends as none.
        if (driverName != nullptr && std::strcmp(driverName, driver.name) == 0) {
            return driver.api;
        }
    }
    return GraphicsApi::none;
}

// The driver the name names, case aside; -1 for none or null.
static int driverNamed(const std::vector<RenderDriverFacts>& drivers, const char* name)
{
    // A null name fails the loop condition at once, so an unset hint gives the same -1 as a name
    // not in the list.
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
    // These values turn the texture off, so no other driver touches the window; a null hint must
    // skip the comparisons.
    if (framebufferHint != nullptr &&
        (std::strcmp(framebufferHint, "0") == 0 || strcasecmp(framebufferHint, "false") == 0 ||
         strcasecmp(framebufferHint, "software") == 0)) {
        return -1;
    }
    const int named = driverNamed(drivers, framebufferHint);
    // An unknown hint, or one naming the software driver in the list, falls through to the search
    // below.
    if (named >= 0 && !isSoftware(drivers[static_cast<size_t>(named)])) {
        return named;
    }
    return firstDriverWhere(drivers, [](const RenderDriverFacts& d) { return !isSoftware(d); });
}

GraphicsApi windowGraphicsApi(const std::vector<RenderDriverFacts>& drivers, const char* renderHint,
                              const char* framebufferHint, unsigned wantedFlags)
{
    int first = driverNamed(drivers, renderHint);
    // A driver found by name is kept without a look at its flags; wantedFlags only decides when
    // the hint is null or matches nothing.
    if (first < 0) {
        first = firstDriverWhere(drivers, [wantedFlags](const RenderDriverFacts& d) {
            // Every wanted bit must be present: with wantedFlags 6, a driver with flags 2 gives 2
            // and is passed over, while one with 14 gives 6 and is taken.
            return (d.flags & wantedFlags) == wantedFlags;
        });
    }
    // The software driver needs no graphics API itself, so the answer becomes that of the driver
    // showing its surface, or -1 when there is none.
    if (first >= 0 && isSoftware(drivers[static_cast<size_t>(first)])) {
        first = surfaceTextureDriver(drivers, framebufferHint);
    }
    return first >= 0 ? graphicsApiOf(drivers[static_cast<size_t>(first)].name) : GraphicsApi::none;
}
