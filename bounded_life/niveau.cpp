// niveau.cpp: reads a level file whole, checks it, then prints its trace lines
// and hands its values to the world; a refused level leaves the world as it
// was.
#include "niveau.h"

#include "monde.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What reading one token gave.
enum Lecture { entierLu, finDuFichier, pasUnEntier, hors32Bits, erreurLecture };

// Longest piece of a bad token quoted in a message.
static const size_t longueurCitee = 40;

// Twin of patterns/message.cpp's printableByte, as bounded_life shares no code.
char octetCite(unsigned char octet)
{
    return octet < 0x20 || octet > 0x7e ? '?' : static_cast<char>(octet);
}

// Twin of patterns/message.cpp's printableText, as bounded_life shares no code.
std::string texteCite(const char* texte)
{
    std::string cite;
    for (const char* p = texte; *p != '\0'; ++p) {
        cite.push_back(octetCite(static_cast<unsigned char>(*p)));
    }
    return cite;
}

// Reads the next white-space separated token of fichier. entierLu puts it in
// valeur; for the other results jeton holds the start of the token, for the
// message. A token is an integer when it is an optional sign then decimal
// digits and nothing else, as "%d" writes it.
// Twin of patterns/levelfile.cpp's readInteger, as bounded_life shares no code.
static Lecture lireEntier(std::FILE* fichier, int& valeur, std::string& jeton)
{
    int car = std::getc(fichier);
    while (car != EOF && std::isspace(static_cast<unsigned char>(car))) {
        car = std::getc(fichier);
    }
    if (car == EOF) {
        return std::ferror(fichier) ? erreurLecture : finDuFichier;
    }
    jeton.clear();
    bool negatif = false;
    bool chiffresSeuls = true;
    int chiffres = 0;
    long long absolu = 0;
    for (size_t position = 0; car != EOF && !std::isspace(static_cast<unsigned char>(car));
         ++position) {
        if (jeton.size() < longueurCitee) {
            jeton.push_back(octetCite(static_cast<unsigned char>(car)));
        } else if (jeton.size() == longueurCitee) {
            jeton += "...";
        }
        if (position == 0 && (car == '-' || car == '+')) {
            negatif = car == '-';
        } else if (std::isdigit(static_cast<unsigned char>(car))) {
            ++chiffres;
            // Past 2^31 the value is out of range whatever follows: stop growing.
            if (absolu <= 2147483648LL) {
                absolu = absolu * 10 + (car - '0');
            }
        } else {
            chiffresSeuls = false;
        }
        car = std::getc(fichier);
    }
    if (std::ferror(fichier)) {
        return erreurLecture;
    }
    if (!chiffresSeuls || chiffres == 0) {
        return pasUnEntier;
    }
    if (absolu > (negatif ? 2147483648LL : 2147483647LL)) {
        return hors32Bits;
    }
    valeur = static_cast<int>(negatif ? -absolu : absolu);
    return entierLu;
}

// The stderr line for a token that could not be taken.
static void refuseJeton(const char* nom_fichier, Lecture lecture, const std::string& jeton)
{
    if (lecture == pasUnEntier) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : \"%s\" n'est pas un entier.\n", nom_fichier,
                     jeton.c_str());
    } else if (lecture == hors32Bits) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : %s ne tient pas sur 32 bits.\n", nom_fichier,
                     jeton.c_str());
    } else {
        std::fprintf(stderr, "Niveau \"%s\" refusé : erreur de lecture.\n", nom_fichier);
    }
}

// Reads the size and then at most taille*taille cell values into valeurs.
// Returns false, after the stderr line, when the level is refused.
// Twin of patterns/levelfile.cpp's readNiveau, as bounded_life shares no code.
static bool litNiveau(std::FILE* fichier, const char* nom_fichier, int capacite, int& taille,
                      std::vector<int>& valeurs, bool& vide)
{
    std::string jeton;
    Lecture lecture = lireEntier(fichier, taille, jeton);
    vide = lecture == finDuFichier;
    if (vide) {
        return true;
    }
    if (lecture == erreurLecture) {
        // Opened but unreadable from the start: the same as a file that cannot be
        // opened, silently nothing.
        return false;
    }
    if (lecture != entierLu) {
        refuseJeton(nom_fichier, lecture, jeton);
        return false;
    }
    if (taille < 2 || taille > capacite) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : la taille %d n'est pas entre 2 et %d.\n",
                     nom_fichier, taille, capacite);
        return false;
    }
    const size_t cellules = static_cast<size_t>(taille) * taille;
    try {
        valeurs.reserve(cellules);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : mémoire insuffisante.\n", nom_fichier);
        return false;
    }
    int valeur = 0;
    while (valeurs.size() < cellules) {
        lecture = lireEntier(fichier, valeur, jeton);
        if (lecture == finDuFichier) {
            break;
        }
        if (lecture != entierLu) {
            refuseJeton(nom_fichier, lecture, jeton);
            return false;
        }
        valeurs.push_back(valeur);
    }
    return true;
}

// Opens nom_fichier for reading only when it is a regular file, a link to
// one included. A FIFO, a device, a socket, a directory or a link loop is
// taken for a missing file: c never waits for a writer nor reads without
// end. The first look keeps devices from being opened at all; the open does
// not block, and what was opened is looked at again before it is read.
static std::FILE* ouvreFichierOrdinaire(const char* nom_fichier)
{
    struct stat etat {};
    if (stat(nom_fichier, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        return nullptr;
    }
    const int fd = open(nom_fichier, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* fichier = fdopen(fd, "r");
    if (fichier == nullptr) {
        close(fd);
    }
    return fichier;
}

// Adds n in decimal, as "%d" writes it, to the echo.
static void ajouteEntier(std::string& echo, int n)
{
    char texte[12]; // "-2147483648" is the longest
    echo.append(texte, std::to_chars(texte, texte + sizeof texte, n).ptr);
}

// Adds the trace line "%d (%d, %d)\n" of one value read to the echo.
static void ajouteLigneEcho(std::string& echo, int valeur, int ligne, int colonne)
{
    ajouteEntier(echo, valeur);
    echo += " (";
    ajouteEntier(echo, ligne);
    echo += ", ";
    ajouteEntier(echo, colonne);
    echo += ")\n";
}

// Writes the echo built so far to stdout in one block and empties it.
static void ecritEcho(std::string& echo)
{
    std::fwrite(echo.data(), 1, echo.size(), stdout);
    echo.clear();
}

// Prints the trace of an accepted level of the given size: one line per value
// read (the size first, none after the last cell of a complete level), each
// with the row and the column of the next cell to fill. The lines go out in
// blocks of about a megabyte and are flushed at the end, so a large level
// costs a few system calls instead of one a line.
static void afficheEcho(int taille, const std::vector<int>& valeurs)
{
    const size_t tailleBloc = 1 << 20;
    std::string echo;
    echo.reserve(tailleBloc + 64);
    int ligne = 0;
    int colonne = 0;
    ajouteLigneEcho(echo, taille, ligne, colonne);
    for (const int valeur : valeurs) {
        ++colonne;
        if (colonne == taille) {
            ++ligne;
            colonne = 0;
            if (ligne == taille) {
                break;
            }
        }
        ajouteLigneEcho(echo, valeur, ligne, colonne);
        if (echo.size() >= tailleBloc) {
            ecritEcho(echo);
        }
    }
    ecritEcho(echo);
    std::fflush(stdout);
}

void chargeNiveauFichier(const char* nom_fichier, std::vector<int>& monde)
{
    std::FILE* fichier = ouvreFichierOrdinaire(nom_fichier);
    if (fichier == nullptr) {
        return;
    }
    int taille = 0;
    bool vide = false;
    std::vector<int> valeurs;
    const bool accepte =
        litNiveau(fichier, nom_fichier, capaciteMonde(monde), taille, valeurs, vide);
    std::fclose(fichier);
    if (!accepte || vide) {
        return;
    }

    afficheEcho(taille, valeurs);
    placeValeurs(monde, taille, valeurs);
}
