// The event thread running for real beside a reader that plays the frame
// loop's part: the grid is published by game_state and never seen part-way
// through a step or a toggle. Also run under ThreadSanitizer.
#include "gest_event.h"

#include "event_fixture.h"
#include "grid_picture.h"
#include "map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <pthread.h>
#include <thread>

namespace {

// Runs EventLoop on a thread of its own, as MainLoop does, and always stops
// and joins it, even when an assertion ends the test early.
class EventThread : public EventQueue {
  protected:
    pthread_t thread{};
    bool started = false;

    void startEventThread()
    {
        ASSERT_EQ(pthread_create(&thread, nullptr, EventLoop, nullptr), 0);
        started = true;
    }

    void joinEventThread()
    {
        if (started) {
            void* result = reinterpret_cast<void*>(1);
            ASSERT_EQ(pthread_join(thread, &result), 0);
            EXPECT_EQ(result, nullptr);
            started = false;
        }
    }

    void TearDown() override
    {
        if (started) {
            running.store(0);
            joinEventThread();
        }
        EventQueue::TearDown();
    }
};

// Polls cond for up to five seconds.
template <typename Cond> bool eventually(Cond cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

// The grid as the event thread left it, read under the lock.
Picture snapshot()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    return currentPicture();
}

// The event thread beside frames drawn by drawMap into a software renderer
// over a 1920x1080 surface, as the main thread draws them.
class EventThreadAndFrames : public EventThread {
  protected:
    SDL_Surface* screen = nullptr;

    void SetUp() override
    {
        EventThread::SetUp();
        screen = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        useRenderer(SDL_CreateSoftwareRenderer(screen));
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        EventThread::TearDown(); // the event thread is joined before the renderer goes
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        renderer = nullptr;
        SDL_FreeSurface(screen);
    }
};

TEST_F(EventThreadAndFrames, FrameReaderSeesOnlyWholeGenerations)
{
    MAPSIZE.store(9);
    startEventThread();

    pushKey(SDLK_RETURN);
    ASSERT_TRUE(eventually([] { return game_state.load(std::memory_order_acquire) == 1; }));
    // The acquire read above makes the finished grid visible here.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(drawnBoard(screen, 9), Picture(9, "........."));

    // 1920x1080 with side 9: 120-pixel cells from x 420. A row of three in
    // the middle row, columns 3 to 5.
    for (int col = 3; col <= 5; col++) {
        pushClick(420 + 120 * col + 60, 4 * 120 + 60);
    }
    const Picture horizontal{".........", ".........", ".........", ".........", "...###...",
                             ".........", ".........", ".........", "........."};
    const Picture vertical{".........", ".........", ".........", "....#....", "....#....",
                           "....#....", ".........", ".........", "........."};
    ASSERT_TRUE(eventually([&] { return drawnBoard(screen, 9) == horizontal; }));

    const int steps = 200;
    for (int i = 0; i < steps; i++) {
        pushKey(SDLK_RIGHT);
    }
    int frames = 0;
    const bool drained = eventually([&] {
        // Looked at before the frame, so that the frame after an empty queue
        // is a frame of the last generation.
        const bool empty =
            SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0;
        const Picture frame = drawnBoard(screen, 9);
        EXPECT_TRUE(frame == horizontal || frame == vertical) << "a frame part-way through a step";
        frames++;
        return empty;
    });
    EXPECT_TRUE(drained);
    EXPECT_GT(frames, 0);

    pushKey(SDLK_x);
    joinEventThread();
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(MAPSIZE.load(), 9);
    EXPECT_EQ(snapshot(), horizontal) << "an even number of steps ends as it began";
    EXPECT_EQ(drawnBoard(screen, 9), horizontal);
}

// The pattern named on the command line is read on this thread before the
// event thread starts, and the first game frame shows all of it.
TEST_F(EventThreadAndFrames, FirstGameFrameShowsTheWholeOpenedPattern)
{
    const int side = 60;
    Picture saved(side, std::string(side, '.'));
    std::string text;
    for (int r = 0; r < side; r++) {
        for (int c = 0; c < side; c++) {
            const bool live = (r * 7 + c * 3) % 5 == 0;
            saved[r][c] = live ? '#' : '.';
            text += live ? "1 " : "0 ";
        }
        text += '\n';
    }
    std::ofstream("saved.txt", std::ios::binary) << text;
    const char* argv[] = {"torus_life", "saved.txt"};
    ASSERT_EQ(readCommandLine(2, argv, stdout, stderr), -1);
    std::string refusal;
    ASSERT_TRUE(fitPatternToScreen(ScreenDimension.h, refusal)) << refusal;

    startEventThread();
    pushKey(SDLK_RETURN);
    ASSERT_TRUE(eventually([] { return game_state.load(std::memory_order_acquire) == 1; }));
    EXPECT_EQ(drawnBoard(screen, side), saved);

    pushKey(SDLK_x);
    joinEventThread();
}

TEST_F(EventThread, MenuSizeChangesReachTheReader)
{
    startEventThread();
    for (int i = 0; i < 30; i++) {
        pushKey(SDLK_UP);
    }
    EXPECT_TRUE(eventually([] { return MAPSIZE.load() == 50; }));
    pushType(SDL_QUIT);
    joinEventThread();
    EXPECT_EQ(game_state.load(), 0);
}

// A save queued behind a quit still runs to its end before the thread is
// joined, as MainLoop joins it before the process ends.
TEST_F(EventThread, SaveAfterQuitInOneBatchCompletesBeforeTheJoin)
{
    MAPSIZE.store(300);
    createMapWithCells({Cell{299, 299}}, 0, 0);
    game_state.store(1, std::memory_order_release);
    pushType(SDL_QUIT);
    pushKey(SDLK_s);

    testing::internal::CaptureStdout();
    startEventThread();
    joinEventThread();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved map to map.txt\n");

    const std::string text = readFile("map.txt");
    ASSERT_EQ(text.size(), 300u * 601u);
    EXPECT_EQ(text.substr(text.size() - 5), "0 1 \n");
}

} // namespace
