// wlinput: the end-to-end tests' own Wayland input client. It connects once to
// $WAYLAND_DISPLAY, adds a virtual keyboard (a US keymap, sent as a file) and a virtual pointer
// to the seat, and stays connected while it reads commands from standard input, one a line;
// the compositor forgets both devices when it exits. Each command is answered "ok" once the
// compositor has handled it (a round trip), so the caller knows its input is in the seat:
//
//     chord CODE...           press the evdev key codes in turn, then release them backwards
//     key CODE press|release  one key's change alone (held, the client repeats it)
//     move X Y                the pointer to (X, Y) of the output
//     button CODE press|release
//
// Usage: wlinput WIDTH HEIGHT (the output's size, for the pointer's absolute motion). It
// prints "ready" once both devices are in place; 1 with a message on a failure, 2 on a bad
// command line.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static wl_display* display = nullptr;
static wl_seat* seat = nullptr;
static zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
static zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
static zwp_virtual_keyboard_v1* keyboard = nullptr;
static zwlr_virtual_pointer_v1* pointer = nullptr;
// The keyboard's modifiers as the keymap sees them, sent with each key that changes them.
static xkb_state* keyState = nullptr;
static uint32_t outputWidth = 0;
static uint32_t outputHeight = 0;

[[noreturn]] static void fail(const std::string& message)
{
    std::fprintf(stderr, "wlinput: %s\n", message.c_str());
    std::exit(1);
}

static void announceGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t)
{
    std::string which = interface;
    if (which == wl_seat_interface.name && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
        keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
        pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

static void forgetGlobal(void*, wl_registry*, uint32_t)
{
}

static const wl_registry_listener registryListener = {announceGlobal, forgetGlobal};

// Milliseconds of a monotonic clock: the events' times, which only need to go forward.
static uint32_t now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The keymap's text in a sealed-size memory file, as the protocol takes it (with its NUL).
static void sendKeymap()
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap == nullptr) {
        fail("cannot compile the us keymap");
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = std::strlen(text) + 1;
    int fd = memfd_create("wlinput-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        fail(std::string("cannot write the keymap: ") + std::strerror(errno));
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    close(fd);
    std::free(text);
    keyState = xkb_state_new(keymap);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

static void roundTrip()
{
    if (wl_display_roundtrip(display) < 0) {
        fail(std::string("the compositor went away: ") + std::strerror(errno));
    }
}

static void connect()
{
    display = wl_display_connect(nullptr);
    if (display == nullptr) {
        fail("cannot connect to the Wayland display");
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    roundTrip();
    if (seat == nullptr || keyboardManager == nullptr || pointerManager == nullptr) {
        fail("the compositor offers no seat, virtual keyboard or virtual pointer");
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
    sendKeymap();
    roundTrip();
}

static void sendKey(uint32_t code, bool down)
{
    uint32_t state = down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    zwp_virtual_keyboard_v1_key(keyboard, now(), code, state);
    // xkb numbers keys 8 above evdev.
    if (xkb_state_update_key(keyState, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0) {
        zwp_virtual_keyboard_v1_modifiers(
            keyboard, xkb_state_serialize_mods(keyState, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE));
    }
}

// Reads an unsigned number that fits in 32 bits; false on anything else.
static bool readNumber(std::istringstream& words, uint32_t* out)
{
    std::string word;
    if (!(words >> word) || word.empty() || word.size() > 9 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *out = static_cast<uint32_t>(std::stoul(word));
    return true;
}

// Reads "press" or "release" as the command's last word; false on anything else.
static bool readState(std::istringstream& words, std::string* state)
{
    std::string rest;
    return words >> *state && !(words >> rest) && (*state == "press" || *state == "release");
}

// Sends one command's requests; false when the line is no command.
static bool runCommand(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    uint32_t a = 0;
    uint32_t b = 0;
    if (verb == "chord") {
        std::vector<uint32_t> codes;
        while (readNumber(words, &a)) {
            codes.push_back(a);
        }
        if (codes.empty() || !words.eof()) {
            return false;
        }
        for (uint32_t code : codes) {
            sendKey(code, true);
        }
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
            sendKey(*it, false);
        }
        return true;
    }
    std::string state;
    if (verb == "key" && readNumber(words, &a) && readState(words, &state)) {
        sendKey(a, state == "press");
        return true;
    }
    if (verb == "move" && readNumber(words, &a) && readNumber(words, &b)) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), a, b, outputWidth, outputHeight);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    }
    if (verb == "button" && readNumber(words, &a) && readState(words, &state)) {
        zwlr_virtual_pointer_v1_button(pointer, now(), a,
                                       state == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                        : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    std::istringstream size(argc == 3 ? std::string(argv[1]) + " " + argv[2] : "");
    if (!readNumber(size, &outputWidth) || !readNumber(size, &outputHeight) || outputWidth == 0 ||
        outputHeight == 0) {
        std::fprintf(stderr, "usage: wlinput WIDTH HEIGHT\n");
        return 2;
    }
    connect();
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!runCommand(line)) {
            std::fprintf(stderr, "wlinput: bad command '%s'\n", line.c_str());
            return 2;
        }
        roundTrip();
        std::cout << "ok" << std::endl;
    }
    return 0;
}
