// niveau_test.cpp: the level loader on files the tests write into a fresh
// folder: what it stores, its trace lines byte for byte, and the files it
// refuses or ignores, which must leave the world and its size as they were.
#include "cellules.h"
#include "monde.h"
#include "niveau.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A file whose reads fail part-way, as a failing disk's do: from its byte
// panneA on, read gives EIO.
struct LecturePanne {
    bool armee;
    dev_t appareil;
    ino_t inode;
    off_t panneA;
};
LecturePanne panne{false, 0, 0, 0};

} // namespace

// The loader reads its file with read(2): this program's read stands in for
// the C library's, and fails for the armed file alone. (The C library's
// parameter names are reserved ones, not to be taken here.)
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void* tampon, size_t taille)
{
    struct stat etat {};
    if (panne.armee && fstat(fd, &etat) == 0 && etat.st_dev == panne.appareil &&
        etat.st_ino == panne.inode) {
        const off_t position = lseek(fd, 0, SEEK_CUR);
        if (position >= panne.panneA) {
            errno = EIO;
            return -1;
        }
        taille = std::min(taille, static_cast<size_t>(panne.panneA - position));
    }
    return syscall(SYS_read, fd, tampon, taille);
}

namespace {

// What one load printed.
struct Sorties {
    std::string sortie;  // stdout
    std::string erreurs; // stderr
};

// A world created for 20 holding a known picture (with two other values), in a
// fresh working folder.
class Niveau : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string modele = ::testing::TempDir() + "niveau_XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier = modele;
        ASSERT_NE(getcwd(ancien, sizeof ancien), nullptr);
        ASSERT_EQ(chdir(dossier.c_str()), 0);
        taille_monde_delimitee = 20;
        monde = allocationMonde(20);
        metCellules(monde, 20, depart);
    }

    // Loaded, cut short, refused or ignored, the level leaves a count of
    // other values that agrees with a walk over the world.
    void TearDown() override
    {
        EXPECT_EQ(cellulesAutres, autresComptees(monde)) << "count of other values";
        ASSERT_EQ(chdir(ancien), 0);
        std::remove((dossier + "/niveau.txt").c_str());
        rmdir(dossier.c_str());
    }

    static void ecrit(const std::string& texte)
    {
        std::FILE* f = std::fopen("niveau.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(texte.c_str(), f);
        std::fclose(f);
    }

    Sorties charge(const char* nom = "niveau.txt")
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        chargeNiveauFichier(nom, monde);
        Sorties s;
        s.erreurs = ::testing::internal::GetCapturedStderr();
        s.sortie = ::testing::internal::GetCapturedStdout();
        return s;
    }

    // Size still 20 and every cell as SetUp left it.
    void attendInchange()
    {
        EXPECT_EQ(taille_monde_delimitee, 20);
        EXPECT_EQ(cellulesNonNulles(monde), depart);
    }

    const Cellules depart = {{{0, 0}, 1}, {{0, 7}, 3}, {{3, 1}, 1}, {{19, 19}, 1}, {{7, 12}, 4}};
    std::vector<int> monde;
    std::string dossier;
    char ancien[4096] = {};
};

struct Accepte {
    const char* nom;
    const char* contenu;
    const char* trace; // stdout, byte for byte
    int taille;        // the size afterwards
    Cellules apres;    // the world afterwards
};

void PrintTo(const Accepte& accepte, std::ostream* os)
{
    *os << accepte.nom;
}

class NiveauAccepte : public Niveau, public ::testing::WithParamInterface<Accepte> {};

TEST_P(NiveauAccepte, StoresAndTracesWhatItReads)
{
    ecrit(GetParam().contenu);
    const Sorties s = charge();
    EXPECT_EQ(s.sortie, GetParam().trace);
    EXPECT_EQ(s.erreurs, "");
    EXPECT_EQ(taille_monde_delimitee, GetParam().taille);
    EXPECT_EQ(cellulesNonNulles(monde), GetParam().apres);
}

INSTANTIATE_TEST_SUITE_P(
    Fichiers, NiveauAccepte,
    ::testing::Values(
        Accepte{"TwoByTwoExample", "2\n1 0\n0 1\n", "2 (0, 0)\n1 (0, 1)\n0 (1, 0)\n0 (1, 1)\n", 2,
                vivantes({{0, 0}, {1, 1}})},
        Accepte{"IntegersAfterTheLastCellAreNeverRead",
                "2\n1 0\n0 1\n7 7 not even a number 99999999999\n",
                "2 (0, 0)\n1 (0, 1)\n0 (1, 0)\n0 (1, 1)\n", 2, vivantes({{0, 0}, {1, 1}})},
        Accepte{"OtherValuesAreStored",
                "2\n5 -1\n2147483647 -2147483648\n",
                "2 (0, 0)\n5 (0, 1)\n-1 (1, 0)\n2147483647 (1, 1)\n",
                2,
                {{{0, 0}, 5}, {{1, 0}, -1}, {{0, 1}, 2147483647}, {{1, 1}, -2147483647 - 1}}},
        // Stride 3 now: positions 0, 3, 6 and 1 take the file's values; the
        // others keep what the block held there, such as the 3 of old cell
        // (0, 7) at position 7, which is now cell (2, 1).
        Accepte{"ShortFileStoresWhatItHolds",
                "3\n1 1 1\n5 ",
                "3 (0, 0)\n1 (0, 1)\n1 (0, 2)\n1 (1, 0)\n5 (1, 1)\n",
                3,
                {{{0, 0}, 1}, {{1, 0}, 1}, {{2, 0}, 1}, {{0, 1}, 5}, {{2, 1}, 3}}}),
    [](const ::testing::TestParamInfo<Accepte>& parametre) {
        return std::string(parametre.param.nom);
    });

TEST_F(Niveau, CompleteTwentyLevelReplacesEveryCell)
{
    // Cell (x, y) holds x + 20 * y + 100: distinct, so any misplaced cell shows.
    std::string texte = "20\n";
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            texte += std::to_string(x + 20 * y + 100) + (x < 19 ? " " : "\n");
        }
    }
    ecrit(texte);
    const Sorties s = charge();

    std::vector<std::string> lignes;
    for (size_t debut = 0; debut < s.sortie.size();) {
        const size_t fin = s.sortie.find('\n', debut);
        ASSERT_NE(fin, std::string::npos) << "unterminated trace line";
        lignes.push_back(s.sortie.substr(debut, fin - debut));
        debut = fin + 1;
    }
    ASSERT_EQ(lignes.size(), 400u);
    EXPECT_EQ(lignes.front(), "20 (0, 0)");
    EXPECT_EQ(lignes[1], "100 (0, 1)");
    EXPECT_EQ(lignes[20], "119 (1, 0)");
    EXPECT_EQ(lignes.back(), "498 (19, 19)");
    for (int x = 0; x < 20; ++x) {
        for (int y = 0; y < 20; ++y) {
            ASSERT_EQ(cellule(monde, x, y), x + 20 * y + 100) << "cell (" << x << ", " << y << ")";
        }
    }

    // The same file a second time: same world, same trace.
    const std::vector<int> premier = monde;
    EXPECT_EQ(charge().sortie, s.sortie);
    EXPECT_EQ(monde, premier);
}

// A level whose echo runs over several of the blocks it is written in: the
// trace is still "%d (%d, %d)" line after line, byte for byte, with values of
// every width and sign, and the count of other values is the file's.
TEST_F(Niveau, LongEchoIsTheSameLineAfterLine)
{
    const int taille = 500;
    taille_monde_delimitee = taille;
    monde = allocationMonde(taille);
    std::mt19937 alea(2024);
    const int speciales[] = {0, 1, -1, 7, -2147483647 - 1, 2147483647, 123456, -98765};
    std::vector<int> valeurs(static_cast<size_t>(taille) * taille);
    long long autres = 0;
    for (int& v : valeurs) {
        v = speciales[alea() % 8];
        autres += (v != 0 && v != 1) ? 1 : 0;
    }
    std::string texte = std::to_string(taille) + "\n";
    for (size_t k = 0; k < valeurs.size(); ++k) {
        texte += std::to_string(valeurs[k]) + ((k + 1) % taille == 0 ? "\n" : " ");
    }
    ecrit(texte);

    std::string attendu = std::to_string(taille) + " (0, 0)\n";
    for (size_t k = 0; k + 1 < valeurs.size(); ++k) {
        const size_t suivante = k + 1;
        attendu += std::to_string(valeurs[k]) + " (" + std::to_string(suivante / taille) + ", " +
                   std::to_string(suivante % taille) + ")\n";
    }
    ASSERT_GT(attendu.size(), 3u << 20) << "the echo should span several blocks";
    const Sorties s = charge();
    EXPECT_TRUE(sameText(s.sortie, attendu)) << "the echo";
    EXPECT_EQ(s.erreurs, "");
    EXPECT_EQ(cellulesAutres, autres);
    EXPECT_EQ(cellule(monde, 3, 2), valeurs[2 * taille + 3]);
}

// Rows and columns of four digits, and values on both sides of one digit:
// every line of the echo is "%d (%d, %d)" whatever the widths.
TEST_F(Niveau, EchoPastAThousandRowsAndColumns)
{
    const int taille = 1001;
    taille_monde_delimitee = taille;
    monde = allocationMonde(taille);
    const int valeurs[] = {9, 10, -9, -10, 0, 99, 100, 1};
    std::string texte = std::to_string(taille) + "\n";
    std::string attendu = std::to_string(taille) + " (0, 0)\n";
    const size_t cellules = static_cast<size_t>(taille) * taille;
    for (size_t k = 0; k < cellules; ++k) {
        const int v = valeurs[k % 8];
        texte += std::to_string(v) + ((k + 1) % taille == 0 ? "\n" : " ");
        if (k + 1 < cellules) {
            attendu += std::to_string(v) + " (" + std::to_string((k + 1) / taille) + ", " +
                       std::to_string((k + 1) % taille) + ")\n";
        }
    }
    ecrit(texte);
    const Sorties s = charge();
    ASSERT_EQ(s.erreurs, "");
    EXPECT_TRUE(sameText(s.sortie, attendu)) << "the echo";
    EXPECT_EQ(cellule(monde, 1000, 1000), valeurs[(cellules - 1) % 8]);
}

// The file is read in blocks: a token that starts just before a block's end
// is read whole, taken or quoted. White space puts it across each of the
// likely boundaries, 4 KiB to 1 MiB.
TEST_F(Niveau, TokenAcrossTheReadBlocksIsReadWhole)
{
    const std::string longMot(50, 'z');
    const std::string mauvais = "12" + longMot;
    for (const size_t frontiere : {size_t{4096}, size_t{65536}, size_t{1} << 20}) {
        SCOPED_TRACE(frontiere);
        const std::string debut = "3\n1 0 0";
        const std::string avant = debut + std::string(frontiere - debut.size() - 4, ' ');
        metCellules(monde, 20, depart);
        taille_monde_delimitee = 20;
        ecrit(avant + "-2147483648 5 5 5 5 5\n");
        Sorties s = charge();
        EXPECT_EQ(s.erreurs, "");
        EXPECT_EQ(s.sortie, "3 (0, 0)\n1 (0, 1)\n0 (0, 2)\n0 (1, 0)\n-2147483648 (1, 1)\n"
                            "5 (1, 2)\n5 (2, 0)\n5 (2, 1)\n5 (2, 2)\n");
        EXPECT_EQ(cellule(monde, 0, 1), -2147483647 - 1);

        metCellules(monde, 20, depart);
        taille_monde_delimitee = 20;
        ecrit(avant + mauvais + "\n");
        s = charge();
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs, "Niveau \"niveau.txt\" refusé : \"" + mauvais.substr(0, 40) +
                                 "...\" n'est pas un entier.\n");
        attendInchange();
    }
}

TEST_F(Niveau, LayoutOfTheIntegersDoesNotMatter)
{
    const char* dispositions[] = {
        "3\n0 1 0\n0 1 0\n0 1 0\n",
        "3\n0\n1\n0\n0\n1\n0\n0\n1\n0\n",
        "3 0 1 0 0 1 0 0 1 0",
        "\t 3\r\n 0\t1 0 \n\n0 1   0 0 +1 -0\n",
    };
    for (const char* texte : dispositions) {
        SCOPED_TRACE(texte);
        metCellules(monde, 20, {});
        taille_monde_delimitee = 20;
        ecrit(texte);
        const Sorties s = charge();
        EXPECT_EQ(s.sortie, "3 (0, 0)\n0 (0, 1)\n1 (0, 2)\n0 (1, 0)\n0 (1, 1)\n1 (1, 2)\n0 (2, "
                            "0)\n0 (2, 1)\n1 (2, 2)\n");
        EXPECT_EQ(taille_monde_delimitee, 3);
        EXPECT_EQ(cellulesNonNulles(monde), vivantes({{1, 0}, {1, 1}, {1, 2}}));
    }
}

// A complete level of the given size, one line per row, 0 but for the cells given.
static std::string niveauComplet(int taille, const Cellules& cellules)
{
    std::string texte = std::to_string(taille) + "\n";
    for (int y = 0; y < taille; ++y) {
        for (int x = 0; x < taille; ++x) {
            const auto trouve = cellules.find({x, y});
            texte += std::to_string(trouve == cellules.end() ? 0 : trouve->second) +
                     (x + 1 < taille ? " " : "\n");
        }
    }
    return texte;
}

TEST_F(Niveau, SizeTenThenSizeTwenty)
{
    ecrit(niveauComplet(10, vivantes({{3, 2}})));
    charge();
    EXPECT_EQ(taille_monde_delimitee, 10);
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{3, 2}}));
    EXPECT_EQ(monde[3 * 10 + 2], 1) << "stride of the new size";

    ecrit(niveauComplet(20, vivantes({{19, 19}})));
    charge();
    EXPECT_EQ(taille_monde_delimitee, 20);
    EXPECT_EQ(cellulesNonNulles(monde), vivantes({{19, 19}}));
}

TEST_F(Niveau, SizeAloneChangesOnlyTheSize)
{
    const std::vector<int> avant = monde;
    ecrit("5\n");
    const Sorties s = charge();
    EXPECT_EQ(s.sortie, "5 (0, 0)\n");
    EXPECT_EQ(taille_monde_delimitee, 5);
    EXPECT_EQ(monde, avant);
}

TEST_F(Niveau, SizesTwoAndCapacityAreTaken)
{
    for (const int taille : {2, 20}) {
        SCOPED_TRACE(taille);
        ecrit(niveauComplet(taille, {{{1, 1}, 3}}));
        EXPECT_EQ(charge().erreurs, "");
        EXPECT_EQ(taille_monde_delimitee, taille);
        EXPECT_EQ(cellulesNonNulles(monde), (Cellules{{{1, 1}, 3}}));
    }
}

TEST_F(Niveau, MissingOrEmptyFileChangesNothingSilently)
{
    const char* contenus[] = {nullptr, "", "   \n\t\n  "};
    for (const char* contenu : contenus) {
        SCOPED_TRACE(contenu == nullptr ? "missing" : contenu);
        std::remove("niveau.txt");
        if (contenu != nullptr) {
            ecrit(contenu);
        }
        const Sorties s = charge();
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs, "");
        attendInchange();
    }
}

// Anything but a regular file under the level's name is a missing level, and
// c answers at once: a FIFO with no writer does not block the open, /dev/zero
// is never read. A link to a regular file is followed.
TEST_F(Niveau, OnlyARegularFileIsRead)
{
    ecrit("2\n1 0\n0 1\n");
    ASSERT_EQ(std::rename("niveau.txt", "vrai.txt"), 0);
    struct Cas {
        const char* nom;
        bool (*fabrique)(); // true once the file is made
        bool lu;
    };
    const Cas cas[] = {
        {"FIFO", [] { return mkfifo("niveau.txt", 0644) == 0; }, false},
        {"link to /dev/zero", [] { return symlink("/dev/zero", "niveau.txt") == 0; }, false},
        {"directory", [] { return mkdir("niveau.txt", 0755) == 0; }, false},
        {"socket",
         [] {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un adresse{};
             adresse.sun_family = AF_UNIX;
             std::snprintf(adresse.sun_path, sizeof adresse.sun_path, "niveau.txt");
             const bool lie = bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
             close(fd); // the socket file stays, with no one listening
             return lie;
         },
         false},
        {"link loop", [] { return symlink("niveau.txt", "niveau.txt") == 0; }, false},
        {"link to a regular file", [] { return symlink("vrai.txt", "niveau.txt") == 0; }, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        metCellules(monde, 20, depart);
        taille_monde_delimitee = 20;
        ASSERT_TRUE(c.fabrique());
        const Sorties s = charge();
        if (rmdir("niveau.txt") != 0) {
            std::remove("niveau.txt");
        }
        EXPECT_EQ(s.erreurs, "");
        if (c.lu) {
            EXPECT_EQ(s.sortie, "2 (0, 0)\n1 (0, 1)\n0 (1, 0)\n0 (1, 1)\n");
            EXPECT_EQ(taille_monde_delimitee, 2);
        } else {
            EXPECT_EQ(s.sortie, "");
            attendInchange();
        }
    }
    std::remove("vrai.txt");
}

// A read that fails part-way is no end of the file: the cut level is refused
// with the bytes read and the reason, not stored as a short level. A read
// that fails at once is a file that cannot be read: nothing, silently.
TEST_F(Niveau, ReadThatFailsPartWayRefusesTheLevel)
{
    const std::string petit = "3\n1 1 1\n1 1 1\n1 1 1\n";
    std::string grand = "200\n";
    for (int k = 0; k < 200 * 200; ++k) {
        grand += (k % 200 == 199) ? "1\n" : "1 ";
    }
    taille_monde_delimitee = 20;
    monde = allocationMonde(200);
    metCellules(monde, 20, depart);
    const struct {
        const char* nom;
        const std::string& contenu;
        off_t panneA;
        const char* erreurs;
    } cas[] = {
        {"at once", petit, 0, ""},
        {"inside the size", petit, 1,
         "Niveau \"niveau.txt\" refusé : erreur de lecture après 1 octet (Input/output error).\n"},
        {"after the size", petit, 2,
         "Niveau \"niveau.txt\" refusé : erreur de lecture après 2 octets (Input/output "
         "error).\n"},
        {"inside a value", petit, 9,
         "Niveau \"niveau.txt\" refusé : erreur de lecture après 9 octets (Input/output "
         "error).\n"},
        {"past the first block", grand, 70001,
         "Niveau \"niveau.txt\" refusé : erreur de lecture après 70001 octets (Input/output "
         "error).\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrit(c.contenu);
        struct stat etat {};
        ASSERT_EQ(stat("niveau.txt", &etat), 0);
        panne = LecturePanne{true, etat.st_dev, etat.st_ino, c.panneA};
        const Sorties s = charge();
        panne.armee = false;
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs, c.erreurs);
        attendInchange();
    }
}

// True when texte is well-formed UTF-8 (no overlong two-byte forms).
static bool estUtf8(const std::string& texte)
{
    size_t i = 0;
    while (i < texte.size()) {
        const unsigned char c = static_cast<unsigned char>(texte[i]);
        size_t suite = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            suite = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            suite = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            suite = 3;
        } else if (c >= 0x80) {
            return false;
        }
        if (i + suite >= texte.size() && suite > 0) {
            return false;
        }
        for (size_t k = 1; k <= suite; ++k) {
            if ((static_cast<unsigned char>(texte[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += suite + 1;
    }
    return true;
}

// Control bytes, DEL and every byte from 0x80 up are quoted as '?', so the
// message stays valid UTF-8 whatever the file holds, its own accents intact.
TEST_F(Niveau, BytesOutsidePrintableAsciiAreQuotedAsQuestionMarks)
{
    struct Cas {
        std::string contenu;
        std::string cite;
    };
    const Cas cas[] = {
        {std::string("2\n1\0ab\t0 0 1\n", 13), "1?ab"},
        {"2\n1 \xc3\xa9t\xc3\xa9\x7f\xff 0 1\n", "??t????"},
        {"\x80\xfe\x01~ 1\n", "???~"},
        {"2\n1 0 0 \xe2\x82\n", "??"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cite);
        std::FILE* f = std::fopen("niveau.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.contenu.data(), 1, c.contenu.size(), f);
        std::fclose(f);
        const Sorties s = charge();
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs,
                  "Niveau \"niveau.txt\" refusé : \"" + c.cite + "\" n'est pas un entier.\n");
        EXPECT_TRUE(estUtf8(s.erreurs)) << s.erreurs;
        attendInchange();
    }
}

// The quoting of messages, for a level's token and for the size argument.
TEST(Citation, BytesOutsidePrintableAsciiBecomeQuestionMarks)
{
    struct Cas {
        std::string texte;
        std::string cite;
    };
    const Cas cas[] = {
        {"20abc", "20abc"},
        {" ~!", " ~!"},
        {"\x1b[31m20", "?[31m20"},
        {"1\n2\r3\t", "1?2?3?"},
        {"\x1f\x7f\x80\xff", "????"},
        {"\xc3\xa9t\xc3\xa9", "??t??"},
        {"", ""},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(texteCite(c.texte.c_str()), c.cite) << c.texte;
    }
}

struct Refus {
    const char* nom;
    const char* contenu;
    const char* message;
};

void PrintTo(const Refus& refus, std::ostream* os)
{
    *os << refus.nom;
}

class NiveauRefuse : public Niveau, public ::testing::WithParamInterface<Refus> {};

TEST_P(NiveauRefuse, LeavesTheWorldAndPrintsOneLine)
{
    ecrit(GetParam().contenu);
    const Sorties s = charge();
    EXPECT_EQ(s.sortie, "");
    EXPECT_EQ(s.erreurs, GetParam().message);
    attendInchange();
}

INSTANTIATE_TEST_SUITE_P(
    Fichiers, NiveauRefuse,
    ::testing::Values(
        Refus{"SizeAboveCapacity", "50\n1 1 1\n",
              "Niveau \"niveau.txt\" refusé : la taille 50 n'est pas entre 2 et 20.\n"},
        // One more than the world holds: a write past the block if it were taken.
        Refus{"SizeOneAboveCapacity", "21\n1 1 1\n",
              "Niveau \"niveau.txt\" refusé : la taille 21 n'est pas entre 2 et 20.\n"},
        Refus{"SizeOne", "1\n1\n",
              "Niveau \"niveau.txt\" refusé : la taille 1 n'est pas entre 2 et 20.\n"},
        Refus{"SizeZero", "0\n",
              "Niveau \"niveau.txt\" refusé : la taille 0 n'est pas entre 2 et 20.\n"},
        Refus{"NegativeSize", "-3\n1 0 1\n",
              "Niveau \"niveau.txt\" refusé : la taille -3 n'est pas entre 2 et 20.\n"},
        Refus{"WordForTheSize", "taille\n",
              "Niveau \"niveau.txt\" refusé : \"taille\" n'est pas un entier.\n"},
        Refus{"DigitsThenLetters", "12abc 1\n",
              "Niveau \"niveau.txt\" refusé : \"12abc\" n'est pas un entier.\n"},
        Refus{"WordAmongTheCells", "2\n1 0\nx 1\n",
              "Niveau \"niveau.txt\" refusé : \"x\" n'est pas un entier.\n"},
        Refus{"SignAlone", "2\n1 - 0 1\n",
              "Niveau \"niveau.txt\" refusé : \"-\" n'est pas un entier.\n"},
        Refus{"Decimal", "2\n1 0 0 1.5\n",
              "Niveau \"niveau.txt\" refusé : \"1.5\" n'est pas un entier.\n"},
        Refus{"SizePast32Bits", "4294967298\n",
              "Niveau \"niveau.txt\" refusé : 4294967298 ne tient pas sur 32 bits.\n"},
        Refus{"CellPast32Bits", "2\n1 2147483648 0 0\n",
              "Niveau \"niveau.txt\" refusé : 2147483648 ne tient pas sur 32 bits.\n"},
        Refus{"CellBelow32Bits", "2\n1 -2147483649 0 0\n",
              "Niveau \"niveau.txt\" refusé : -2147483649 ne tient pas sur 32 bits.\n"},
        Refus{"LongWordIsCut", "2 0 0 0 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\n",
              "Niveau \"niveau.txt\" refusé : \"abcdefghijklmnopqrstuvwxyzabcdefghijklmn...\" "
              "n'est pas un entier.\n"}),
    [](const ::testing::TestParamInfo<Refus>& parametre) {
        return std::string(parametre.param.nom);
    });

// ---- levels held as bits until a value other than 0 and 1 comes

// A level of side 100 of irregular 0s and 1s, loaded into a block made for 100
// that holds the fixture's picture at size 20.
class NiveauCent : public Niveau {
  protected:
    void SetUp() override
    {
        Niveau::SetUp();
        repart();
    }

    // The block and the level's values afresh, for each case of a table.
    void repart()
    {
        monde = allocationMonde(cote);
        metCellules(monde, 20, depart);
        avant = monde;
        valeurs.resize(cellules);
        std::mt19937 alea(99);
        for (int& v : valeurs) {
            v = static_cast<int>(alea() & 1);
        }
    }

    // The level's text: its size, then its first nombre values, one row a line,
    // then the token fin if there is one.
    std::string texte(size_t nombre, const std::string& fin = "") const
    {
        std::string t = std::to_string(cote) + "\n";
        for (size_t k = 0; k < nombre; ++k) {
            t += std::to_string(valeurs[k]) + ((k + 1) % cote == 0 ? "\n" : " ");
        }
        return t + fin + "\n";
    }

    static constexpr int cote = 100;
    static constexpr size_t cellules = static_cast<size_t>(cote) * cote;
    std::vector<int> valeurs; // value k for cell (k mod 100, k div 100)
    std::vector<int> avant;   // the block before the load
};

struct Autres {
    const char* nom;
    std::vector<std::pair<size_t, int>> autres; // (k, value) put among the 0s and 1s
    size_t nombre;                              // values in the file
};

// Where the first other value comes, the values before it were held as bits:
// each of them, and each after it, still reaches its cell and its trace line.
TEST_F(NiveauCent, OtherValueAfterManyBitsKeepsEveryValue)
{
    const Autres cas[] = {
        {"two late", {{9998, 2}}, cellules},
        {"seven first in a word of bits", {{6400, 7}}, cellules},
        {"seven last in a word of bits", {{6399, 7}}, cellules},
        {"minus five in the last cell", {{9999, -5}}, cellules},
        {"two in the first cell, then more", {{0, 2}, {5000, -5}, {5001, 7}}, cellules},
        {"file cut short after the switch", {{7000, 7}}, 8001},
        {"file of bits cut short", {}, 4321},
    };
    for (const Autres& c : cas) {
        SCOPED_TRACE(c.nom);
        repart();
        for (const auto& [k, v] : c.autres) {
            valeurs[k] = v;
        }
        ecrit(texte(c.nombre));

        std::string trace = std::to_string(cote) + " (0, 0)\n";
        std::vector<int> apres = avant;
        for (size_t k = 0; k < c.nombre; ++k) {
            apres[(k % cote) * cote + k / cote] = valeurs[k];
            if (k + 1 < cellules) {
                trace += std::to_string(valeurs[k]) + " (" + std::to_string((k + 1) / cote) + ", " +
                         std::to_string((k + 1) % cote) + ")\n";
            }
        }
        const Sorties s = charge();
        EXPECT_EQ(s.erreurs, "");
        EXPECT_TRUE(sameText(s.sortie, trace)) << "the echo";
        EXPECT_EQ(taille_monde_delimitee, cote);
        EXPECT_EQ(monde, apres);
        EXPECT_EQ(cellulesAutres, autresComptees(monde));
    }
}

struct RefusTardif {
    const char* nom;
    std::vector<std::pair<size_t, int>> autres; // (k, value) put among the 0s and 1s
    size_t position;                            // k of the bad token
    const char* jeton;
    const char* message;
};

// A bad token after thousands of values, held as bits or already as ints,
// still leaves the whole block and the size as they were.
TEST_F(NiveauCent, LateRefusalLeavesTheBlockAsItWas)
{
    const RefusTardif cas[] = {
        {"word among bits",
         {},
         9000,
         "x",
         "Niveau \"niveau.txt\" refusé : \"x\" n'est pas un entier.\n"},
        {"decimal after the switch",
         {{3000, 2}},
         9000,
         "1.5",
         "Niveau \"niveau.txt\" refusé : \"1.5\" n'est pas un entier.\n"},
        {"past 32 bits in the last cell",
         {},
         9999,
         "2147483648",
         "Niveau \"niveau.txt\" refusé : 2147483648 ne tient pas sur 32 bits.\n"},
        {"below 32 bits after the switch",
         {{9998, -5}},
         9999,
         "-2147483649",
         "Niveau \"niveau.txt\" refusé : -2147483649 ne tient pas sur 32 bits.\n"},
    };
    for (const RefusTardif& c : cas) {
        SCOPED_TRACE(c.nom);
        repart();
        for (const auto& [k, v] : c.autres) {
            valeurs[k] = v;
        }
        ecrit(texte(c.position, c.jeton));
        const Sorties s = charge();
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs, c.message);
        attendInchange();
        EXPECT_EQ(monde, avant);
    }
}

TEST_F(Niveau, RefusedLevelNamesTheFileItWasGiven)
{
    std::FILE* f = std::fopen("autre.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("99\n", f);
    std::fclose(f);
    const Sorties s = charge("autre.txt");
    std::remove("autre.txt");
    EXPECT_EQ(s.erreurs, "Niveau \"autre.txt\" refusé : la taille 99 n'est pas entre 2 et 20.\n");
    attendInchange();
}

} // namespace
