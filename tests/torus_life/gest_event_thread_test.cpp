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

using EventThread = EventQueue;

// Polls cond for up to five seconds.
template <typename Cond>
bool eventually(Cond cond)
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

// What drawMap does: read the cells under the lock.
Picture snapshot()
{
    std::lock_guard<std::mutex> lock(mapMutex);
    return currentPicture();
}

TEST_F(EventThread, FrameReaderSeesOnlyWholeGenerations)
{
    MAPSIZE.store(9);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, EventLoop, nullptr), 0);

    pushKey(SDLK_RETURN);
    ASSERT_TRUE(eventually([] { return game_state.load(std::memory_order_acquire) == 1; }));
    // The acquire read above makes the finished grid visible here.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(snapshot(), Picture(9, "........."));

    // 1920x1080 with side 9: 120-pixel cells from x 420. A row of three in
    // the middle row, columns 3 to 5.
    for (int col = 3; col <= 5; col++) {
        pushClick(420 + 120 * col + 60, 4 * 120 + 60);
    }
    const Picture horizontal{".........", ".........", ".........", ".........", "...###...",
                             ".........", ".........", ".........", "........."};
    const Picture vertical{".........", ".........", ".........", "....#....", "....#....",
                           "....#....", ".........", ".........", "........."};
    ASSERT_TRUE(eventually([&] { return snapshot() == horizontal; }));

    const int steps = 200;
    for (int i = 0; i < steps; i++) {
        pushKey(SDLK_RIGHT);
    }
    int seen = 0;
    bool lastWasVertical = false;
    const bool finished = eventually([&] {
        const Picture now = snapshot();
        EXPECT_TRUE(now == horizontal || now == vertical) << "a grid part-way through a step";
        lastWasVertical = now == vertical;
        seen++;
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0 &&
               now == horizontal;
    });
    EXPECT_TRUE(finished) << "an even number of steps ends horizontal";
    EXPECT_FALSE(lastWasVertical);
    EXPECT_GT(seen, 0);

    pushKey(SDLK_x);
    void* result = reinterpret_cast<void*>(1);
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(MAPSIZE.load(), 9);
}

TEST_F(EventThread, MenuSizeChangesReachTheReader)
{
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, EventLoop, nullptr), 0);
    for (int i = 0; i < 30; i++) {
        pushKey(SDLK_UP);
    }
    EXPECT_TRUE(eventually([] { return MAPSIZE.load() == 50; }));
    pushType(SDL_QUIT);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_EQ(game_state.load(), 0);
}

// A save queued behind a quit still runs to its end before the thread is
// joined, as MainLoop joins it before the process ends.
TEST_F(EventThread, SaveAfterQuitInOneBatchCompletesBeforeTheJoin)
{
    MAPSIZE.store(300);
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        initMap();
        map[299][299] = 1;
    }
    game_state.store(1, std::memory_order_release);
    pushType(SDL_QUIT);
    pushKey(SDLK_s);

    testing::internal::CaptureStdout();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, EventLoop, nullptr), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved map to map.txt\n");

    const std::string text = readFile("map.txt");
    ASSERT_EQ(text.size(), 300u * 601u);
    EXPECT_EQ(text.substr(text.size() - 5), "0 1 \n");
}

}  // namespace
