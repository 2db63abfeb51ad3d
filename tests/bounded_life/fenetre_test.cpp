// fenetre_test.cpp: the window module under SDL's dummy video driver: the
// picture drawn into a software renderer on a surface, checked pixel by pixel
// (red, green and blue only), the action and trace of each event, the loop
// fed through SDL_PushEvent, and start-up with and without a renderer.
#include "cellules.h"
#include "fenetre.h"
#include "monde.h"
#include "same_text.h"
#include "video_drivers.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// Every frame the window module presents, as the colour of one pixel of the
// watched surface right after the present: this program's own SDL_RenderPresent
// comes before SDL's, counts the present and hands it on to SDL's.
static SDL_Surface* surfaceObservee = nullptr;
static SDL_Point pixelObserve = {0, 0};
static std::vector<std::array<int, 3>> presentations;

extern "C" void SDL_RenderPresent(SDL_Renderer* r)
{
    using Present = void (*)(SDL_Renderer*);
    static const Present presentDeSdl =
        reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    presentDeSdl(r);
    if (surfaceObservee != nullptr) {
        const auto* ligne = static_cast<const Uint8*>(surfaceObservee->pixels) +
                            static_cast<ptrdiff_t>(pixelObserve.y) * surfaceObservee->pitch;
        Uint8 rouge = 0;
        Uint8 vert = 0;
        Uint8 bleu = 0;
        SDL_GetRGB(reinterpret_cast<const Uint32*>(ligne)[pixelObserve.x], surfaceObservee->format,
                   &rouge, &vert, &bleu);
        presentations.push_back({rouge, vert, bleu});
    }
}

namespace {

using Rgb = std::array<int, 3>;
const Rgb fond = {0, 16, 158};
const Rgb blanc = {255, 255, 255};
const Rgb noir = {0, 0, 0};

// Lines of text in s equal to ligne.
int compteLignes(const std::string& s, const std::string& ligne)
{
    int n = 0;
    for (size_t debut = 0; debut < s.size();) {
        size_t fin = s.find('\n', debut);
        if (fin == std::string::npos) {
            fin = s.size();
        }
        n += s.compare(debut, fin - debut, ligne) == 0 ? 1 : 0;
        debut = fin + 1;
    }
    return n;
}

// The drivers CTest names, also when the program is run by hand.
void pilotesDeTest()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
}

// SDL started on the dummy driver, the module's renderer pointed at a software
// renderer over a surface, a cleared 20 by 20 world, and a fresh working folder
// for the level file.
class Fenetre : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pilotesDeTest();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ouvreSurface(700, 700);
        taille_monde_delimitee = 20;
        monde = allocationMonde(20);
        running = 1;
        width = 700;
        height = 700;
        std::string modele = ::testing::TempDir() + "fenetre_XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier = modele;
        ASSERT_NE(getcwd(ancien, sizeof ancien), nullptr);
        ASSERT_EQ(chdir(dossier.c_str()), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "count of other values";
        fermeSurface();
        SDL_Quit();
        ASSERT_EQ(chdir(ancien), 0);
        std::remove((dossier + "/niveau.txt").c_str());
        rmdir(dossier.c_str());
    }

    void ouvreSurface(int largeur, int hauteur)
    {
        fermeSurface();
        surface = SDL_CreateRGBSurfaceWithFormat(0, largeur, hauteur, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    void fermeSurface()
    {
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
            surface = nullptr;
        }
    }

    // One frame; returns what it printed.
    std::string dessine()
    {
        ::testing::internal::CaptureStdout();
        afficherEcran(monde);
        return ::testing::internal::GetCapturedStdout();
    }

    // One event through traiteEvenement; returns what it printed.
    std::string traite(const SDL_Event& e)
    {
        ::testing::internal::CaptureStdout();
        traiteEvenement(e, monde);
        return ::testing::internal::GetCapturedStdout();
    }

    Rgb pixel(int x, int y) const
    {
        const auto* ligne =
            static_cast<const Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
        const Uint32 valeur = reinterpret_cast<const Uint32*>(ligne)[x];
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        SDL_GetRGB(valeur, surface->format, &r, &g, &b);
        return {r, g, b};
    }

    // Every pixel of the surface against the picture of the world: pixel
    // (px, py) lies on cell (px / 30, py / 30) when it is one of the first
    // 28 of its pitch both ways and the cell is in the world, and shows the
    // cell's colour there; everywhere else the background.
    template <typename Couleur> void verifieImage(Couleur couleurCellule)
    {
        const int n = taille_monde_delimitee;
        int fautes = 0;
        for (int py = 0; py < surface->h; ++py) {
            for (int px = 0; px < surface->w; ++px) {
                const int x = px / 30;
                const int y = py / 30;
                const bool carre = px % 30 < 28 && py % 30 < 28 && x < n && y < n;
                const Rgb attendu = carre ? couleurCellule(x, y) : fond;
                if (pixel(px, py) != attendu && ++fautes <= 5) {
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ")";
                }
            }
        }
        EXPECT_EQ(fautes, 0);
    }

    // The colour of a cell holding only 0 or 1.
    Rgb couleurDe(int x, int y)
    {
        return cellule(monde, x, y) == 0 ? blanc : noir;
    }

    SDL_Surface* surface = nullptr;
    std::vector<int> monde;
    std::string dossier;
    char ancien[4096] = {};
};

SDL_Event simple(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event touche(SDL_Keycode code, Uint16 modificateurs = KMOD_NONE)
{
    SDL_Event e = simple(SDL_KEYDOWN);
    e.key.keysym.sym = code;
    e.key.keysym.mod = modificateurs;
    return e;
}

SDL_Event clic(Uint8 bouton, int x, int y)
{
    SDL_Event e = simple(SDL_MOUSEBUTTONDOWN);
    e.button.button = bouton;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event evenementFenetre(Uint8 id, int donnee1 = 0, int donnee2 = 0)
{
    SDL_Event e = simple(SDL_WINDOWEVENT);
    e.window.event = id;
    e.window.data1 = donnee1;
    e.window.data2 = donnee2;
    return e;
}

// ---- the picture

TEST_F(Fenetre, EmptyWorldIsWhiteSquaresOnABlueGrid)
{
    EXPECT_EQ(dessine(), "");
    verifieImage([](int, int) { return blanc; });
    struct Sonde {
        const char* nom;
        int x;
        int y;
        Rgb couleur;
    };
    const Sonde sondes[] = {
        {"first pixel", 0, 0, blanc},
        {"last pixel of square (0, 0)", 27, 27, blanc},
        {"strip right of (0, 0)", 28, 5, fond},
        {"strip below (0, 0)", 5, 29, fond},
        {"square (1, 0)", 30, 0, blanc},
        {"last square", 597, 597, blanc},
        {"strip after the last square", 598, 597, fond},
        {"right band", 650, 300, fond},
        {"bottom band", 300, 699, fond},
    };
    for (const Sonde& s : sondes) {
        EXPECT_EQ(pixel(s.x, s.y), s.couleur) << s.nom;
    }
}

TEST_F(Fenetre, LiveCellsAreBlack)
{
    metCellules(monde, 20, vivantes({{1, 2}, {19, 0}, {0, 19}, {7, 7}, {8, 7}}));
    dessine();
    verifieImage([this](int x, int y) { return couleurDe(x, y); });
    EXPECT_EQ(pixel(30, 60), noir);
    EXPECT_EQ(pixel(57, 87), noir);
    EXPECT_EQ(pixel(58, 60), fond);
}

TEST_F(Fenetre, PictureIsNeverScaledOnALargerWindow)
{
    ouvreSurface(1000, 800);
    metCellules(monde, 20, vivantes({{19, 19}, {0, 0}}));
    dessine();
    verifieImage([this](int x, int y) { return couleurDe(x, y); });
    EXPECT_EQ(pixel(597, 597), noir);
    EXPECT_EQ(pixel(999, 799), fond);
}

TEST_F(Fenetre, SmallerWorldKeepsThePitch)
{
    metCellules(monde, 10, vivantes({{9, 9}}));
    dessine();
    verifieImage([this](int x, int y) { return couleurDe(x, y); });
    EXPECT_EQ(pixel(299, 299), fond);
    EXPECT_EQ(pixel(297, 297), noir);
}

TEST_F(Fenetre, WorldLargerThanTheWindowIsCutAtTheEdge)
{
    monde = allocationMonde(40);
    metCellules(monde, 40, vivantes({{23, 23}, {23, 0}, {0, 23}, {22, 22}, {39, 39}}));
    dessine();
    verifieImage([this](int x, int y) { return couleurDe(x, y); });
    EXPECT_EQ(pixel(699, 699), noir) << "square (23, 23) starts at 690 and is cut";
}

// Random worlds, with runs of black squares, of squares after other values
// and of white ones, on outputs that cut squares and strips at any place:
// every pixel as the rule of one square per cell in column order gives it.
TEST_F(Fenetre, RandomWorldsOnOutputsOfAnySize)
{
    struct Sortie {
        int largeur;
        int hauteur;
        int taille;
    };
    const Sortie sorties[] = {{700, 700, 20},  {700, 700, 30}, {641, 589, 40},
                              {1000, 300, 33}, {59, 61, 3},    {29, 700, 25}};
    std::mt19937 alea(99);
    for (const Sortie& so : sorties) {
        for (const double partAutres : {0.0, 0.2}) {
            SCOPED_TRACE(std::to_string(so.largeur) + "x" + std::to_string(so.hauteur) + " N=" +
                         std::to_string(so.taille) + " others " + std::to_string(partAutres));
            ouvreSurface(so.largeur, so.hauteur);
            monde = allocationMonde(so.taille);
            Cellules cellules;
            std::bernoulli_distribution autre(partAutres);
            for (int x = 0; x < so.taille; ++x) {
                for (int y = 0; y < so.taille; ++y) {
                    const int valeur = autre(alea) ? 2 : static_cast<int>(alea() % 3 == 0);
                    if (valeur != 0) {
                        cellules[{x, y}] = valeur;
                    }
                }
            }
            metCellules(monde, so.taille, cellules);
            // The colour each square takes, the one before it for other values.
            std::vector<Rgb> attendu(static_cast<size_t>(so.taille) * so.taille);
            Rgb avant = fond;
            for (int x = 0; x < so.taille; ++x) {
                for (int y = 0; y < so.taille; ++y) {
                    const int valeur = cellule(monde, x, y);
                    avant = valeur == 0 ? blanc : valeur == 1 ? noir : avant;
                    attendu[static_cast<size_t>(x) * so.taille + y] = avant;
                }
            }
            dessine();
            verifieImage(
                [&](int x, int y) { return attendu[static_cast<size_t>(x) * so.taille + y]; });
        }
    }
}

TEST_F(Fenetre, FrameClearsWhatWasThereBefore)
{
    // SetUp painted the surface red; the margins must come out blue.
    dessine();
    EXPECT_EQ(pixel(650, 650), fond);
}

struct Report {
    const char* nom;
    int taille;
    Cellules cellules;
    std::vector<std::pair<std::pair<int, int>, Rgb>> carres; // square -> colour
    int problemes; // "Problème valeur tableau monde." lines per frame
};

void PrintTo(const Report& r, std::ostream* os)
{
    *os << r.nom;
}

class CouleurReportee : public Fenetre, public ::testing::WithParamInterface<Report> {};

TEST_P(CouleurReportee, OtherValuesTakeTheColourOfTheSquareBefore)
{
    const Report& r = GetParam();
    monde = allocationMonde(r.taille);
    metCellules(monde, r.taille, r.cellules);
    for (int image = 0; image < 2; ++image) {
        SCOPED_TRACE(image);
        EXPECT_EQ(compteLignes(dessine(), "Problème valeur tableau monde."), r.problemes);
        for (const auto& [carre, couleur] : r.carres) {
            const int px = carre.first * 30 + 14;
            const int py = carre.second * 30 + 14;
            EXPECT_EQ(pixel(px, py), couleur)
                << "square (" << carre.first << ", " << carre.second << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Valeurs, CouleurReportee,
    ::testing::Values(
        Report{
            "FirstCellTakesTheBackground", 20, {{{0, 0}, 2}}, {{{0, 0}, fond}, {{0, 1}, blanc}}, 1},
        Report{
            "AfterALiveCell", 20, {{{0, 0}, 1}, {{0, 1}, 2}}, {{{0, 1}, noir}, {{0, 2}, blanc}}, 1},
        Report{"TopOfAColumnAfterTheBottomOfThePrevious",
               20,
               {{{0, 19}, 1}, {{1, 0}, 7}},
               {{{1, 0}, noir}, {{1, 1}, blanc}},
               1},
        Report{"RunOfOthersKeepsTheColour",
               20,
               {{{4, 4}, 1}, {{4, 5}, -3}, {{4, 6}, 9}, {{4, 7}, 0}, {{4, 8}, 5}},
               {{{4, 5}, noir}, {{4, 6}, noir}, {{4, 8}, blanc}},
               3},
        // Square (0, 39) lies far below a 700-pixel window but still sets the
        // colour that (1, 0) takes; the unseen 6 at (30, 30) is still reported.
        Report{"FromASquareOutOfSight",
               40,
               {{{0, 39}, 1}, {{1, 0}, 2}, {{30, 30}, 6}},
               {{{1, 0}, noir}, {{0, 0}, blanc}},
               2}),
    [](const ::testing::TestParamInfo<Report>& parametre) {
        return std::string(parametre.param.nom);
    });

TEST_F(Fenetre, OtherValuesAreReportedWithoutARenderer)
{
    fermeSurface();
    metCellules(monde, 20, {{{3, 3}, 2}, {{4, 4}, -1}});
    EXPECT_EQ(dessine(), "Problème valeur tableau monde.\nProblème valeur tableau monde.\n");
}

// More report lines than one block holds: every one of them, nothing else.
TEST_F(Fenetre, ManyOtherValuesAreReportedOneLineEach)
{
    fermeSurface();
    const int taille = 300; // 90000 cells holding 2, past two blocks of lines
    monde = allocationMonde(taille);
    taille_monde_delimitee = taille;
    for (int x = 0; x < taille; ++x) {
        for (int y = 0; y < taille; ++y) {
            ecritCellule(monde, x, y, x == 7 && y == 7 ? 0 : 2);
        }
    }
    std::string attendu;
    for (int i = 0; i < taille * taille - 1; ++i) {
        attendu += "Problème valeur tableau monde.\n";
    }
    EXPECT_TRUE(sameText(dessine(), attendu));
}

// ---- one event at a time

struct Trace {
    const char* nom;
    SDL_Event evenement;
    const char* sortie;
};

void PrintTo(const Trace& t, std::ostream* os)
{
    *os << t.nom;
}

class TraceEvenement : public Fenetre, public ::testing::WithParamInterface<Trace> {};

// Events whose only effect is their trace: the world, the size of the window
// and running stay as they were.
TEST_P(TraceEvenement, PrintsItsTraceAndChangesNothing)
{
    metCellules(monde, 20, vivantes({{10, 9}, {10, 10}, {10, 11}}));
    EXPECT_EQ(traite(GetParam().evenement), GetParam().sortie);
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{10, 9}, {10, 10}, {10, 11}}));
    EXPECT_EQ(running, 1);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 700);
}

INSTANTIATE_TEST_SUITE_P(
    Evenements, TraceEvenement,
    ::testing::Values(
        Trace{"Close", evenementFenetre(SDL_WINDOWEVENT_CLOSE),
              "window event\nappui sur la croix\n"},
        Trace{"Shown", evenementFenetre(SDL_WINDOWEVENT_SHOWN), "window event\n"},
        Trace{"Exposed", evenementFenetre(SDL_WINDOWEVENT_EXPOSED), "window event\n"},
        Trace{"Resized", evenementFenetre(SDL_WINDOWEVENT_RESIZED, 800, 600), "window event\n"},
        Trace{"Space", touche(SDLK_SPACE), "une touche est tapee\n"},
        Trace{"ShiftAlone", touche(SDLK_LSHIFT, KMOD_LSHIFT), "une touche est tapee\n"},
        Trace{"LevelKeyWithoutTheFile", touche(SDLK_c), "charge niveau.txt...\n"},
        Trace{"ClickBesideTheWorld", clic(SDL_BUTTON_LEFT, 650, 650), "Appui :650 650\n"},
        Trace{"KeyRelease", simple(SDL_KEYUP), ""},
        Trace{"MouseMotion", simple(SDL_MOUSEMOTION), ""},
        Trace{"ButtonRelease", simple(SDL_MOUSEBUTTONUP), ""},
        Trace{"Wheel", simple(SDL_MOUSEWHEEL), ""}, Trace{"TextInput", simple(SDL_TEXTINPUT), ""}),
    [](const ::testing::TestParamInfo<Trace>& parametre) {
        return std::string(parametre.param.nom);
    });

TEST_F(Fenetre, QuitStopsTheLoop)
{
    EXPECT_EQ(traite(simple(SDL_QUIT)), "on quitte\n");
    EXPECT_EQ(running, 0);
}

TEST_F(Fenetre, SizeChangeIsKeptAndTraced)
{
    EXPECT_EQ(traite(evenementFenetre(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)),
              "window event\nSize : 800600\n");
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(Fenetre, EveryButtonTogglesTheCellUnderThePointer)
{
    for (const Uint8 bouton :
         {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1}) {
        SCOPED_TRACE(static_cast<int>(bouton));
        metCellules(monde, 20, {});
        EXPECT_EQ(traite(clic(bouton, 45, 75)), "Appui :45 75\n");
        EXPECT_EQ(cellulesNonNulles(monde), vivantes({{1, 2}}));
        traite(clic(bouton, 45, 75));
        EXPECT_EQ(cellulesNonNulles(monde), Cellules{});
    }
}

TEST_F(Fenetre, RightStepsTheWorld)
{
    metCellules(monde, 20, vivantes({{10, 9}, {10, 10}, {10, 11}}));
    EXPECT_EQ(traite(touche(SDLK_RIGHT)), "goo calcul!\n");
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{9, 10}, {10, 10}, {11, 10}}));
}

TEST_F(Fenetre, LevelKeyLoadsTheFileWithOrWithoutShift)
{
    for (const Uint16 modificateurs : {KMOD_NONE, KMOD_LSHIFT, KMOD_CAPS}) {
        SCOPED_TRACE(modificateurs);
        metCellules(monde, 20, {});
        std::FILE* f = std::fopen("niveau.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs("2\n1 0\n0 1\n", f);
        std::fclose(f);
        EXPECT_EQ(traite(touche(SDLK_c, modificateurs)),
                  "charge niveau.txt...\n2 (0, 0)\n1 (0, 1)\n0 (1, 0)\n0 (1, 1)\n");
        EXPECT_EQ(taille_monde_delimitee, 2);
        EXPECT_EQ(cellulesNonNulles(monde), vivantes({{0, 0}, {1, 1}}));
    }
}

// ---- the loop, fed through SDL's queue

TEST_F(Fenetre, LoopRedrawsAfterEveryEventAndDrainsPastQuit)
{
    // The 2 at (19, 19) prints one report line per frame, which counts them.
    metCellules(monde, 20, {{{19, 19}, 2}});
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event a_pousser[] = {clic(SDL_BUTTON_LEFT, 45, 75),
                             simple(SDL_MOUSEMOTION),
                             touche(SDLK_SPACE),
                             simple(SDL_KEYUP),
                             simple(SDL_QUIT),
                             clic(SDL_BUTTON_RIGHT, 5, 5)};
    for (SDL_Event& e : a_pousser) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    ::testing::internal::CaptureStdout();
    boucleEvenements(monde);
    const std::string sortie = ::testing::internal::GetCapturedStdout();

    const std::string image = "Problème valeur tableau monde.\n";
    EXPECT_EQ(sortie, "Appui :45 75\n" + image + image + "une touche est tapee\n" + image + image +
                          "on quitte\n" + image + "Appui :5 5\n" + image);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(cellulesNonNulles(monde), (Cellules{{{1, 2}, 1}, {{0, 0}, 1}, {{19, 19}, 2}}));
    EXPECT_EQ(pixel(30 + 14, 60 + 14), noir);
    EXPECT_EQ(pixel(14, 14), noir) << "the click queued behind quit is drawn too";
}

// A burst handled in one drain leaves out the frames that more events cover,
// and must print exactly what the same events print one drain apiece, where
// every frame is drawn: the same trace lines in the same order, the report
// lines of each left-out frame in their place (the world holds other values,
// which a click, the level and the size changes add and take away), and the
// same last picture.
TEST_F(Fenetre, BurstInOneDrainPrintsAndDrawsAsOneDrainPerEvent)
{
    std::FILE* f = std::fopen("niveau.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("3\n1 7 0\n0 1 -4\n1 1 1\n", f);
    std::fclose(f);
    const Cellules depart = {{{3, 3}, 5}, {{19, 19}, 2}, {{0, 5}, -1}, {{10, 10}, 1}};
    std::vector<SDL_Event> rafale;
    rafale.reserve(64);
    for (int i = 0; i < 40; ++i) {
        rafale.push_back(simple(SDL_MOUSEMOTION));
    }
    rafale.push_back(clic(SDL_BUTTON_LEFT, 3 * 30 + 5, 3 * 30 + 5)); // the 5 becomes 0
    rafale.push_back(simple(SDL_MOUSEBUTTONUP));
    rafale.push_back(touche(SDLK_RIGHT));
    for (int i = 0; i < 10; ++i) {
        rafale.push_back(simple(SDL_MOUSEMOTION));
    }
    rafale.push_back(touche(SDLK_c)); // a 3 by 3 level with a 7 and a -4
    rafale.push_back(evenementFenetre(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    rafale.push_back(touche(SDLK_SPACE));
    rafale.push_back(clic(SDL_BUTTON_RIGHT, 45, 15)); // the 7 becomes 0
    rafale.push_back(simple(SDL_QUIT));
    rafale.push_back(touche(SDLK_RIGHT));
    rafale.push_back(simple(SDL_MOUSEMOTION));

    struct Resultat {
        std::string sortie;
        std::vector<Uint32> image;
        Cellules cellules;
    };
    const auto joue = [&](bool uneVidangeParEvenement) {
        metCellules(monde, 20, depart);
        running = 1;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ::testing::internal::CaptureStdout();
        for (SDL_Event& e : rafale) {
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            if (uneVidangeParEvenement) {
                videFileEvenements(monde);
            }
        }
        if (!uneVidangeParEvenement) {
            videFileEvenements(monde);
        }
        Resultat r;
        r.sortie = ::testing::internal::GetCapturedStdout();
        const auto* pixels = static_cast<const Uint32*>(surface->pixels);
        r.image.assign(pixels, pixels + surface->h * surface->pitch / 4);
        r.cellules = cellulesNonNulles(monde);
        EXPECT_EQ(cellulesAutres, autresComptees(monde));
        // The drain's last frame is drawn: it is the picture of the world.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
        dessine();
        EXPECT_TRUE(std::equal(r.image.begin(), r.image.end(), pixels))
            << "the last frame of the drain is not the world's picture";
        return r;
    };
    const Resultat uneParUne = joue(true);
    const Resultat rafaleEntiere = joue(false);

    EXPECT_EQ(rafaleEntiere.sortie, uneParUne.sortie);
    EXPECT_TRUE(rafaleEntiere.image == uneParUne.image) << "the last picture differs";
    EXPECT_EQ(rafaleEntiere.cellules, uneParUne.cellules);
    // 40 frames with three other values; from the click on the 5, 13 frames
    // with two; from the level (a 7 and a -4), 3 frames with two; from the
    // click on the 7, 4 frames with one.
    const std::string probleme = "Problème valeur tableau monde.";
    EXPECT_EQ(compteLignes(uneParUne.sortie, probleme), 40 * 3 + 13 * 2 + 3 * 2 + 4 * 1);
    EXPECT_EQ(taille_monde_delimitee, 3);
    EXPECT_EQ(running, 0);
}

// Which events may take long to handle: the frame before them is drawn.
TEST(EvenementLong, LevelKeyStepKeyAndSizeChangeOnly)
{
    struct Cas {
        const char* nom;
        SDL_Event evenement;
        bool long_;
    };
    const Cas cas[] = {
        {"c", touche(SDLK_c), true},
        {"Shift+c", touche(SDLK_c, KMOD_LSHIFT), true},
        {"Right", touche(SDLK_RIGHT), true},
        {"size change", evenementFenetre(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), true},
        {"resized (comes with the size change)", evenementFenetre(SDL_WINDOWEVENT_RESIZED), false},
        {"exposed", evenementFenetre(SDL_WINDOWEVENT_EXPOSED), false},
        {"space", touche(SDLK_SPACE), false},
        {"Left", touche(SDLK_LEFT), false},
        {"release of c",
         [] {
             SDL_Event e = touche(SDLK_c);
             e.type = SDL_KEYUP;
             return e;
         }(),
         false},
        {"click", clic(SDL_BUTTON_LEFT, 45, 75), false},
        {"motion", simple(SDL_MOUSEMOTION), false},
        {"button release", simple(SDL_MOUSEBUTTONUP), false},
        {"wheel", simple(SDL_MOUSEWHEEL), false},
        {"quit", simple(SDL_QUIT), false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(evenementLong(c.evenement), c.long_) << c.nom;
    }
}

// One drain of queued events: the frames presented, as the colour of cell
// (1, 2) in each. Quick events behind a frame leave it out; a long one behind
// it gets it drawn first, so the click before a load or a step is seen while
// that runs; the drain's last frame is always drawn.
TEST_F(Fenetre, FramesBeforeLongEventsAreDrawnAndOthersLeftOut)
{
    std::FILE* f = std::fopen("niveau.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("20\n", f);
    for (int i = 0; i < 400; ++i) {
        std::fputs("0 ", f);
    }
    std::fclose(f);
    const auto mouvements = [](int n) {
        return std::vector<SDL_Event>(n, simple(SDL_MOUSEMOTION));
    };
    const auto suite = [](std::initializer_list<std::vector<SDL_Event>> morceaux) {
        std::vector<SDL_Event> tout;
        for (const auto& morceau : morceaux) {
            tout.insert(tout.end(), morceau.begin(), morceau.end());
        }
        return tout;
    };
    const SDL_Event clic12 = clic(SDL_BUTTON_LEFT, 45, 75);
    struct Cas {
        const char* nom;
        std::vector<SDL_Event> file;
        std::vector<Rgb> images; // cell (1, 2) in each frame presented
    };
    const Cas cas[] = {
        {"a burst of motion: one frame", mouvements(200), {blanc}},
        {"click, motion, then c: the click is drawn before the load",
         suite({{clic12}, mouvements(5), {touche(SDLK_c)}}),
         {noir, blanc}},
        {"click then Right: the click is drawn before the step",
         {clic12, simple(SDL_MOUSEBUTTONUP), touche(SDLK_RIGHT)},
         {noir, blanc}},
        {"click then a size change, motion around them",
         suite({mouvements(3),
                {clic12},
                mouvements(3),
                {evenementFenetre(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)},
                mouvements(3)}),
         {noir, noir}},
        {"two clicks then other keys: only the last frame",
         {clic12, clic12, touche(SDLK_SPACE), clic12},
         {noir}},
    };
    surfaceObservee = surface;
    pixelObserve = {44, 74};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        metCellules(monde, 20, {});
        std::vector<SDL_Event> file = c.file;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Event& e : file) {
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        presentations.clear();
        ::testing::internal::CaptureStdout();
        videFileEvenements(monde);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(presentations, c.images);
        EXPECT_LT(presentations.size(), file.size());
    }
    surfaceObservee = nullptr;
}

// ---- start-up

// A driver that shows nothing is a failure only when SDL took it by itself.
TEST(PiloteInvisible, OnlyWhenSdlFellBackToItUnasked)
{
    struct Cas {
        const char* pilote;
        const char* demande; // SDL_VIDEODRIVER, null when unset
        bool echec;
    };
    const Cas cas[] = {
        {"offscreen", nullptr, true},
        {"dummy", nullptr, true},
        {"offscreen", "", true},
        {"offscreen", "x11", true},
        {"offscreen", "offscreen", false},
        {"dummy", "dummy", false},
        {"offscreen", "OffScreen", false},
        {"offscreen", "x11,offscreen", false},
        {"dummy", "wayland,dummy,x11", false},
        {"offscreen", "offscreenx", true},
        {"x11", nullptr, false},
        {"wayland", nullptr, false},
        {"KMSDRM", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(piloteInvisibleNonDemande(c.pilote, c.demande), c.echec)
            << (c.pilote == nullptr ? "(none)" : c.pilote) << " asked "
            << (c.demande == nullptr ? "(unset)" : c.demande);
    }
}

// Each driver of the table both programs share: one that shows nothing is a failure when SDL
// took it unasked, and never when SDL_VIDEODRIVER names it.
TEST(PiloteInvisible, EveryDriverThatShowsNothingFailsUnlessAskedFor)
{
    for (const VideoDriverCase& d : videoDriverCases) {
        EXPECT_EQ(piloteInvisibleNonDemande(d.name, nullptr), d.showsNothing) << d.name;
        EXPECT_FALSE(piloteInvisibleNonDemande(d.name, d.name)) << d.name << " asked";
    }
}

// SDL's dummy video driver with no renderer of the test's own: initSDL2 opens
// what it can, destroySDL2 closes it.
class Demarrage : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pilotesDeTest();
        width = 700;
        height = 700;
        window = nullptr;
        renderer = nullptr;
    }

    void TearDown() override
    {
        destroySDL2();
        window = nullptr;
        renderer = nullptr;
        SDL_ClearHints();
    }
};

// The tests' environment names the software renderer, which SDL then takes
// whatever flags are asked for.
TEST_F(Demarrage, OpensTheTitledResizableWindowAndARenderer)
{
    ::testing::internal::CaptureStderr();
    initSDL2();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Jeu de la vie : monde délimité");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 700);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_NE(renderer, nullptr);
}

// With no renderer of that name, SDL looks for an accelerated one, which the
// dummy driver lacks: initSDL2 reports it once and the loop runs without a
// picture.
TEST_F(Demarrage, WithoutARendererTheLoopStillRuns)
{
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "aucun", SDL_HINT_OVERRIDE);
    ::testing::internal::CaptureStderr();
    initSDL2();
    const std::string erreurs = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_EQ(erreurs.rfind("Erreur d'initialisation de la SDL : ", 0), 0u) << erreurs;
    EXPECT_EQ(std::count(erreurs.begin(), erreurs.end(), '\n'), 1) << erreurs;
    EXPECT_EQ(erreurs.back(), '\n');

    std::vector<int> monde = allocationMonde(20);
    taille_monde_delimitee = 20;
    running = 1;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event clicEtFin[] = {clic(SDL_BUTTON_LEFT, 5, 5), simple(SDL_QUIT)};
    for (SDL_Event& e : clicEtFin) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    ::testing::internal::CaptureStdout();
    boucleEvenements(monde);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Appui :5 5\non quitte\n");
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{0, 0}}));
}

} // namespace
