// map: storage of the torus grid and the writer of the map file.
#include "map.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <new>
#include <string>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<int> MAPSIZE{20};
int** map = nullptr;
std::mutex mapMutex;
unsigned long long mapVersion = 0;

// The side of the grid map points at, kept so the old rows can be released
// even though MAPSIZE may differ by the time initMap runs again.
static int mapRows = 0;

// _Exit, not exit: the other thread may still be drawing, and static
// destructors (the grid's mutex, SDL's state) must not run under it. Standard
// error is unbuffered; standard output is flushed by hand since _Exit does not.
void failOutOfMemory(const char* what)
{
    std::fprintf(stderr, "Out of memory: cannot allocate %s.\n", what);
    std::fflush(stdout);
    std::_Exit(1);
}

static void releaseMap()
{
    if (map == nullptr) {
        return;
    }
    for (int row = 0; row < mapRows; row++) {
        delete[] map[row];
    }
    delete[] map;
    map = nullptr;
    mapRows = 0;
}

void allocateMap()
{
    const int n = MAPSIZE.load();
    int** rows = new (std::nothrow) int*[n];
    if (rows == nullptr) {
        failOutOfMemory("the grid");
    }
    for (int row = 0; row < n; row++) {
        rows[row] = new (std::nothrow) int[n];
        if (rows[row] == nullptr) {
            failOutOfMemory("a grid row");
        }
    }
    map = rows;
    mapRows = n;
}

// A new all-dead grid in place of the old one, not yet marked as a change.
static void makeDeadMap()
{
    releaseMap();
    allocateMap();
    const int n = MAPSIZE.load();
    for (int row = 0; row < n; row++) {
        for (int col = 0; col < n; col++) {
            map[row][col] = 0;
        }
    }
}

void initMap()
{
    makeDeadMap();
    markMapChanged();
}

// x mod n in 0..n-1, for an x of either sign.
static int wrapped(int x, int n)
{
    const int r = x % n;
    return r < 0 ? r + n : r;
}

void initMapWithCells(const std::vector<Cell>& cells, int top, int left)
{
    makeDeadMap();
    const int n = MAPSIZE.load();
    for (const Cell& cell : cells) {
        map[wrapped(cell.row + top, n)][wrapped(cell.column + left, n)] = 1;
    }
    markMapChanged();
}

void markMapChanged()
{
    mapVersion++;
}

// The whole file as text: N lines of N fields "0 " or "1 ", each line ended
// by a line feed; N * (2N + 1) bytes.
static std::string formatMap()
{
    const int n = MAPSIZE.load();
    std::string text;
    text.reserve(static_cast<size_t>(n) * (2 * static_cast<size_t>(n) + 1));
    for (int row = 0; row < n; row++) {
        for (int col = 0; col < n; col++) {
            // Cells hold only 0 and 1: initMap, the step and the toggle
            // write nothing else.
            text += static_cast<char>('0' + map[row][col]);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

// ---- Saving

// A save writes to the file fileName names once its symbolic links are
// followed (the target), so a link to a maps folder stays a link. Normally a
// temporary file beside the target takes the new map, gets the old file's
// permission bits and owner, is flushed and renamed over the target, and the
// folder is flushed: the target always holds a whole map, the old or the new.
// When no temporary file can be made there, or the target has other hard
// links that a rename would leave behind, the target is rewritten in place,
// which a kill or a power cut part-way can leave short or half old.

// Beyond this many links in a row the chain is taken for a loop.
static const int maxLinksFollowed = 40;
// Temporary files of a killed run are removed once they are this old, so a
// save under way in another run is never touched.
static const time_t leftoverAge = 60;
static const size_t randomPartLength = 6;

// The one line a failed save leaves on standard error: what failed, and why.
static bool saveRefused(const char* fileName, const char* step, const char* why)
{
    std::fprintf(stderr, "Couldn't save map to %s: %s: %s\n", fileName, step, why);
    return false;
}

static bool saveFailed(const char* fileName, const char* step, int error)
{
    return saveRefused(fileName, step, std::strerror(error));
}

static bool refuseSpecialFile(const char* fileName, mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : "not a plain file";
    return saveRefused(fileName, "not a regular file", kind);
}

static std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string baseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links from fileName to the file a save writes; a
// relative link is read from the folder of the link. On return exists says
// whether the target is there, and old holds its lstat. Returns 0 or an errno.
static int followLinks(const char* fileName, std::string& target, bool& exists, struct stat& old)
{
    target = fileName;
    for (int followed = 0; followed <= maxLinksFollowed; followed++) {
        if (lstat(target.c_str(), &old) != 0) {
            exists = false;
            // A missing target, at the end of a dangling link too, is created.
            return errno == ENOENT ? 0 : errno;
        }
        exists = true;
        if (!S_ISLNK(old.st_mode)) {
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0) {
            return errno;
        }
        if (static_cast<size_t>(length) >= sizeof link) {
            return ENAMETOOLONG;
        }
        const std::string next(link, static_cast<size_t>(length));
        if (next[0] == '/') {
            target = next;
        } else {
            target = folderOf(target);
            target += '/';
            target += next;
        }
    }
    return ELOOP;
}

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
            b = static_cast<unsigned char>(seed >> 33);
        }
    }
    std::string part;
    for (unsigned char b : bytes) {
        part += letters[b % (sizeof letters - 1)];
    }
    return part;
}

// The hidden name ".map.txt.XXXXXX.tmp" beside the target keeps the final
// rename on one file system, and keeps the file out of a plain ls.
static int createTemporaryBeside(const std::string& target, std::string& tmp)
{
    const std::string prefix = folderOf(target) + "/." + baseOf(target) + ".";
    for (int attempt = 0; attempt < 100; attempt++) {
        tmp = prefix + randomPart() + ".tmp";
        // 0666 less the umask, as any new file; an old file's bits come later.
        const int fd =
            open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// True for the names this program gives its temporary files beside a target
// named base: ".base.XXXXXX.tmp", and "base.tmp.PID.N" of earlier versions.
static bool isTemporaryName(const std::string& name, const std::string& base)
{
    const std::string prefix = "." + base + ".";
    const std::string suffix = ".tmp";
    if (name.size() == prefix.size() + randomPartLength + suffix.size() &&
        name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        for (size_t i = prefix.size(); i < prefix.size() + randomPartLength; i++) {
            if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) {
                return false;
            }
        }
        return true;
    }
    const std::string legacy = base + ".tmp.";
    if (name.compare(0, legacy.size(), legacy) != 0) {
        return false;
    }
    const std::string rest = name.substr(legacy.size());
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) {
        return false;
    }
    return rest.find_first_not_of("0123456789.") == std::string::npos &&
           rest.find('.', dot + 1) == std::string::npos;
}

// Removes temporary files that killed runs left beside the target: only
// regular files of our pattern, owned by this user, untouched for a minute.
static void removeLeftovers(const std::string& target)
{
    DIR* folder = opendir(folderOf(target).c_str());
    if (folder == nullptr) {
        return; // nothing to tidy where nothing can be listed
    }
    const std::string base = baseOf(target);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        if (!isTemporaryName(entry->d_name, base)) {
            continue;
        }
        struct stat st;
        if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < leftoverAge) {
            continue;
        }
        unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

// Writes text from the start of the file, whatever the file's position.
static bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens an existing target for writing, without blocking and without
// emptying it, and checks it is still the regular file looked at before.
static int openTarget(const std::string& target, const struct stat& old)
{
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != old.st_dev ||
        st.st_ino != old.st_ino) {
        close(fd);
        errno = EAGAIN; // replaced under us: try again later
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Fails first when the new map would pass the process's file size limit,
// so a save in place does not cut the old map to that size.
static bool fitsFileSizeLimit(size_t size)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// The plain save: the target is rewritten through fd, which it closes. The
// room for the new map is reserved first, so a full disk keeps the old map;
// the map is written over the old bytes and the rest cut off.
static bool saveInPlace(const char* fileName, const std::string& target, int fd,
                        const std::string& text)
{
    const off_t size = static_cast<off_t>(text.size());
    int error = 0;
    const char* step = nullptr;
    if (!fitsFileSizeLimit(text.size())) {
        error = EFBIG;
        step = "cannot write";
    } else if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        error = errno;
        step = "cannot reserve space";
    } else if (!writeAll(fd, text)) {
        error = errno;
        step = "cannot write";
    } else if (ftruncate(fd, size) != 0) {
        error = errno;
        step = "cannot cut the file to length";
    } else if (fsync(fd) != 0) {
        error = errno;
        step = "cannot flush";
    }
    if (step != nullptr) {
        close(fd);
        return saveFailed(fileName, step, error);
    }
    if (close(fd) != 0) {
        return saveFailed(fileName, "cannot close", errno);
    }
    removeLeftovers(target);
    return true;
}

// The new file takes the old one's owner and group where this process may
// set them, then its permission bits (set last: a change of owner can clear
// the set-id bits).
static bool takeOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, -1, old.st_gid) != 0) {
            // Neither can be given away: the file is ours, with the old bits.
        }
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// The file is complete under its name once renamed; flushing the folder makes
// the new name itself survive a power cut. A failure there is told, and the
// save still counts.
static void flushFolder(const char* fileName, const std::string& target)
{
    const int fd = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        std::fprintf(stderr, "Saved map to %s, but couldn't flush its folder: %s\n", fileName,
                     std::strerror(errno));
    }
    if (fd >= 0) {
        close(fd);
    }
}

// Writes text into the temporary file fd and renames it over the target.
static bool replaceByTemporary(const char* fileName, const std::string& target, int fd,
                               const std::string& tmp, const std::string& text,
                               const struct stat* old)
{
    int error = 0;
    const char* step = nullptr;
    if (old != nullptr && !takeOwnerAndMode(fd, *old)) {
        error = errno;
        step = "cannot set the permissions";
    } else if (!writeAll(fd, text)) {
        error = errno;
        step = "cannot write";
    } else if (fsync(fd) != 0) {
        error = errno;
        step = "cannot flush";
    }
    if (step == nullptr && close(fd) != 0) {
        error = errno;
        step = "cannot close";
    } else if (step != nullptr) {
        close(fd);
    }
    if (step == nullptr && std::rename(tmp.c_str(), target.c_str()) != 0) {
        error = errno;
        step = "cannot replace the file";
    }
    if (step != nullptr) {
        unlink(tmp.c_str());
        return saveFailed(fileName, step, error);
    }
    flushFolder(fileName, target);
    removeLeftovers(target);
    return true;
}

// The errors for which a folder takes no new file while the target itself
// may still be writable.
static bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EROFS || error == EPERM;
}

bool writeMap(const char* fileName)
{
    std::string text;
    try {
        text = formatMap();
    } catch (const std::bad_alloc&) {
        return saveFailed(fileName, "cannot format the map", ENOMEM);
    }
    std::string target;
    bool exists = false;
    struct stat old {};
    if (const int error = followLinks(fileName, target, exists, old)) {
        return saveFailed(fileName, "cannot follow the link", error);
    }
    std::string tmp;
    if (!exists) {
        const int fd = createTemporaryBeside(target, tmp);
        if (fd < 0) {
            return saveFailed(fileName, "cannot create temporary file", errno);
        }
        return replaceByTemporary(fileName, target, fd, tmp, text, nullptr);
    }
    if (!S_ISREG(old.st_mode)) {
        return refuseSpecialFile(fileName, old.st_mode);
    }
    // Only a file that could be written as it stands is replaced.
    const int targetFd = openTarget(target, old);
    if (targetFd < 0) {
        return saveFailed(fileName, "cannot open for writing", errno);
    }
    if (old.st_nlink > 1) {
        return saveInPlace(fileName, target, targetFd, text);
    }
    const int fd = createTemporaryBeside(target, tmp);
    if (fd < 0) {
        const int error = errno;
        if (folderRefusesNewFiles(error)) {
            return saveInPlace(fileName, target, targetFd, text);
        }
        close(targetFd);
        return saveFailed(fileName, "cannot create temporary file", error);
    }
    close(targetFd);
    return replaceByTemporary(fileName, target, fd, tmp, text, &old);
}
