// screen_probe: the bench scripts' screen sampler, one X connection polling the root window's
// pixels as fast as the server answers (a round trip, some tens of microseconds on Xvfb).
//
//   screen_probe first TIMEOUT_S X,Y,RRGGBB... -- PROGRAM ARGS...
//
// starts PROGRAM (in a process group of its own) and prints "pid P" and then "first_ms T": the
// milliseconds from just before its exec to the first sample whose every point shows its
// colour; or "timeout" after TIMEOUT_S. The program is left running for the caller to end; its
// standard output goes to /dev/null, its standard error stays the probe's.
//
//   screen_probe changes SECONDS LEFT WIDTH Y...
//
// reads the rows Y of the screen, from LEFT and WIDTH pixels wide, every 2 ms for SECONDS, and
// prints "row Y changes K" for each: the number of times the row was seen to differ from the
// sample before it, so the number of pictures it showed after the first. A row is read in one
// request, which the server answers between two of its drawing requests, so a row is never
// seen half drawn; a picture that leaves a row as it was is not counted in that row.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Point {
    int x, y;
    unsigned long rgb;
};

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The root window's pixel as 0xRRGGBB (Xvfb's 24-bit TrueColor).
unsigned long rootPixel(Display* dpy, int x, int y)
{
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return ~0UL;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return pixel;
}

bool allShow(Display* dpy, const std::vector<Point>& points)
{
    for (const Point& p : points) {
        if (rootPixel(dpy, p.x, p.y) != p.rgb) {
            return false;
        }
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: screen_probe first TIMEOUT_S X,Y,RRGGBB... -- PROGRAM ARGS...\n"
                         "       screen_probe changes SECONDS LEFT WIDTH Y...\n");
    return 2;
}

// The pixels of a row of the root window, or an empty row when the server refuses.
std::vector<unsigned long> rootRow(Display* dpy, int left, int width, int y)
{
    std::vector<unsigned long> row;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), left, y, static_cast<unsigned>(width), 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return row;
    }
    row.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x)] = XGetPixel(image, x, 0) & 0xFFFFFFUL;
    }
    XDestroyImage(image);
    return row;
}

int changes(int argc, char** argv)
{
    if (argc < 6) {
        return usage();
    }
    const double seconds = std::atof(argv[2]);
    const int left = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    std::vector<int> ys;
    for (int at = 5; at < argc; ++at) {
        ys.push_back(std::atoi(argv[at]));
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr || width < 1) {
        std::fprintf(stderr, "screen_probe: cannot open the display\n");
        return 1;
    }
    std::vector<std::vector<unsigned long>> last(ys.size());
    std::vector<long> changed(ys.size(), 0);
    const double start = nowMs();
    for (bool firstSample = true; nowMs() - start < seconds * 1e3; firstSample = false) {
        for (size_t k = 0; k < ys.size(); ++k) {
            std::vector<unsigned long> row = rootRow(dpy, left, width, ys[k]);
            if (!firstSample && row != last[k]) {
                ++changed[k];
            }
            last[k].swap(row);
        }
        usleep(2000);
    }
    for (size_t k = 0; k < ys.size(); ++k) {
        std::printf("row %d changes %ld\n", ys[k], changed[k]);
    }
    return 0;
}

int first(int argc, char** argv)
{
    if (argc < 5) {
        return usage();
    }
    const double timeoutMs = std::atof(argv[2]) * 1e3;
    std::vector<Point> points;
    int at = 3;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        Point p{};
        if (std::sscanf(argv[at], "%d,%d,%lx", &p.x, &p.y, &p.rgb) != 3) {
            return usage();
        }
        points.push_back(p);
    }
    if (at + 1 >= argc || points.empty()) {
        return usage();
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "screen_probe: cannot open the display\n");
        return 1;
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // The caller reads the probe's output to its end: the program writes elsewhere.
        setpgid(0, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execvp(argv[at + 1], argv + at + 1);
        std::perror(argv[at + 1]);
        _exit(127);
    }
    std::printf("pid %d\n", static_cast<int>(child));
    std::fflush(stdout);
    while (nowMs() - start < timeoutMs) {
        if (allShow(dpy, points)) {
            std::printf("first_ms %.1f\n", nowMs() - start);
            return 0;
        }
    }
    std::printf("timeout\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "first") == 0) {
        return first(argc, argv);
    }
    if (argc >= 2 && std::strcmp(argv[1], "changes") == 0) {
        return changes(argc, argv);
    }
    return usage();
}
