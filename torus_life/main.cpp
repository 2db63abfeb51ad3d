// main: the entry of torus_life. Reads the command line and the pattern it
// names, sets the two flags the threads share to their first values before
// any other thread exists, then hands over to the main thread's loop; the
// exit status is 0 after a normal end.
#include "gest_event.h"
#include "opening.h"
#include "render.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Past a file size limit a write then fails with EFBIG, which a save
    // reports like any other write error, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The pattern, --help and --version are dealt with before SDL starts.
    const int status = readCommandLine(argc, argv, stdout, stderr);
    if (status >= 0) {
        return status;
    }
    running = 1;
    game_state = 0;
    MainLoop();
    return 0;
}
