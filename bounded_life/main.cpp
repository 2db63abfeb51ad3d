// main.cpp: entry point of bounded_life, the bounded world editor: reads the
// optional size, makes the world, opens the window and runs the event loop.
#include "fenetre.h"
#include "monde.h"
#include "niveau.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// The sizes the command line may ask for. 4096 cells per side make a 64 MiB
// world, which a step goes through in a few milliseconds.
static const int tailleMinimale = 2;
static const int tailleMaximale = 4096;

int main(int argc, char** argv)
{
    // Line-buffered, so that each trace reaches a pipe as soon as it is printed;
    // the long runs of lines are written in blocks and flushed where they end.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    if (argc == 2) {
        // strtol in base 10 reads what atoi reads (text that is no number
        // gives 0) without atoi's undefined result past the long range.
        const long taille = std::strtol(argv[1], nullptr, 10);
        if (taille < tailleMinimale || taille > tailleMaximale) {
            std::fprintf(stderr,
                         "Taille du monde refusée : \"%s\" n'est pas un entier de %d à %d.\n",
                         texteCite(argv[1]).c_str(), tailleMinimale, tailleMaximale);
            std::fprintf(stderr,
                         "Usage : bounded_life [N]   (N : nombre de cellules par côté, de %d à "
                         "%d)\n",
                         tailleMinimale, tailleMaximale);
            return 1;
        }
        taille_monde_delimitee = static_cast<int>(taille);
    }

    std::vector<int> monde = allocationMonde(taille_monde_delimitee);
    initSDL2();
    initMonde(monde);
    boucleEvenements(monde);
    destroySDL2();
    return 0;
}
