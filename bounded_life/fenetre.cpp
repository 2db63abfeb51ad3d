// fenetre.cpp: the SDL window of bounded_life, its drawing and its event loop.
// The picture is fixed to the top-left corner at 30 pixels a cell whatever
// the window's size; only the squares the window can show are filled.
#include "fenetre.h"

#include "bounded_life_icon.h"
#include "etape.h"
#include "monde.h"
#include "niveau.h"

#include <algorithm>
#include <cstdio>
#include <string>

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
int width = 700;
int height = 700;
int running = 1;
SDL_Event event;
SDL_Rect rect;

// The three colours a square can take, in the order of the batches below: the
// background (also the grid and the margins), a dead cell, a live cell. The
// alpha of 0 draws opaque under the renderer's default blend mode.
enum Couleur { fond, blanc, noir, nbCouleurs };
static const SDL_Color couleurs[nbCouleurs] = {{0, 16, 158, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};

// The squares of one frame, one batch per colour, kept from frame to frame so
// that a redraw allocates nothing once they have grown.
static std::vector<SDL_Rect> carres[nbCouleurs];

// The video drivers whose windows nobody sees: offscreen, dummy, and evdev,
// the dummy driver reading its input from the kernel's evdev devices. Twin
// of torus_life/display_check.cpp's showsNothing.
static bool piloteInvisible(const char* pilote)
{
    static const char* const invisibles[] = {"offscreen", "dummy", "evdev"};
    for (const char* nom : invisibles) {
        if (SDL_strcasecmp(pilote, nom) == 0) {
            return true;
        }
    }
    return false;
}

// Twin of torus_life/display_check.cpp's noDisplayMessage, as bounded_life shares no code.
bool piloteInvisibleNonDemande(const char* pilote, const char* demande)
{
    if (pilote == nullptr || !piloteInvisible(pilote)) {
        return false;
    }
    // SDL_VIDEODRIVER may name several drivers, separated by commas.
    const std::string noms = demande == nullptr ? "" : demande;
    for (size_t debut = 0; debut <= noms.size();) {
        size_t fin = noms.find(',', debut);
        if (fin == std::string::npos) {
            fin = noms.size();
        }
        if (SDL_strcasecmp(noms.substr(debut, fin - debut).c_str(), pilote) == 0) {
            return false;
        }
        debut = fin + 1;
    }
    return true;
}

// The value of an environment variable for the message, or "non défini".
static std::string valeurEnvironnement(const char* nom)
{
    const char* valeur = SDL_getenv(nom);
    return valeur == nullptr ? "non défini" : "\"" + texteCite(valeur) + "\"";
}

// Gives the window the icon of the menu entry, from the pixels built into the
// program (bytes r, g, b, a, rows from the top). An icon SDL cannot make
// leaves the window without one: never worth stopping for. Twin of
// common/window_icon.cpp's setWindowIcon, as bounded_life shares no code.
static void poserIcone(SDL_Window* fenetre)
{
    // SDL only reads the pixels (SDL_SetWindowIcon copies them).
    SDL_Surface* icone = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(windowIconPixels), windowIconSide, windowIconSide, 32,
        windowIconSide * 4, SDL_PIXELFORMAT_RGBA32);
    if (fenetre != nullptr && icone != nullptr) {
        SDL_SetWindowIcon(fenetre, icone);
    }
    SDL_FreeSurface(icone);
}

void initSDL2()
{
    SDL_Init(SDL_INIT_VIDEO);
    const char* pilote = SDL_GetCurrentVideoDriver();
    if (piloteInvisibleNonDemande(pilote, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        // No display to show a window on: SDL fell back by itself to a driver
        // whose windows nobody sees. That is a failed window, said as such;
        // the program carries on without a picture until it is told to quit
        // (Ctrl+C or SIGTERM, which SDL turns into the quit event).
        SDL_SetError("aucun écran trouvé (DISPLAY %s, WAYLAND_DISPLAY %s) : SDL n'a que son "
                     "pilote vidéo « %s », qui n'affiche rien ; Ctrl+C pour quitter",
                     valeurEnvironnement("DISPLAY").c_str(),
                     valeurEnvironnement("WAYLAND_DISPLAY").c_str(), pilote);
    } else {
        window = SDL_CreateWindow("Jeu de la vie : monde délimité", SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
        poserIcone(window);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        std::fprintf(stderr, "Erreur d'initialisation de la SDL : %s\n", SDL_GetError());
    }
}

void destroySDL2()
{
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

void afficherEcran(const std::vector<int>& monde)
{
    afficheMonde(monde);
    SDL_RenderPresent(renderer);
}

// Makes the colour the renderer's drawing colour.
static void prendCouleur(Couleur couleur)
{
    const SDL_Color& c = couleurs[couleur];
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
}

// Clears the whole output to the colour.
static void efface(Couleur couleur)
{
    prendCouleur(couleur);
    SDL_RenderClear(renderer);
}

// The line a redraw prints for every cell holding a value other than 0 and 1.
static const char ligneProbleme[] = "Problème valeur tableau monde.\n";

// About a megabyte of report lines, made at the first redraw that needs it.
static const std::string& blocProblemes()
{
    static const std::string bloc = [] {
        const size_t lignes = 32768;
        std::string texte;
        texte.reserve(lignes * (sizeof ligneProbleme - 1));
        for (size_t i = 0; i < lignes; ++i) {
            texte += ligneProbleme;
        }
        return texte;
    }();
    return bloc;
}

void signaleValeursAutres()
{
    long long reste = cellulesAutres;
    if (reste <= 0) {
        return;
    }
    // The lines are all alike and nothing else is printed during a redraw, so
    // they go out in whole blocks, then one flush.
    const std::string& bloc = blocProblemes();
    const long long lignesParBloc =
        static_cast<long long>(bloc.size() / (sizeof ligneProbleme - 1));
    while (reste > 0) {
        const long long lignes = std::min(reste, lignesParBloc);
        std::fwrite(bloc.data(), sizeof ligneProbleme - 1, static_cast<size_t>(lignes), stdout);
        reste -= lignes;
    }
    std::fflush(stdout);
}

// Number of cells of a world of n per side whose square starts inside an
// output of taille pixels: square k starts at k * 30.
static int cellulesVisibles(int n, int taille)
{
    if (taille <= 0) {
        return 0;
    }
    return static_cast<int>(
        std::min<long long>(n, (taille + tailleAffichage - 1LL) / tailleAffichage));
}

// The colours of the squares the window shows, column by column, kept from
// frame to frame like the batches.
static std::vector<Couleur> couleursVues;

// Puts the rectangle into rect and into the batch of the colour.
static void ajouteRectangle(int x, int y, int w, int h, Couleur couleur)
{
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    carres[couleur].push_back(rect);
}

// The colour of every seen square into couleursVues.
static void couleursDesCarres(const std::vector<int>& monde, int n, int colonnes, int lignes)
{
    couleursVues.resize(static_cast<size_t>(colonnes) * lignes);
    const int* cellules = monde.data();
    size_t i = 0;
    if (cellulesAutres == 0) {
        for (int x = 0; x < colonnes; ++x) {
            for (int y = 0; y < lignes; ++y) {
                couleursVues[i++] = cellules[static_cast<size_t>(x) * n + y] == 0 ? blanc : noir;
            }
        }
        return;
    }
    // A value other than 0 and 1 takes the colour of the square before it in
    // column order, seen or not, so every seen column is walked whole; the
    // columns past the window's edge come after every seen square.
    Couleur couleur = fond;
    for (int x = 0; x < colonnes; ++x) {
        for (int y = 0; y < n; ++y) {
            const int valeur = cellules[static_cast<size_t>(x) * n + y];
            if (valeur == 0) {
                couleur = blanc;
            } else if (valeur == 1) {
                couleur = noir;
            }
            if (y < lignes) {
                couleursVues[i++] = couleur;
            }
        }
    }
}

void afficheMonde(const std::vector<int>& monde)
{
    const int n = taille_monde_delimitee;
    int largeur = 0;
    int hauteur = 0;
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &largeur, &hauteur) != 0) {
        largeur = 0;
        hauteur = 0;
    }
    const int colonnes = cellulesVisibles(n, largeur);
    const int lignes = cellulesVisibles(n, hauteur);
    signaleValeursAutres();
    if (colonnes == 0 || lignes == 0) {
        efface(fond);
        return;
    }
    couleursDesCarres(monde, n, colonnes, lignes);

    // The same picture as a background with one square per cell, in far
    // fewer rectangles and pixels: the output is cleared to white, the
    // background's bands right of and below the seen squares are filled, then
    // each run of black (or background) squares down a column as one
    // rectangle, then the 2-pixel strips of the grid between the squares.
    efface(blanc);
    for (std::vector<SDL_Rect>& lot : carres) {
        lot.clear();
    }
    const int pas = tailleAffichage;
    const int cote = tailleAffichage - 2;
    const int droite = colonnes * pas - 2; // past the last seen square's right edge
    const int bas = lignes * pas - 2;
    if (droite < largeur) {
        ajouteRectangle(droite, 0, largeur - droite, hauteur, fond);
    }
    if (bas < hauteur) {
        ajouteRectangle(0, bas, droite, hauteur - bas, fond);
    }
    for (int x = 0; x < colonnes; ++x) {
        const Couleur* colonne = couleursVues.data() + static_cast<size_t>(x) * lignes;
        for (int y = 0; y < lignes;) {
            int fin = y + 1;
            while (fin < lignes && colonne[fin] == colonne[y]) {
                ++fin;
            }
            if (colonne[y] != blanc) {
                ajouteRectangle(x * pas, y * pas, cote, (fin - y) * pas - 2, colonne[y]);
            }
            y = fin;
        }
    }
    for (int x = 0; x + 1 < colonnes; ++x) {
        ajouteRectangle(x * pas + cote, 0, 2, bas, fond);
    }
    for (int y = 0; y + 1 < lignes; ++y) {
        ajouteRectangle(0, y * pas + cote, droite, 2, fond);
    }

    for (const Couleur c : {noir, fond}) {
        if (!carres[c].empty()) {
            prendCouleur(c);
            SDL_RenderFillRects(renderer, carres[c].data(), static_cast<int>(carres[c].size()));
        }
    }
}

// The trace and action for a window event.
static void traiteEvenementFenetre(const SDL_WindowEvent& fenetre)
{
    std::puts("window event");
    if (fenetre.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        width = fenetre.data1;
        height = fenetre.data2;
        std::printf("Size : %d%d\n", width, height);
    } else if (fenetre.event == SDL_WINDOWEVENT_CLOSE) {
        std::puts("appui sur la croix");
    }
}

// The trace and action for a key: told apart by key code only.
static void traiteTouche(SDL_Keycode touche, std::vector<int>& monde)
{
    if (touche == SDLK_c) {
        std::puts("charge niveau.txt...");
        chargeNiveauFichier("niveau.txt", monde);
    } else if (touche == SDLK_RIGHT) {
        std::puts("goo calcul!");
        reglesEvolutions(monde);
    } else {
        std::puts("une touche est tapee");
    }
}

void traiteEvenement(const SDL_Event& e, std::vector<int>& monde)
{
    switch (e.type) {
    case SDL_QUIT:
        std::puts("on quitte");
        running = 0;
        break;
    case SDL_WINDOWEVENT:
        traiteEvenementFenetre(e.window);
        break;
    case SDL_KEYDOWN:
        traiteTouche(e.key.keysym.sym, monde);
        break;
    case SDL_MOUSEBUTTONDOWN:
        std::printf("Appui :%d %d\n", e.button.x, e.button.y);
        changeCellule(monde, e.button.x, e.button.y);
        break;
    default:
        break;
    }
}

bool evenementLong(const SDL_Event& e)
{
    if (e.type == SDL_KEYDOWN) {
        return e.key.keysym.sym == SDLK_c || e.key.keysym.sym == SDLK_RIGHT;
    }
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
}

// True when an event is queued and it is quick to handle.
static bool suiviDUnEvenementRapide()
{
    SDL_Event suivant;
    return SDL_PeepEvents(&suivant, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           !evenementLong(suivant);
}

void videFileEvenements(std::vector<int>& monde)
{
    while (SDL_PollEvent(&event) != 0) {
        traiteEvenement(event, monde);
        // With a quick event already queued, the frame of this one would be
        // covered by the next before anyone could see it: it is left out, all
        // but its report lines, so a burst of mouse motion costs no redraws
        // and a click behind it is handled at once. Before an event that may
        // take long, the frame is drawn: it stays on screen meanwhile.
        if (suiviDUnEvenementRapide()) {
            signaleValeursAutres();
        } else {
            afficherEcran(monde);
        }
    }
}

void boucleEvenements(std::vector<int>& monde)
{
    while (running != 0) {
        videFileEvenements(monde);
        SDL_Delay(10);
    }
}
