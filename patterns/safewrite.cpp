// safewrite.cpp: the careful whole-file write: links followed as the kernel
// allows, a hidden temporary file renamed over the target or a rewrite in
// place, the owner and mode kept, everything flushed, old leftovers removed.
#include "safewrite.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Beyond this many links in a row the chain is taken for a loop.
static const int maxLinksFollowed = 40;
// Temporary files of a killed write are removed once they are this old, so a
// write under way in another process is never touched.
static const time_t leftoverAge = 60;
static const size_t randomPartLength = 6;

const char* describeFileType(mode_t fileType)
{
    return S_ISDIR(fileType)    ? "a directory"
           : S_ISFIFO(fileType) ? "a FIFO"
           : S_ISSOCK(fileType) ? "a socket"
           : S_ISCHR(fileType)  ? "a character device"
           : S_ISBLK(fileType)  ? "a block device"
                                : "not a plain file";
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

static WriteOutcome failedAt(WriteStep step, int error)
{
    WriteOutcome outcome;
    outcome.failed = step;
    outcome.error = error;
    return outcome;
}

// ---- Links

// The kernel's rule for shared folders (fs.protected_symlinks, on in Debian):
// a link in a sticky world-writable folder such as /tmp is followed only when
// it belongs to this user or to the folder's owner, so another user cannot
// point a name there at this user's files. It is kept whatever the setting,
// since the writer follows links itself where the kernel cannot see it.
static bool linkIsProtected(const std::string& path, const struct stat& link)
{
    struct stat folder;
    if (stat(folderOf(path).c_str(), &folder) != 0) {
        return true; // a folder that cannot be looked at is not trusted
    }
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) == shared && link.st_uid != geteuid() &&
           link.st_uid != folder.st_uid;
}

// Follows the symbolic links from path to the file a write goes to; a
// relative link is read from the folder of the link. On return exists says
// whether the target is there, and old holds its lstat. Returns 0 or an errno.
static int followLinks(const char* path, std::string& target, bool& exists, struct stat& old)
{
    target = path;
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
        if (linkIsProtected(target, old)) {
            return EACCES; // what open() says when the kernel refuses such a link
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

// ---- Writing

// Writes bytes whole, from the start of the file when fromStart (whatever the
// file's position), else at the file's position (a stream, a device).
static bool writeAll(int fd, const std::string& bytes, bool fromStart)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const char* next = bytes.data() + done;
        const size_t left = bytes.size() - done;
        const ssize_t n =
            fromStart ? pwrite(fd, next, left, static_cast<off_t>(done)) : write(fd, next, left);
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

// Closes fd after a step; a failed close counts only when the step went well.
static WriteOutcome closeAfter(int fd, WriteOutcome outcome)
{
    if (close(fd) != 0 && outcome.failed == WRITE_DONE) {
        return failedAt(WRITE_CLOSE, errno);
    }
    return outcome;
}

static bool underDevOrProc(const std::string& path)
{
    return path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0;
}

// The standard stream (0, 1 or 2) whose file path names, or -1.
static int standardStreamAt(const char* path)
{
    struct stat named;
    if (stat(path, &named) != 0) {
        return -1;
    }
    for (int fd = 0; fd <= 2; fd++) {
        struct stat streamStat;
        if (fstat(fd, &streamStat) == 0 && streamStat.st_dev == named.st_dev &&
            streamStat.st_ino == named.st_ino) {
            return fd;
        }
    }
    return -1;
}

static bool isDirectPath(const char* path)
{
    return underDevOrProc(path) || standardStreamAt(path) >= 0;
}

// A device, or the file behind a standard stream, takes the bytes as they
// come. Standard output and error are written through the process's own
// descriptor, so a shell's ">>" still appends and nothing it holds is replaced.
static WriteOutcome writeDirect(const char* path, const std::string& bytes)
{
    WriteOutcome outcome;
    outcome.route = ROUTE_DIRECT;
    const int stream = standardStreamAt(path);
    if ((stream == 1 || stream == 2) && (fcntl(stream, F_GETFL) & O_ACCMODE) != O_RDONLY) {
        if (!writeAll(stream, bytes, false)) {
            outcome = failedAt(WRITE_WRITE, errno);
        }
        return outcome;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return failedAt(WRITE_OPEN, errno);
    }
    if (!writeAll(fd, bytes, false)) {
        outcome = failedAt(WRITE_WRITE, errno);
    }
    return closeAfter(fd, outcome);
}

// ---- Temporary files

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

// The hidden name ".NAME.XXXXXX.tmp" beside the target keeps the final rename
// on one file system, and keeps the file out of a plain ls.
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

// True for the names this writer gives its temporary files beside a target
// named base: ".base.XXXXXX.tmp", six letters or digits in the middle.
static bool isTemporaryName(const std::string& name, const std::string& base)
{
    const std::string prefix = "." + base + ".";
    const std::string suffix = ".tmp";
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

// Removes temporary files that killed writes left beside the target: only
// regular files of the pattern, owned by this user, untouched for a minute.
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

// ---- The two ways of replacing a regular file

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

// Fails first when the new bytes would pass the process's file size limit,
// so a write in place does not cut the old file to that size.
static bool fitsFileSizeLimit(size_t size)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// The target rewritten through fd, which it closes. The room for the new
// bytes is reserved first, so a full disk keeps the old file; they are
// written over the old bytes and the rest is cut off.
static WriteOutcome writeInPlace(int fd, const std::string& bytes)
{
    const off_t size = static_cast<off_t>(bytes.size());
    WriteOutcome outcome;
    outcome.route = ROUTE_IN_PLACE;
    if (!fitsFileSizeLimit(bytes.size())) {
        outcome = failedAt(WRITE_WRITE, EFBIG);
    } else if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        outcome = failedAt(WRITE_RESERVE, errno);
    } else if (!writeAll(fd, bytes, true)) {
        outcome = failedAt(WRITE_WRITE, errno);
    } else if (ftruncate(fd, size) != 0) {
        outcome = failedAt(WRITE_CUT, errno);
    } else if (fsync(fd) != 0) {
        outcome = failedAt(WRITE_FLUSH, errno);
    }
    return closeAfter(fd, outcome);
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
// the new name itself survive a power cut. Returns 0 or an errno.
static int flushFolder(const std::string& target)
{
    const int fd = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// Writes bytes into the temporary file fd, which it closes, and renames it
// over the target; old is the target's lstat, or null for a new file.
static WriteOutcome replaceByTemporary(const std::string& target, int fd, const std::string& tmp,
                                       const std::string& bytes, const struct stat* old)
{
    WriteOutcome outcome;
    if (old != nullptr && !takeOwnerAndMode(fd, *old)) {
        outcome = failedAt(WRITE_SET_PERMISSIONS, errno);
    } else if (!writeAll(fd, bytes, true)) {
        outcome = failedAt(WRITE_WRITE, errno);
    } else if (fsync(fd) != 0) {
        outcome = failedAt(WRITE_FLUSH, errno);
    }
    outcome = closeAfter(fd, outcome);
    if (outcome.failed == WRITE_DONE && std::rename(tmp.c_str(), target.c_str()) != 0) {
        outcome = failedAt(WRITE_REPLACE, errno);
    }
    if (outcome.failed != WRITE_DONE) {
        unlink(tmp.c_str());
        return outcome;
    }
    outcome.folderError = flushFolder(target);
    return outcome;
}

// The errors for which a folder takes no new file while the target itself
// may still be writable.
static bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EROFS || error == EPERM;
}

// The write of an existing regular file, by a rename where it can be and
// in place where it must be.
static WriteOutcome replaceRegularFile(const std::string& target, const struct stat& old,
                                       const std::string& bytes)
{
    // Only a file that could be written as it stands is replaced.
    const int targetFd = openTarget(target, old);
    if (targetFd < 0) {
        return failedAt(WRITE_OPEN, errno);
    }
    if (old.st_nlink > 1) {
        return writeInPlace(targetFd, bytes); // a rename would leave the other names behind
    }
    std::string tmp;
    const int fd = createTemporaryBeside(target, tmp);
    if (fd < 0) {
        const int error = errno;
        if (folderRefusesNewFiles(error)) {
            return writeInPlace(targetFd, bytes);
        }
        close(targetFd);
        return failedAt(WRITE_CREATE_TEMPORARY, error);
    }
    close(targetFd);
    return replaceByTemporary(target, fd, tmp, bytes, &old);
}

WriteOutcome writeFileSafely(const char* path, const std::string& bytes, SpecialTargets special)
{
    const bool devicesDirect = special == DEVICES_DIRECT;
    if (devicesDirect && isDirectPath(path)) {
        struct stat named;
        if (lstat(path, &named) == 0 && S_ISLNK(named.st_mode) && linkIsProtected(path, named)) {
            return failedAt(WRITE_FOLLOW_LINK, EACCES);
        }
        return writeDirect(path, bytes);
    }
    std::string target;
    bool exists = false;
    struct stat old {};
    if (const int error = followLinks(path, target, exists, old)) {
        return failedAt(WRITE_FOLLOW_LINK, error);
    }
    if (devicesDirect && (underDevOrProc(target) || (exists && S_ISCHR(old.st_mode)))) {
        return writeDirect(target.c_str(), bytes);
    }
    WriteOutcome outcome;
    if (!exists) {
        std::string tmp;
        const int fd = createTemporaryBeside(target, tmp);
        if (fd < 0) {
            return failedAt(WRITE_CREATE_TEMPORARY, errno);
        }
        outcome = replaceByTemporary(target, fd, tmp, bytes, nullptr);
    } else if (!S_ISREG(old.st_mode)) {
        outcome = failedAt(WRITE_NOT_REGULAR, 0);
        outcome.fileType = old.st_mode & S_IFMT;
        return outcome;
    } else {
        outcome = replaceRegularFile(target, old, bytes);
    }
    if (outcome.failed == WRITE_DONE) {
        removeLeftovers(target);
    }
    return outcome;
}
