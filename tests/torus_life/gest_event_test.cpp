// The menu and game bindings, driven through SDL's real event queue.
#include "gest_event.h"

#include "click_cases.h"
#include "event_fixture.h"
#include "grid_picture.h"
#include "map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MenuBindings = EventQueue;
using GameBindings = EventQueue;

// The fixture starts at side 20, so one Up gives 21, and two Downs taken in a single drain give
// 19.
TEST_F(MenuBindings, UpAndDownChangeTheSizeByOne)
{
    pushKey(SDLK_UP);
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 21);
    pushKey(SDLK_DOWN);
    pushKey(SDLK_DOWN);
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 19);
    EXPECT_EQ(game_state.load(), 0);
    EXPECT_EQ(running.load(), 1);
    EXPECT_EQ(queued(), 0) << "the drain takes every queued event";
}

// Five presses, alternating between Caps Lock and Shift, must each count: 20 + 5 = 25.
TEST_F(MenuBindings, AutoRepeatAndModifiersCountLikePresses)
{
    for (int i = 0; i < 5; i++) {
        pushKey(SDLK_UP, i % 2 ? KMOD_LSHIFT : KMOD_CAPS);
    }
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 25);
}

TEST_F(MenuBindings, SizeStaysFromOneToTheDisplayHeight)
{
    // The height caps the side, as a cell needs at least one pixel: 15 presses from 20 would reach
    // 35 but stop at 30.
    ScreenDimension.h = 30;
    for (int i = 0; i < 15; i++) {
        pushKey(SDLK_UP);
    }
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 30);

    // Five Downs from 3 would pass zero; the side stays at 1, so a board always has a cell.
    MAPSIZE.store(3);
    for (int i = 0; i < 5; i++) {
        pushKey(SDLK_DOWN);
    }
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 1);
}

TEST_F(MenuBindings, QuitAndXEndTheProgramWithoutStartingTheGame)
{
    for (bool useQuit : {false, true}) {
        SCOPED_TRACE(useQuit ? "SDL_QUIT" : "x");
        // The round before left running at 0, so without this the second way of quitting would
        // pass untested.
        running.store(1);
        if (useQuit) {
            pushType(SDL_QUIT);
        } else {
            pushKey(SDLK_x);
        }
        gestMenu();
        EXPECT_EQ(running.load(), 0);
        EXPECT_EQ(game_state.load(), 0);
    }
}

TEST_F(MenuBindings, AnyOtherKeyStartsTheGameWithAnEmptyBoard)
{
    // Up, Down and x are left out because the menu gives them meanings of their own. Left and
    // Right have none there and start the game like the rest.
    const SDL_Keycode keys[] = {SDLK_ESCAPE, SDLK_RETURN, SDLK_SPACE, SDLK_LEFT, SDLK_RIGHT,
                                SDLK_LSHIFT, SDLK_a,      SDLK_s,     SDLK_1,    SDLK_F1};
    for (SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        // Each round has to begin on the menu again, since the previous key started the game.
        game_state.store(0);
        MAPSIZE.store(6);
        pushKey(key);
        gestMenu();
        EXPECT_EQ(game_state.load(), 1);
        EXPECT_EQ(running.load(), 1);
        EXPECT_EQ(currentPicture(), Picture(6, "......"));
    }
    EXPECT_FALSE(fileExists("map.txt")) << "s on the menu starts the game and saves nothing";
}

TEST_F(MenuBindings, WithAPatternDownStopsWhereItWouldBeCutAndUpAtTheHeight)
{
    // A given pattern raises the lower limit from 1 to smallestMapSize. Five Downs from 6 would
    // reach 1 but stop at 4; ten Ups from there would reach 14 but stop at the height, 12.
    patternGiven = true;
    smallestMapSize = 4;
    ScreenDimension.h = 12;
    MAPSIZE.store(6);
    for (int i = 0; i < 5; i++) {
        pushKey(SDLK_DOWN);
    }
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 4);
    for (int i = 0; i < 10; i++) {
        pushKey(SDLK_UP);
    }
    gestMenu();
    EXPECT_EQ(MAPSIZE.load(), 12);
}

// At side 5 the cells keep their saved places. At side 4 the glider's 3x3 box is centred instead:
// the spare row and column halve to an offset of 0, so the box sits in the top left corner and the
// last row and column stay empty.
TEST_F(MenuBindings, TheStartKeyMakesTheGridWithTheOpenedPatternOnIt)
{
    // A map of side 5 with a glider in its bottom rows, started at its own
    // side and, in another run, at side 4 with the glider's box centred.
    const Picture saved = {".....", ".....", "..#..", "...#.", ".###."};
    struct Case {
        int side;
        Picture grid;
    };
    const Case cases[] = {{5, saved}, {4, {".#..", "..#.", "###.", "...."}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before readCommandLine opens it.
        std::ofstream("map.txt", std::ios::binary) << "0 0 0 0 0 \n0 0 0 0 0 \n0 0 1 0 0 \n"
                                                      "0 0 0 1 0 \n0 1 1 1 0 \n";
        const char* argv[] = {"torus_life", "map.txt"};
        ASSERT_EQ(readCommandLine(2, argv, stdout, stderr), -1);
        std::string refusal;
        // Fitting comes after reading and before the menu runs, because the menu's starting side
        // and lower limit come from the pattern.
        ASSERT_TRUE(fitPatternToScreen(ScreenDimension.h, refusal)) << refusal;
        ASSERT_EQ(MAPSIZE.load(), 5) << "the menu starts at the map's side";
        game_state.store(0);
        // One Down takes the side from 5 to 4. It shares a batch with the start key, so the grid
        // must use the side as it stands when that key is reached.
        if (c.side == 4) {
            pushKey(SDLK_DOWN);
        }
        pushKey(SDLK_SPACE);
        gestMenu();
        ASSERT_EQ(game_state.load(), 1);
        EXPECT_EQ(currentPicture(), c.grid);
        EXPECT_TRUE(openedPattern.cells.empty()) << "released once on the grid";
    }
}

TEST_F(MenuBindings, MouseAndOtherEventsAreIgnored)
{
    pushClick(960, 800);
    pushClick(960, 800, SDL_BUTTON_RIGHT);
    pushClick(960, 800, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    pushType(SDL_MOUSEMOTION);
    pushType(SDL_MOUSEWHEEL);
    pushType(SDL_WINDOWEVENT);
    pushType(SDL_TEXTINPUT);
    // The same key pressed down would start the game, so this shows that a release is told apart
    // from a press.
    pushKey(SDLK_a, KMOD_NONE, SDL_KEYUP);
    gestMenu();
    EXPECT_EQ(game_state.load(), 0);
    EXPECT_EQ(running.load(), 1);
    EXPECT_EQ(MAPSIZE.load(), 20);
}

// The frame loop draws again after every event that may have spoilt the
// picture, even one this thread took before the loop saw it queued: each is
// counted, on both screens; input is not.
TEST_F(MenuBindings, WindowEventsTakenAreCountedOnBothScreens)
{
    const struct {
        const char* what;
        Uint32 type;
        bool counted;
    } cases[] = {
        {"a window event (exposed, resized, shown...)", SDL_WINDOWEVENT, true},
        {"a display event", SDL_DISPLAYEVENT, true},
        {"the render targets lost", SDL_RENDER_TARGETS_RESET, true},
        {"the render device lost", SDL_RENDER_DEVICE_RESET, true},
        {"a key released", SDL_KEYUP, false},
        {"a motion", SDL_MOUSEMOTION, false},
        {"text input", SDL_TEXTINPUT, false},
    };
    // Both drains go through the same rows, as either may be the one that removes an event from
    // the queue.
    for (void (*drain)() : {gestMenu, gestGame}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (drain == gestMenu ? ", menu" : ", game"));
            // The count is never reset between rows, so only its growth is checked. Unsigned
            // subtraction gives the right growth even across a wrap.
            const unsigned before = windowEventsTaken.load();
            pushType(c.type);
            // Two events in one batch must add two, not one for the whole drain.
            pushType(c.type);
            drain();
            EXPECT_EQ(queued(), 0);
            EXPECT_EQ(windowEventsTaken.load() - before, c.counted ? 2U : 0U);
        }
    }
    EXPECT_EQ(running.load(), 1);
}

TEST_F(MenuBindings, UpThenStartInOneBatchUsesTheRaisedSize)
{
    pushKey(SDLK_UP);
    pushKey(SDLK_RETURN);
    gestMenu();
    EXPECT_EQ(game_state.load(), 1);
    EXPECT_EQ(MAPSIZE.load(), 21);
    EXPECT_EQ(currentPicture(), Picture(21, std::string(21, '.')));
}

TEST_F(MenuBindings, StartThenUpInOneBatchKeepsTheSize)
{
    pushKey(SDLK_RETURN);
    pushKey(SDLK_UP);
    pushKey(SDLK_DOWN);
    gestMenu();
    EXPECT_EQ(game_state.load(), 1);
    EXPECT_EQ(MAPSIZE.load(), 20);
    EXPECT_EQ(currentPicture(), Picture(20, std::string(20, '.')));
}

TEST_F(MenuBindings, TwoStartKeysInOneBatchCreateTheGridOnce)
{
    pushKey(SDLK_SPACE);
    pushKey(SDLK_SPACE);
    gestMenu();
    EXPECT_EQ(game_state.load(), 1);
    // Kept to compare with map later: the click must change a cell of this grid, not lead to a new
    // one.
    int** created = map;
    // The game handler now owns the queue; a toggle shows the grid is live
    // and the same one.
    pushClick(420, 0);
    gestGame();
    EXPECT_EQ(map, created);
    EXPECT_EQ(map[0][0], 1);
}

// A start does not end the drain: the x behind it is still taken from the queue and stops the
// program, with the game state left at 1.
TEST_F(MenuBindings, QuitAfterAStartInOneBatchStillEnds)
{
    pushKey(SDLK_RETURN);
    pushKey(SDLK_x);
    gestMenu();
    EXPECT_EQ(game_state.load(), 1);
    EXPECT_EQ(running.load(), 0);
}

// ---- game ------------------------------------------------------------------

class GameScreen : public EventQueue {
  protected:
    // Enters the game through the menu's own start key, so each test here begins with an empty
    // grid of side 20. If the start fails, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        EventQueue::SetUp();
        pushKey(SDLK_RETURN);
        gestMenu();
        ASSERT_EQ(game_state.load(), 1);
    }
};

TEST_F(GameScreen, LeftClickTogglesTheCellUnderThePointer)
{
    for (const ClickCase& c : clickCases1920x1080) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + ": click at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        // The side must be stored before initMap, which makes the grid from it. A new grid for
        // each row also clears the cell toggled by the row before.
        MAPSIZE.store(c.n);
        initMap();
        pushClick(c.x, c.y);
        gestGame();
        Picture expected(c.n, std::string(c.n, '.'));
        // Row and column mean something only for a click on the board; otherwise the expected
        // picture stays empty.
        if (c.onBoard) {
            expected[c.row][c.col] = '#';
        }
        EXPECT_EQ(currentPicture(), expected);
    }
}

TEST_F(GameScreen, StripBelowAnUnevenBoardIsOffTheBoard)
{
    MAPSIZE.store(23);
    initMap();
    // 23 cells of 46 pixels end at 1058, so y takes the values 1058, 1065, 1072 and 1079, the
    // first and last lines of the strip among them.
    for (int y = 1058; y < 1080; y += 7) {
        pushClick(960, y);
    }
    // The last line of the board: row 1057 / 46 = 22 and column (960 - 431) / 46 = 11. This click
    // shows that the ones before it were dropped for their place and not for some other reason.
    pushClick(960, 1057);
    gestGame();
    Picture expected(23, std::string(23, '.'));
    expected[22][11] = '#';
    EXPECT_EQ(currentPicture(), expected);
}

TEST_F(GameScreen, SecondClickKillsTheCellAgain)
{
    // With 54-pixel cells from x 420, column (500 - 420) / 54 and row 100 / 54 both come to 1.
    pushClick(500, 100);
    gestGame();
    EXPECT_EQ(map[1][1], 1);
    // Three more toggles in one batch take the live cell to 0, 1 and 0 again.
    pushClick(500, 100); // a double click is two presses
    pushClick(500, 100);
    pushClick(500, 100);
    gestGame();
    EXPECT_EQ(map[1][1], 0);
}

TEST_F(GameScreen, OtherButtonsKeysAndEventsChangeNothing)
{
    // A row of three turns into a column at the next generation, so an event that wrongly made a
    // step would show in the picture, as would a stray toggle.
    toggleMapCell(5, 5);
    toggleMapCell(5, 6);
    toggleMapCell(5, 7);
    const Picture before = currentPicture();
    pushClick(500, 100, SDL_BUTTON_RIGHT);
    pushClick(500, 100, SDL_BUTTON_MIDDLE);
    pushClick(500, 100, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    for (SDL_Keycode key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_ESCAPE, SDLK_RETURN, SDLK_a}) {
        pushKey(key);
    }
    // Right does step the game when pressed, so its release is tried here by itself.
    pushKey(SDLK_RIGHT, KMOD_NONE, SDL_KEYUP);
    pushType(SDL_MOUSEMOTION);
    pushType(SDL_MOUSEWHEEL);
    pushType(SDL_WINDOWEVENT);
    gestGame();
    EXPECT_EQ(currentPicture(), before);
    EXPECT_EQ(MAPSIZE.load(), 20);
    EXPECT_EQ(running.load(), 1);
    EXPECT_FALSE(fileExists("map.txt"));
}

TEST_F(GameScreen, RightAdvancesOneGenerationPerKeyDown)
{
    loadPicture({".....", ".....", ".###.", ".....", "....."});
    // Steps must leave their result in the same grid; the pointer is compared again after all
    // four.
    int** grid = map;
    pushKey(SDLK_RIGHT);
    gestGame();
    EXPECT_EQ(currentPicture(), (Picture{".....", "..#..", "..#..", "..#..", "....."}));
    // The three queued steps give the row, the column and the row again, so a drain that dropped
    // or merged one would end on the column.
    pushKey(SDLK_RIGHT);
    pushKey(SDLK_RIGHT, KMOD_SHIFT); // auto-repeat and modifiers alike
    pushKey(SDLK_RIGHT);
    gestGame();
    EXPECT_EQ(currentPicture(), (Picture{".....", ".....", ".###.", ".....", "....."}))
        << "four steps in all";
    EXPECT_EQ(map, grid);
}

TEST_F(GameScreen, SWritesTheMapAndConfirms)
{
    loadPicture({".#.", "...", "..#"});
    // Capturing has to begin before the drain, because the handler prints while it runs.
    testing::internal::CaptureStdout();
    pushKey(SDLK_s);
    gestGame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved map to map.txt\n");
    EXPECT_EQ(readFile("map.txt"), "0 1 0 \n0 0 0 \n0 0 1 \n");

    // Clears the cell set in the first row. The second save must replace the file's contents, not
    // add to them.
    toggleMapCell(0, 1);
    testing::internal::CaptureStdout();
    pushKey(SDLK_s, KMOD_CAPS);
    gestGame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved map to map.txt\n");
    EXPECT_EQ(readFile("map.txt"), "0 0 0 \n0 0 0 \n0 0 1 \n");
}

TEST_F(GameScreen, FailedSavePrintsNoConfirmation)
{
    // A directory that is not empty stands where the file should go, so it can neither be opened
    // for writing nor be replaced by renaming a file onto it.
    ASSERT_EQ(mkdir("map.txt", 0755), 0);
    std::ofstream("map.txt/keep") << "old";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pushKey(SDLK_s);
    gestGame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(err.find("map.txt"), std::string::npos) << err;
    // A failed save must leave what was there untouched, and the game goes on running.
    EXPECT_EQ(readFile("map.txt/keep"), "old");
    EXPECT_EQ(running.load(), 1);
}

TEST_F(GameScreen, XAndQuitEndTheProgram)
{
    for (Uint16 mod : {KMOD_NONE, KMOD_LSHIFT, KMOD_CAPS}) {
        // Set back to 1 each time, or the zero left by the previous quit would satisfy the check.
        running.store(1);
        pushKey(SDLK_x, mod);
        gestGame();
        EXPECT_EQ(running.load(), 0) << "modifiers " << mod;
    }
    running.store(1);
    pushType(SDL_QUIT);
    gestGame();
    EXPECT_EQ(running.load(), 0);
}

TEST_F(GameScreen, EventsAfterAQuitInTheSameBatchAreStillHandled)
{
    testing::internal::CaptureStdout();
    pushType(SDL_QUIT);
    pushKey(SDLK_s);
    gestGame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved map to map.txt\n");
    // 20 rows of 20 cells, each a digit and a space, plus a newline: 20 * 41 = 820 bytes, so the
    // save ran to its end after the quit.
    EXPECT_EQ(readFile("map.txt").size(), 820u);
    EXPECT_EQ(running.load(), 0);
}

// ---- frames after the handlers' writes ---------------------------------------

// drawMap after each click, step and new grid the handlers make, into a
// software renderer over a 1920x1080 surface. A frame only reads a grid that
// has changed since the one before, so a write the handlers do not mark
// would leave the old board on the screen.
class GameFrames : public EventQueue {
  protected:
    // The pixels the renderer draws into. The fixture owns the surface and must keep it until the
    // renderer is destroyed.
    SDL_Surface* screen = nullptr;

    void SetUp() override
    {
        EventQueue::SetUp();
        screen = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        useRenderer(SDL_CreateSoftwareRenderer(screen));
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, so there may be no renderer yet.
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        // The renderer is a global that outlives this fixture, so it must not keep pointing at a
        // destroyed one.
        renderer = nullptr;
        // Freed after the renderer that draws into it; SDL takes a null surface here without harm.
        SDL_FreeSurface(screen);
        EventQueue::TearDown();
    }
};

// Each turn goes through the event queue, then the grid and two frames are compared with the same
// picture. The last turn swaps a board with live cells for an empty one of equal size, so a frame
// that looked only for a change of side would still show the old cells.
TEST_F(GameFrames, EachFrameShowsTheLastClickStepOrNewGrid)
{
    enum Action { NewGrid, Click, Step };
    struct Turn {
        const char* name;
        Action action;
        int row, col; // of a click
        Picture shown;
    };
    const Picture empty(5, ".....");
    // 5 cells of 216 pixels from x 420.
    const Turn turns[] = {
        {"start", NewGrid, 0, 0, empty},
        {"click (2, 1)", Click, 2, 1, {".....", ".....", ".#...", ".....", "....."}},
        {"click (2, 2)", Click, 2, 2, {".....", ".....", ".##..", ".....", "....."}},
        {"click (2, 3)", Click, 2, 3, {".....", ".....", ".###.", ".....", "....."}},
        {"step", Step, 0, 0, {".....", "..#..", "..#..", "..#..", "....."}},
        {"step back", Step, 0, 0, {".....", ".....", ".###.", ".....", "....."}},
        {"click (2, 2) again", Click, 2, 2, {".....", ".....", ".#.#.", ".....", "....."}},
        {"a new grid of the same size", NewGrid, 0, 0, empty},
    };
    MAPSIZE.store(5);
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        switch (t.action) {
        case NewGrid:
            // The grid is made by the menu's start key, so a new one needs a return to the menu
            // first.
            game_state.store(0);
            pushKey(SDLK_RETURN);
            gestMenu();
            ASSERT_EQ(game_state.load(), 1);
            break;
        case Click:
            // Aims at the middle of the cell: (2, 1) gives x = 420 + 216 + 108 = 744 and y = 432 +
            // 108 = 540.
            pushClick(420 + 216 * t.col + 108, 216 * t.row + 108);
            gestGame();
            break;
        case Step:
            pushKey(SDLK_RIGHT);
            gestGame();
            break;
        }
        // Checked before drawing, so that a handler's mistake is not taken for one in the frame.
        ASSERT_EQ(currentPicture(), t.shown) << "the grid itself";
        EXPECT_EQ(drawnBoard(screen, 5), t.shown) << "the frame after it";
        // Nothing has been written since the last frame, so this one must keep the board without a
        // change to prompt a fresh read.
        EXPECT_EQ(drawnBoard(screen, 5), t.shown) << "a still frame after that";
    }
}

TEST_F(EventQueue, EventLoopReturnsNullOnceRunningIsZero)
{
    // Cleared before the call, which runs on the test's own thread and would otherwise not come
    // back.
    running.store(0);
    EXPECT_EQ(EventLoop(nullptr), nullptr);
}

} // namespace
