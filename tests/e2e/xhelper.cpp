// xhelper: the end-to-end tests' own X client. It does what xdotool cannot: send a window the
// close request a window manager sends, read the screen's pixels and save them as a PNG, read a
// window's icon, set and read the server's screen saver (MIT-SCREEN-SAVER), and (for the
// harness's own tests) show a plain window that reports its input on standard output, and
// watch the screen for windows that other clients create and show.
// Every subcommand makes one connection to $DISPLAY, does its work and exits: 0 on success,
// 1 with a message on standard error otherwise, 2 on a bad command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <sys/select.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Set by the error handler: the last X error code, 0 when none came since the last reset.
static int lastXError = 0;

static int recordXError(Display*, XErrorEvent* e)
{
    lastXError = e->error_code;
    return 0;
}

static Display* openDisplay()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "xhelper: cannot open display %s\n", name ? name : "(DISPLAY unset)");
        std::exit(1);
    }
    XSetErrorHandler(recordXError);
    return dpy;
}

// Parses a whole decimal (or 0x-prefixed hexadecimal) number; false on junk or overflow.
static bool parseLong(const char* text, long* out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

static Window parseWindow(const char* text)
{
    long v = 0;
    if (!parseLong(text, &v) || v <= 0) {
        std::fprintf(stderr, "xhelper: bad window id '%s'\n", text);
        std::exit(2);
    }
    return static_cast<Window>(v);
}

static int parseCoordinate(const char* text)
{
    long v = 0;
    if (!parseLong(text, &v) || v < 0 || v > 100000) {
        std::fprintf(stderr, "xhelper: bad coordinate '%s'\n", text);
        std::exit(2);
    }
    return static_cast<int>(v);
}

// Fails the command when the requests made since the last reset raised an X error.
static void checkXErrors(Display* dpy, const char* what)
{
    XSync(dpy, False);
    if (lastXError != 0) {
        char text[128];
        XGetErrorText(dpy, lastXError, text, sizeof text);
        std::fprintf(stderr, "xhelper: %s failed: %s\n", what, text);
        std::exit(1);
    }
}

// Scales a masked channel of a pixel to 0..255, whatever the visual's channel width.
static unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    unsigned long width = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255UL / width);
}

// Reads a rectangle of the root window; exits with a message if the server refuses.
static XImage* grabRoot(Display* dpy, int x, int y, unsigned w, unsigned h)
{
    lastXError = 0;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, w, h, AllPlanes, ZPixmap);
    if (img == nullptr || lastXError != 0) {
        std::fprintf(stderr, "xhelper: cannot read the screen at %d,%d size %ux%u\n", x, y, w, h);
        std::exit(1);
    }
    return img;
}

static void putBigEndian(std::vector<unsigned char>& out, unsigned long v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xff));
    }
}

static void rgbAt(XImage* img, int x, int y, unsigned* r, unsigned* g, unsigned* b)
{
    unsigned long p = XGetPixel(img, x, y);
    *r = channel(p, img->red_mask);
    *g = channel(p, img->green_mask);
    *b = channel(p, img->blue_mask);
}

// close <wid>: the WM_DELETE_WINDOW client message, as a window manager sends for the close
// button: type WM_PROTOCOLS, format 32, the protocol atom and a timestamp.
static int cmdClose(Display* dpy, Window wid)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = wid;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    lastXError = 0;
    XSendEvent(dpy, wid, False, NoEventMask, &ev);
    checkXErrors(dpy, "sending WM_DELETE_WINDOW");
    return 0;
}

// Appends one PNG chunk: length, type, body and the CRC of type and body.
static void putChunk(std::vector<unsigned char>& png, const char* type,
                     const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    putBigEndian(png, static_cast<unsigned long>(body.size()));
    png.insert(png.end(), typed.begin(), typed.end());
    putBigEndian(png, crc32(0L, typed.data(), static_cast<uInt>(typed.size())));
}

// shot <out.png>: the whole root window as an 8-bit RGB PNG. Every row has filter 0 (none),
// which keeps the tests' own reader of these files short and quick.
static int cmdShot(Display* dpy, const char* path)
{
    int scr = DefaultScreen(dpy);
    int w = DisplayWidth(dpy, scr);
    int h = DisplayHeight(dpy, scr);
    XImage* img = grabRoot(dpy, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    std::vector<unsigned char> rows;
    rows.reserve(static_cast<size_t>(h) * (3 * static_cast<size_t>(w) + 1));
    for (int y = 0; y < h; ++y) {
        rows.push_back(0);
        for (int x = 0; x < w; ++x) {
            unsigned r, g, b;
            rgbAt(img, x, y, &r, &g, &b);
            rows.push_back(static_cast<unsigned char>(r));
            rows.push_back(static_cast<unsigned char>(g));
            rows.push_back(static_cast<unsigned char>(b));
        }
    }
    XDestroyImage(img);
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) !=
        Z_OK) {
        std::fprintf(stderr, "xhelper: cannot compress the picture\n");
        return 1;
    }
    packed.resize(packedSize);
    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<unsigned long>(w));
    putBigEndian(header, static_cast<unsigned long>(h));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, filter set 0, no interlace
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    FILE* f = std::fopen(path, "wb");
    bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f != nullptr && std::fclose(f) != 0) {
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "xhelper: cannot write %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}

// pixel <x> <y>: prints "r g b" of the root window at that pixel.
static int cmdPixel(Display* dpy, int x, int y)
{
    int scr = DefaultScreen(dpy);
    if (x >= DisplayWidth(dpy, scr) || y >= DisplayHeight(dpy, scr)) {
        std::fprintf(stderr, "xhelper: pixel %d,%d is off the screen\n", x, y);
        return 1;
    }
    XImage* img = grabRoot(dpy, x, y, 1, 1);
    unsigned r, g, b;
    rgbAt(img, 0, 0, &r, &g, &b);
    XDestroyImage(img);
    std::printf("%u %u %u\n", r, g, b);
    return 0;
}

// geometry <wid>: prints "left top width height", the window's inside in root coordinates.
static int cmdGeometry(Display* dpy, Window wid)
{
    XWindowAttributes attr;
    lastXError = 0;
    Status ok = XGetWindowAttributes(dpy, wid, &attr);
    if (ok == 0 || lastXError != 0) {
        std::fprintf(stderr, "xhelper: no window 0x%lx\n", static_cast<unsigned long>(wid));
        return 1;
    }
    int left = 0;
    int top = 0;
    Window child;
    XTranslateCoordinates(dpy, wid, attr.root, 0, 0, &left, &top, &child);
    checkXErrors(dpy, "reading the window's place");
    std::printf("%d %d %d %d\n", left, top, attr.width, attr.height);
    return 0;
}

// icon <wid>: prints the first icon of the window's _NET_WM_ICON, "width height" on one line
// and then one line per row of its pixels, each as 8 hex digits AARRGGBB; 1 when it has none.
static int cmdIcon(Display* dpy, Window wid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    lastXError = 0;
    const int got =
        XGetWindowProperty(dpy, wid, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1L << 24, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data);
    // Xlib hands 32-bit items to clients as longs.
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    const bool found = got == Success && lastXError == 0 && type == XA_CARDINAL && format == 32 &&
                       count >= 2 && values[0] * values[1] <= count - 2;
    if (!found) {
        std::fprintf(stderr, "xhelper: window 0x%lx has no _NET_WM_ICON\n",
                     static_cast<unsigned long>(wid));
        if (data != nullptr) {
            XFree(data);
        }
        return 1;
    }
    std::printf("%lu %lu\n", values[0], values[1]);
    for (unsigned long y = 0; y < values[1]; y++) {
        for (unsigned long x = 0; x < values[0]; x++) {
            std::printf("%s%08lx", x == 0 ? "" : " ", values[2 + y * values[0] + x] & 0xffffffffUL);
        }
        std::printf("\n");
    }
    XFree(data);
    return 0;
}

static void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// window <name> <width> <height> <rrggbb>: a plain window filled with one colour, for testing
// the harness. Prints "mapped" once it is visible, "button B X Y" for each button press,
// "key NAME" for each key press, and "closed" when it gets WM_DELETE_WINDOW, then exits 0.
static int cmdWindow(Display* dpy, const char* name, int w, int h, const char* colour)
{
    long rgb = 0;
    std::string hex = std::string("0x") + colour;
    if (std::strlen(colour) != 6 || !parseLong(hex.c_str(), &rgb) || rgb < 0) {
        std::fprintf(stderr, "xhelper: bad colour '%s' (want rrggbb)\n", colour);
        return 2;
    }
    int scr = DefaultScreen(dpy);
    Visual* vis = DefaultVisual(dpy, scr);
    if (vis->red_mask != 0xff0000 || vis->green_mask != 0xff00 || vis->blue_mask != 0xff) {
        std::fprintf(stderr, "xhelper: window needs a 24-bit TrueColor screen\n");
        return 1;
    }
    Window win =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), 0, 0, static_cast<unsigned long>(rgb));
    XStoreName(dpy, win, name);
    Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    XSetWMProtocols(dpy, win, &deleteAtom, 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XSelectInput(dpy, win, ExposureMask | StructureNotifyMask | ButtonPressMask | KeyPressMask);
    XMapWindow(dpy, win);
    checkXErrors(dpy, "creating the window");
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify) {
            // Without a window manager nobody hands out the focus: take it, so keys come here.
            XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
            XClearWindow(dpy, win);
            XSync(dpy, False);
            say("mapped");
        } else if (ev.type == ButtonPress) {
            say("button " + std::to_string(ev.xbutton.button) + " " + std::to_string(ev.xbutton.x) +
                " " + std::to_string(ev.xbutton.y));
        } else if (ev.type == KeyPress) {
            KeySym sym = XLookupKeysym(&ev.xkey, 0);
            const char* keyName = XKeysymToString(sym);
            say(std::string("key ") + (keyName ? keyName : "?"));
        } else if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
                   static_cast<Atom>(ev.xclient.data.l[0]) == deleteAtom) {
            say("closed");
            return 0;
        }
    }
}

// Says what the queued events tell of windows on the root window: "created ID", "mapped ID".
static void reportWindows(Display* dpy)
{
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify) {
            say("created " + std::to_string(ev.xcreatewindow.window));
        } else if (ev.type == MapNotify) {
            say("mapped " + std::to_string(ev.xmap.window));
        }
    }
}

// watch: says "watching" once it listens, then reports every window made or shown on the
// root window until its standard input ends, and then "done".
static int cmdWatch(Display* dpy)
{
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    say("watching");
    const int xfd = ConnectionNumber(dpy);
    for (;;) {
        reportWindows(dpy);
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(xfd, &ready);
        FD_SET(STDIN_FILENO, &ready);
        if (select(xfd + 1, &ready, nullptr, nullptr, nullptr) < 0 && errno != EINTR) {
            return 1;
        }
        char byte;
        if (FD_ISSET(STDIN_FILENO, &ready) && read(STDIN_FILENO, &byte, 1) <= 0) {
            // Whatever the server has seen by now is reported before the end.
            XSync(dpy, False);
            reportWindows(dpy);
            say("done");
            return 0;
        }
    }
}

// saver-timeout <seconds>: the server's screen saver comes on after that many seconds without
// input, as xset s does, and the count starts again now (the saver turned off if it was on).
static int cmdSaverTimeout(Display* dpy, int seconds)
{
    lastXError = 0;
    XSetScreenSaver(dpy, seconds, 0, DefaultBlanking, DefaultExposures);
    XResetScreenSaver(dpy);
    checkXErrors(dpy, "XSetScreenSaver");
    return 0;
}

// saver: the screen saver's state as the MIT-SCREEN-SAVER extension reports it, "on", "off" or
// "disabled", and the milliseconds since the last input, on one line. A client that suspends
// the saver (XScreenSaverSuspend) keeps it off without changing its timeout.
static int cmdSaver(Display* dpy)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(dpy, &eventBase, &errorBase)) {
        std::fprintf(stderr, "xhelper: the server has no MIT-SCREEN-SAVER extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr || !XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info)) {
        std::fprintf(stderr, "xhelper: XScreenSaverQueryInfo failed\n");
        XFree(info);
        return 1;
    }
    const char* state = "off";
    if (info->state == ScreenSaverOn) {
        state = "on";
    } else if (info->state == ScreenSaverDisabled) {
        state = "disabled";
    }
    std::printf("%s %lu\n", state, info->idle);
    XFree(info);
    return 0;
}

static int usage()
{
    std::fprintf(stderr, "usage: xhelper close <wid> | shot <out.png> | pixel <x> <y> | "
                         "geometry <wid> | icon <wid> | window <name> <width> <height> <rrggbb> | "
                         "saver-timeout <seconds> | saver | watch\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    std::string cmd = argv[1];
    int rc = 2;
    if (cmd == "close" && argc == 3) {
        Window wid = parseWindow(argv[2]);
        Display* dpy = openDisplay();
        rc = cmdClose(dpy, wid);
        XCloseDisplay(dpy);
    } else if (cmd == "shot" && argc == 3) {
        Display* dpy = openDisplay();
        rc = cmdShot(dpy, argv[2]);
        XCloseDisplay(dpy);
    } else if (cmd == "pixel" && argc == 4) {
        int x = parseCoordinate(argv[2]);
        int y = parseCoordinate(argv[3]);
        Display* dpy = openDisplay();
        rc = cmdPixel(dpy, x, y);
        XCloseDisplay(dpy);
    } else if (cmd == "geometry" && argc == 3) {
        Window wid = parseWindow(argv[2]);
        Display* dpy = openDisplay();
        rc = cmdGeometry(dpy, wid);
        XCloseDisplay(dpy);
    } else if (cmd == "icon" && argc == 3) {
        Window wid = parseWindow(argv[2]);
        Display* dpy = openDisplay();
        rc = cmdIcon(dpy, wid);
        XCloseDisplay(dpy);
    } else if (cmd == "window" && argc == 6) {
        int w = parseCoordinate(argv[3]);
        int h = parseCoordinate(argv[4]);
        if (w == 0 || h == 0) {
            return usage();
        }
        Display* dpy = openDisplay();
        rc = cmdWindow(dpy, argv[2], w, h, argv[5]);
        XCloseDisplay(dpy);
    } else if (cmd == "saver-timeout" && argc == 3) {
        int seconds = parseCoordinate(argv[2]);
        Display* dpy = openDisplay();
        rc = cmdSaverTimeout(dpy, seconds);
        XCloseDisplay(dpy);
    } else if (cmd == "saver" && argc == 2) {
        Display* dpy = openDisplay();
        rc = cmdSaver(dpy);
        XCloseDisplay(dpy);
    } else if (cmd == "watch" && argc == 2) {
        Display* dpy = openDisplay();
        rc = cmdWatch(dpy);
        XCloseDisplay(dpy);
    } else {
        return usage();
    }
    return rc;
}
