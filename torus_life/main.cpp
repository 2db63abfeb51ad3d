// main: the entry of torus_life. Sets the two flags the threads share to
// their first values before any other thread exists, then hands over to the
// main thread's loop; the exit status is 0 after a normal end.
#include "gest_event.h"
#include "render.h"

int main(int, char**)
{
    running = 1;
    game_state = 0;
    MainLoop();
    return 0;
}
