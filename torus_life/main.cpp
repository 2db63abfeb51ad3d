// main: the entry of torus_life. Sets the two flags the threads share to
// their first values before any other thread exists, then hands over to the
// main thread's loop; the exit status is 0 after a normal end.
#include "gest_event.h"
#include "render.h"

#include <csignal>

int main(int, char**)
{
    // Past a file size limit a write then fails with EFBIG, which a save
    // reports like any other write error, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    running = 1;
    game_state = 0;
    MainLoop();
    return 0;
}
