// screen: the set-up's check for a display and the frame loop's pacing.
#include "screen.h"

#include <strings.h>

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
