// display_check: a driver SDL fell back to by itself that shows nothing,
// told apart from one the environment asked for.
#include "display_check.h"

#include <strings.h>

#include <string>

// The video drivers whose windows nobody sees: offscreen, dummy, and evdev,
// the dummy driver reading its input from the kernel's evdev devices. Twin
// of bounded_life/fenetre.cpp's piloteInvisible.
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
