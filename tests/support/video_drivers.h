// video_drivers: SDL's video drivers and whether each shows a picture, the one table both
// programs' display checks (twins, as the programs share no code) are held to. evdev is SDL's
// dummy driver reading its input from the kernel's evdev devices: its windows show nothing.
#pragma once

struct VideoDriverCase {
    const char* name; // as SDL_GetCurrentVideoDriver gives it
    bool showsNothing;
};

inline constexpr VideoDriverCase videoDriverCases[] = {
    {"x11", false},      {"wayland", false}, {"KMSDRM", false},
    {"offscreen", true}, {"dummy", true},    {"evdev", true},
};
