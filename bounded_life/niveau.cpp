// niveau.cpp: reads a level file whole, checks it, then prints its trace lines
// and hands its values to the world; a refused level leaves the world as it
// was.
#include "niveau.h"

#include "monde.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The level's bytes, read straight from its descriptor a large block at a
// time: a complete 4096 level is 33 MB, and getc's lock and call on every
// byte cost more than the rest of the load.
struct Lecteur {
    int fd;
    std::vector<unsigned char> tampon;
    size_t position; // next byte of tampon to hand out
    size_t fin;      // end of the bytes the last read gave
    bool epuise;     // the end of the file was reached, or a read failed
    int erreur;      // errno of the read that failed, 0 while none has
    size_t lus;      // bytes the reads gave so far
};

static const size_t tailleLecture = 1 << 16;

// Fills the reader's block anew; false at the end of the file or on a
// failed read, for good either way.
static bool remplitTampon(Lecteur& lecteur)
{
    if (lecteur.epuise) {
        return false;
    }
    ssize_t lu = 0;
    do {
        lu = read(lecteur.fd, lecteur.tampon.data(), lecteur.tampon.size());
    } while (lu < 0 && errno == EINTR);
    if (lu <= 0) {
        lecteur.epuise = true;
        if (lu < 0) {
            lecteur.erreur = errno != 0 ? errno : EIO;
        }
        return false;
    }
    lecteur.position = 0;
    lecteur.fin = static_cast<size_t>(lu);
    lecteur.lus += lecteur.fin;
    return true;
}

// The next byte of the file, or -1 past its end or after a failed read.
static inline int octetSuivant(Lecteur& lecteur)
{
    if (lecteur.position == lecteur.fin && !remplitTampon(lecteur)) {
        return -1;
    }
    return lecteur.tampon[lecteur.position++];
}

// White space as isspace takes it in the "C" locale, the program's.
static bool estBlanc(int octet)
{
    return octet == ' ' || (octet >= '\t' && octet <= '\r');
}

// The start of a bad token as a message quotes it, "..." marking a cut.
static std::string jetonCite(const unsigned char* debut, size_t longueur)
{
    std::string jeton;
    for (size_t i = 0; i < std::min(longueur, longueurCitee); ++i) {
        jeton.push_back(octetCite(debut[i]));
    }
    if (longueur > longueurCitee) {
        jeton += "...";
    }
    return jeton;
}

// Reads the next white-space separated token. entierLu puts it in valeur;
// for the other results jeton holds the start of the token, for the message.
// A token is an integer when it is an optional sign then decimal digits and
// nothing else, as "%d" writes it.
// Twin of patterns/levelfile.cpp's readInteger, as bounded_life shares no code.
static Lecture lireEntier(Lecteur& lecteur, int& valeur, std::string& jeton)
{
    int car = octetSuivant(lecteur);
    while (car >= 0 && estBlanc(car)) {
        car = octetSuivant(lecteur);
    }
    if (car < 0) {
        return lecteur.erreur != 0 ? erreurLecture : finDuFichier;
    }
    // Only the start of the token is kept, and quoted only if it is refused.
    unsigned char debut[longueurCitee];
    size_t longueur = 0;
    bool negatif = false;
    bool chiffresSeuls = true;
    int chiffres = 0;
    long long absolu = 0;
    for (; car >= 0 && !estBlanc(car); ++longueur) {
        if (longueur < sizeof debut) {
            debut[longueur] = static_cast<unsigned char>(car);
        }
        if (longueur == 0 && (car == '-' || car == '+')) {
            negatif = car == '-';
        } else if (car >= '0' && car <= '9') {
            ++chiffres;
            // Past 2^31 the value is out of range whatever follows: stop growing.
            if (absolu <= 2147483648LL) {
                absolu = absolu * 10 + (car - '0');
            }
        } else {
            chiffresSeuls = false;
        }
        car = octetSuivant(lecteur);
    }
    if (lecteur.erreur != 0) {
        return erreurLecture;
    }
    if (!chiffresSeuls || chiffres == 0) {
        jeton = jetonCite(debut, longueur);
        return pasUnEntier;
    }
    if (absolu > (negatif ? 2147483648LL : 2147483647LL)) {
        jeton = jetonCite(debut, longueur);
        return hors32Bits;
    }
    valeur = static_cast<int>(negatif ? -absolu : absolu);
    return entierLu;
}

// The stderr line for a token that could not be taken. A read that fails
// part-way is no end of the file: the level is refused, not taken as cut
// short, and the line says after how many bytes and the system's reason.
static void refuseJeton(const char* nom_fichier, Lecture lecture, const std::string& jeton,
                        const Lecteur& lecteur)
{
    if (lecture == pasUnEntier) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : \"%s\" n'est pas un entier.\n", nom_fichier,
                     jeton.c_str());
    } else if (lecture == hors32Bits) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : %s ne tient pas sur 32 bits.\n", nom_fichier,
                     jeton.c_str());
    } else {
        std::fprintf(stderr, "Niveau \"%s\" refusé : erreur de lecture après %zu octet%s (%s).\n",
                     nom_fichier, lecteur.lus, lecteur.lus > 1 ? "s" : "",
                     std::strerror(lecteur.erreur));
    }
}

// The cell values of a level, held until the whole level has been checked:
// one bit a value while they are all 0 or 1, as levels mostly are (2 MB for a
// complete 4096 level where ints would take a second world's 67 MB), then
// ints from the first other value on.
struct ValeursLues {
    std::vector<uint64_t> bits; // as valeurBit reads them; emptied on the switch to ints
    std::vector<int> entiers;   // every value so far, once one is neither 0 nor 1
    size_t nombre;              // values held
};

// Room for cellules values as bits; false when the memory cannot be had.
static bool prepareValeurs(ValeursLues& lues, size_t cellules)
{
    try {
        lues.bits.assign((cellules + 63) / 64, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    lues.nombre = 0;
    return true;
}

// Turns the bits held so far into ints, with room for cellules of them, and
// lets the bits go; false when the memory cannot be had.
static bool passeAuxEntiers(ValeursLues& lues, size_t cellules)
{
    try {
        lues.entiers.reserve(cellules);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t k = 0; k < lues.nombre; ++k) {
        lues.entiers.push_back(valeurBit(lues.bits, k));
    }
    std::vector<uint64_t>().swap(lues.bits);
    return true;
}

// Holds one more value; false when the memory for ints cannot be had.
static bool ajouteValeur(ValeursLues& lues, int valeur, size_t cellules)
{
    const bool binaire = valeur == 0 || valeur == 1;
    if (lues.entiers.empty() && binaire) {
        lues.bits[lues.nombre / 64] |= static_cast<uint64_t>(valeur) << (lues.nombre % 64);
    } else {
        if (lues.entiers.empty() && !passeAuxEntiers(lues, cellules)) {
            return false;
        }
        lues.entiers.push_back(valeur);
    }
    ++lues.nombre;
    return true;
}

// The stderr line for a level too large for the memory left.
static void refuseFauteDeMemoire(const char* nom_fichier)
{
    std::fprintf(stderr, "Niveau \"%s\" refusé : mémoire insuffisante.\n", nom_fichier);
}

// Reads the size and then at most taille*taille cell values into lues.
// Returns false, after the stderr line, when the level is refused.
// Twin of patterns/levelfile.cpp's readNiveau, as bounded_life shares no code.
static bool litNiveau(Lecteur& fichier, const char* nom_fichier, int capacite, int& taille,
                      ValeursLues& lues, bool& vide)
{
    std::string jeton;
    Lecture lecture = lireEntier(fichier, taille, jeton);
    vide = lecture == finDuFichier;
    if (vide) {
        return true;
    }
    if (lecture == erreurLecture && fichier.lus == 0) {
        // Opened but unreadable from the start: the same as a file that cannot be
        // opened, silently nothing.
        return false;
    }
    if (lecture != entierLu) {
        refuseJeton(nom_fichier, lecture, jeton, fichier);
        return false;
    }
    if (taille < 2 || taille > capacite) {
        std::fprintf(stderr, "Niveau \"%s\" refusé : la taille %d n'est pas entre 2 et %d.\n",
                     nom_fichier, taille, capacite);
        return false;
    }
    const size_t cellules = static_cast<size_t>(taille) * taille;
    if (!prepareValeurs(lues, cellules)) {
        refuseFauteDeMemoire(nom_fichier);
        return false;
    }
    int valeur = 0;
    while (lues.nombre < cellules) {
        lecture = lireEntier(fichier, valeur, jeton);
        if (lecture == finDuFichier) {
            break;
        }
        if (lecture != entierLu) {
            refuseJeton(nom_fichier, lecture, jeton, fichier);
            return false;
        }
        if (!ajouteValeur(lues, valeur, cellules)) {
            refuseFauteDeMemoire(nom_fichier);
            return false;
        }
    }
    return true;
}

// Opens nom_fichier for reading only when it is a regular file, a link to
// one included. A FIFO, a device, a socket, a directory or a link loop is
// taken for a missing file: c never waits for a writer nor reads without
// end. The first look keeps devices from being opened at all; the open does
// not block, and what was opened is looked at again before it is read. Twin
// of torus_life/resources.cpp's openRegularFile, as the two programs share
// no code: a change to one belongs in both.
static int ouvreFichierOrdinaire(const char* nom_fichier)
{
    struct stat etat {};
    if (stat(nom_fichier, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        return -1;
    }
    const int fd = open(nom_fichier, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A piece of a trace line ready to be copied whole: up to 15 bytes of text,
// then their count. The row's " (%d, " and the column's "%d)\n" are made
// once, not once a line.
struct Morceau {
    char texte[15];
    unsigned char longueur;
};

// The piece avant, n in decimal as "%d" writes it, then apres.
static Morceau morceau(const char* avant, int n, const char* apres)
{
    char texte[32] = {};
    const int longueur = std::snprintf(texte, sizeof texte, "%s%d%s", avant, n, apres);
    Morceau m{};
    std::memcpy(m.texte, texte, sizeof m.texte);
    m.longueur = static_cast<unsigned char>(longueur);
    return m;
}

// The echo's block: the lines are written into it by hand, as printf or a
// string grown piece by piece costs several times the write itself over the
// 16.7 million lines of a complete 4096 level; it goes to stdout whenever it
// holds about a megabyte. The margin takes a whole line and a piece's
// 16-byte copy past its end.
static const size_t tailleBloc = 1 << 20;
static const size_t margeBloc = 64;

// Writes the line "%d (%d, %d)\n" of value and the two pieces at p, and
// returns its end.
static char* ecritLigne(char* p, int valeur, const Morceau& ligne, const Morceau& colonne)
{
    // The values of a level are mostly 0 and 1.
    if (valeur >= 0 && valeur <= 9) {
        *p++ = static_cast<char>('0' + valeur);
    } else {
        p = std::to_chars(p, p + 11, valeur).ptr;
    }
    std::memcpy(p, &ligne, sizeof ligne);
    p += ligne.longueur;
    std::memcpy(p, &colonne, sizeof colonne);
    return p + colonne.longueur;
}

// Prints the trace of an accepted level of the given size: one line per value
// read (the size first, none after the last cell of a complete level), each
// with the row and the column of the next cell to fill. The lines go out in
// blocks of about a megabyte and are flushed at the end, so a large level
// costs a few system calls instead of one a line. valeur(k) gives value k.
template <typename Valeur> static void afficheEcho(int taille, size_t nombre, Valeur valeur)
{
    std::vector<Morceau> colonnes(static_cast<size_t>(taille));
    for (int colonne = 0; colonne < taille; ++colonne) {
        colonnes[static_cast<size_t>(colonne)] = morceau("", colonne, ")\n");
    }
    std::vector<char> bloc(tailleBloc + margeBloc);
    char* const debut = bloc.data();
    int ligne = 0;
    int colonne = 0;
    Morceau morceauLigne = morceau(" (", ligne, ", ");
    char* p = ecritLigne(debut, taille, morceauLigne, colonnes[0]);
    for (size_t k = 0; k < nombre; ++k) {
        ++colonne;
        if (colonne == taille) {
            ++ligne;
            colonne = 0;
            if (ligne == taille) {
                break;
            }
            morceauLigne = morceau(" (", ligne, ", ");
        }
        p = ecritLigne(p, valeur(k), morceauLigne, colonnes[static_cast<size_t>(colonne)]);
        if (static_cast<size_t>(p - debut) >= tailleBloc) {
            std::fwrite(debut, 1, static_cast<size_t>(p - debut), stdout);
            p = debut;
        }
    }
    std::fwrite(debut, 1, static_cast<size_t>(p - debut), stdout);
    std::fflush(stdout);
}

void chargeNiveauFichier(const char* nom_fichier, std::vector<int>& monde)
{
    const int fd = ouvreFichierOrdinaire(nom_fichier);
    if (fd < 0) {
        return;
    }
    Lecteur fichier{fd, std::vector<unsigned char>(tailleLecture), 0, 0, false, 0, 0};
    int taille = 0;
    bool vide = false;
    ValeursLues lues{{}, {}, 0};
    const bool accepte = litNiveau(fichier, nom_fichier, capaciteMonde(monde), taille, lues, vide);
    close(fd);
    if (!accepte || vide) {
        return;
    }

    if (lues.entiers.empty()) {
        const std::vector<uint64_t>& bits = lues.bits;
        afficheEcho(taille, lues.nombre, [&bits](size_t k) { return valeurBit(bits, k); });
        placeValeursBinaires(monde, taille, bits, lues.nombre);
    } else {
        const std::vector<int>& entiers = lues.entiers;
        afficheEcho(taille, lues.nombre, [&entiers](size_t k) { return entiers[k]; });
        placeValeurs(monde, taille, entiers);
    }
}
