// main.cpp: entry point of bounded_life, the bounded world editor: reads the
// optional size, makes the world, opens the window and runs the event loop.
#include "fenetre.h"
#include "monde.h"
#include "niveau.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The sizes the command line may ask for. 4096 cells per side make a 64 MiB
// world, which a step goes through in a few milliseconds.
static const int tailleMinimale = 2;
static const int tailleMaximale = 4096;

// The usage line, with the sizes the argument may take.
static std::string ligneUsage()
{
    return "Usage : bounded_life [N]   (N : nombre de cellules par côté, de " +
           std::to_string(tailleMinimale) + " à " + std::to_string(tailleMaximale) + ")\n";
}

// What --version prints: the name and version, then LICENSE's copyright line,
// the licence and the no-warranty lines, as GNU programs print them. Twin of
// common/cli.cpp's versionLines, as bounded_life shares no code.
static std::string lignesVersion()
{
    return std::string("bounded_life ") + LIFE_VERSION +
           "\n"
           "Copyright (C) " LIFE_COPYRIGHT "\n"
           "License: MIT (Expat) <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Writes an answer to --help or --version whole and flushes it: 0 once it is
// written, else 1 after "bounded_life: standard output: cannot write: REASON"
// on standard error (a full disk, a closed output). Twin of common/cli.cpp's
// writeAnswer, as bounded_life shares no code.
static int ecrireReponse(const std::string& texte)
{
    // errno is cleared first so that a failure the system gives no reason for
    // is not blamed on an older one.
    errno = 0;
    const bool ecrit = std::fwrite(texte.data(), 1, texte.size(), stdout) == texte.size();
    if (ecrit && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    std::string probleme = "standard output: cannot write";
    if (errno != 0) {
        probleme += std::string(": ") + std::strerror(errno);
    }
    std::fprintf(stderr, "bounded_life: %s\n", probleme.c_str());
    return 1;
}

// What --help and -h print: the usage, the argument and the keys.
static std::string texteAide()
{
    return ligneUsage() +
           "\n"
           "Ouvre une fenêtre de 700 par 700 sur un monde de N par N cellules aux bords\n"
           "morts (20 sans argument) et trace chaque événement sur la sortie standard.\n"
           "\n"
           "  N            nombre de cellules par côté, lu comme un entier au début de\n"
           "               l'argument ; avec deux arguments ou plus, tous sont ignorés\n"
           "  -h, --help   affiche cette aide\n"
           "  --version    affiche la version\n"
           "\n"
           "Dans la fenêtre : un bouton de la souris allume ou éteint une cellule, la\n"
           "flèche droite calcule la génération suivante, c charge niveau.txt depuis le\n"
           "dossier courant, et la croix de la fenêtre quitte.\n";
}

int main(int argc, char** argv)
{
    // Line-buffered, so that each trace reaches a pipe as soon as it is printed;
    // the long runs of lines are written in blocks and flushed where they end.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    if (argc == 2) {
        const std::string argument = argv[1];
        // An answer that standard output cannot take ends with status 1, as
        // GNU programs end; a game session's traces keep status 0 whatever
        // becomes of them.
        if (argument == "--help" || argument == "-h") {
            return ecrireReponse(texteAide());
        }
        if (argument == "--version") {
            return ecrireReponse(lignesVersion());
        }
        // strtol in base 10 reads what atoi reads (text that is no number
        // gives 0) without atoi's undefined result past the long range.
        const long taille = std::strtol(argv[1], nullptr, 10);
        if (taille < tailleMinimale || taille > tailleMaximale) {
            std::fprintf(stderr,
                         "Taille du monde refusée : \"%s\" n'est pas un entier de %d à %d.\n",
                         texteCite(argv[1]).c_str(), tailleMinimale, tailleMaximale);
            std::fputs(ligneUsage().c_str(), stderr);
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
