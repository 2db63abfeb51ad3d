// Input latency of torus_life: from a key press reaching the X server to the
// event thread's handling of it, with the program's own loops (MainLoop and
// its vsync renderer on this thread, EventLoop on its own). Needs an X
// display:
//   xvfb-run -s "-screen 0 1920x1080x24" build/bench/torus_life/torus_bench
//   --benchmark_filter=InputLatency
// A driver thread presses Up and Down on the menu through XTest, at random
// points of the frame, and times each until MAPSIZE moves. The main thread
// takes X events into SDL's queue only once per frame, and a vsync frame
// lasts a display period; the event thread then takes them within its 5 ms
// sleep. The screen shows the change one frame after that.
#include "gest_event.h"
#include "map.h"
#include "render.h"
#include "test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

using LatencyClock = std::chrono::steady_clock;

// Presses and releases the key of keysym, and returns once the server has
// taken both.
static void pressKey(Display* display, KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Waits for MAPSIZE to differ from before; false after timeout.
static bool waitForSide(int before, LatencyClock::duration timeout)
{
    const auto end = LatencyClock::now() + timeout;
    while (MAPSIZE.load() == before) {
        if (LatencyClock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// The driver: waits for the menu to answer, then times `count` presses,
// alternately Up and Down, and ends the program's loops. Each sample is in
// milliseconds; error says what went wrong, if anything did.
static void driveKeys(int count, std::vector<double>& samples, std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display";
        running.store(0);
        return;
    }
    // Until the window is up, presses go nowhere: press Up until one lands.
    bool answered = false;
    for (int attempt = 0; attempt < 100 && !answered; ++attempt) {
        const int before = MAPSIZE.load();
        pressKey(display, XK_Up);
        answered = waitForSide(before, std::chrono::milliseconds(100));
    }
    if (!answered) {
        error = "the menu never took a key";
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pauseUs(0, 20000);
    for (int i = 0; answered && i < count; ++i) {
        // A pause of up to a frame and more, so presses land anywhere in it.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        const int before = MAPSIZE.load();
        const auto start = LatencyClock::now();
        pressKey(display, i % 2 == 0 ? XK_Down : XK_Up);
        if (!waitForSide(before, std::chrono::seconds(2))) {
            error = "a key was never handled";
            break;
        }
        samples.push_back(
            std::chrono::duration<double, std::milli>(LatencyClock::now() - start).count());
    }
    XCloseDisplay(display);
    running.store(0);
}

static double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

// One run of the program's loops; the time shown is the mean latency.
static void InputLatency(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    if (XInitThreads() == 0) {
        state.SkipWithError("Xlib without threads");
        return;
    }
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(repositoryRoot().c_str()) != 0) {
        state.SkipWithError("cannot find Res/");
        return;
    }
    std::vector<double> samples;
    std::string error;
    for (auto _ : state) {
        running.store(1);
        game_state.store(0);
        MAPSIZE.store(20);
        std::thread driver(driveKeys, count, std::ref(samples), std::ref(error));
        MainLoop(); // returns once the driver has set running to 0
        driver.join();
        if (!samples.empty()) {
            double total = 0;
            for (double s : samples) {
                total += s;
            }
            state.SetIterationTime(total / static_cast<double>(samples.size()) / 1000.0);
        }
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(std::string(info.name) +
                   ((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? " vsync" : " no_vsync"));
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    titleTexture = playButtonTexture = columnTexture = backgroundTexture = nullptr;
    TTF_CloseFont(RobotoFont);
    RobotoFont = nullptr;
    TTF_Quit();
    SDL_Quit();
    if (chdir(here) != 0 || !error.empty() || samples.empty()) {
        state.SkipWithError(error.empty() ? "no samples" : error.c_str());
        return;
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = percentile(samples, 1.0);
}
BENCHMARK(InputLatency)
    ->ArgName("presses")
    ->Arg(300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
