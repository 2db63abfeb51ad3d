// tempfile.cpp: the names of the careful writer's temporary files, their
// creation beside the target, and the removal of old ones.
#include "tempfile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

// Temporary files of a killed write are removed once they are this old, so a
// write under way in another process is never touched.
static const time_t leftoverAge = 60;
static const size_t randomPartLength = 6;
// What marks a name as this writer's: only names with it are ever removed.
static const char temporaryMark[] = "life-save-";
static const char temporarySuffix[] = ".tmp";
// The hash that stands for the cut end of a long name, in hexadecimal digits.
static const size_t nameHashLength = 8;

// Six letters or digits from the kernel's random source, so names are not
// guessed; the clock and the process id stand in if it has nothing to give.
static std::string randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[randomPartLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                             static_cast<unsigned long>(getpid()) ^
                             static_cast<unsigned long>(std::clock());
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<unsigned char>(seed >> (sizeof seed * CHAR_BIT - 8));
        }
    }
    std::string part;
    for (unsigned char b : bytes) {
        part += letters[b % (sizeof letters - 1)];
    }
    return part;
}

// The longest name the folder takes (255 bytes on the usual file systems).
static size_t folderNameLimit(const std::string& folder)
{
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// FNV-1a of the name: a stable stand-in for the part of it that is cut.
static std::string hashOfName(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    char text[nameHashLength + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

// What every temporary name of base in folder starts with: ".base.", or, for
// a base too long for that, as much of it as leaves room for the hash; then
// the mark.
static std::string temporaryPrefix(const std::string& folder, const std::string& base)
{
    const size_t frame =
        2 + sizeof temporaryMark - 1 + randomPartLength + sizeof temporarySuffix - 1; // two dots
    const size_t limit = folderNameLimit(folder);
    if (base.size() + frame <= limit) {
        return "." + base + "." + temporaryMark;
    }
    const size_t hashed = nameHashLength + 1; // the hash and its dot
    const size_t room = limit > frame + hashed ? limit - frame - hashed : 0;
    return "." + base.substr(0, room) + "." + hashOfName(base) + "." + temporaryMark;
}

int createTemporaryBeside(const std::string& folder, const std::string& base, mode_t mode,
                          std::string& tmp)
{
    // Beside the target keeps the final rename on one file system; the dot
    // keeps the file out of a plain ls.
    const std::string start = folder + "/" + temporaryPrefix(folder, base);
    for (int attempt = 0; attempt < 100; attempt++) {
        tmp = start + randomPart() + temporarySuffix;
        const int fd =
            open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// True for the names createTemporaryBeside gives: prefix (with the mark),
// six letters or digits, ".tmp". The names of older versions, without the
// mark, are not recognised: a user's own file may look like them.
static bool isTemporaryName(const std::string& name, const std::string& prefix)
{
    const std::string suffix = temporarySuffix;
    if (name.size() != prefix.size() + randomPartLength + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < prefix.size() + randomPartLength; i++) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) {
            return false;
        }
    }
    return true;
}

void removeLeftovers(const std::string& folder, const std::string& base)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return; // nothing to tidy where nothing can be listed
    }
    const std::string prefix = temporaryPrefix(folder, base);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryName(entry->d_name, prefix)) {
            continue;
        }
        struct stat st;
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < leftoverAge) {
            continue;
        }
        unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}
