// safewrite.cpp: the careful whole-file write: links followed as the kernel
// allows, the target judged by what it is once opened, a hidden temporary
// file renamed over a regular file or a rewrite in place, the owner, mode and
// attributes kept, everything flushed, old leftovers removed.
#include "safewrite.h"

#include "fileidentity.h"
#include "tempfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// Beyond this many links in a row the chain is taken for a loop.
static const int maxLinksFollowed = 40;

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

static bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static WriteOutcome failedAt(WriteStep step, int error)
{
    WriteOutcome outcome;
    outcome.failed = step;
    outcome.error = error;
    return outcome;
}

// ---- Links

// Where a write goes once the links are followed.
struct WriteTarget {
    std::string path;
    bool exists = false;
    // path is a link of the proc file system, which only the kernel can
    // follow: old is then the stat of what it leads to.
    bool byKernel = false;
    struct stat old {}; // the lstat of path, where it exists
};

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

// The links of /proc (/proc/self/fd/1 behind /dev/stdout, /proc/self/cwd)
// name open files and folders of a process, not paths: their text
// ("pipe:[123]", "/x (deleted)") cannot be followed as a path.
static bool isKernelLink(const std::string& link)
{
    struct statfs fileSystem;
    return statfs(folderOf(link).c_str(), &fileSystem) == 0 &&
           fileSystem.f_type == PROC_SUPER_MAGIC;
}

// Follows the symbolic links from path to the file a write goes to; a
// relative link is read from the folder of the link. Returns 0 or an errno.
static int followLinks(const char* path, WriteTarget& target)
{
    target.path = path;
    for (int followed = 0; followed <= maxLinksFollowed; followed++) {
        if (lstat(target.path.c_str(), &target.old) != 0) {
            target.exists = false;
            // A missing target, at the end of a dangling link too, is created.
            return errno == ENOENT ? 0 : errno;
        }
        target.exists = true;
        if (!S_ISLNK(target.old.st_mode)) {
            return 0;
        }
        if (linkIsProtected(target.path, target.old)) {
            return EACCES; // what open() says when the kernel refuses such a link
        }
        if (isKernelLink(target.path)) {
            target.byKernel = true;
            return stat(target.path.c_str(), &target.old) == 0 ? 0 : errno;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target.path.c_str(), link, sizeof link);
        if (length < 0) {
            return errno;
        }
        if (static_cast<size_t>(length) >= sizeof link) {
            return ENAMETOOLONG;
        }
        const std::string next(link, static_cast<size_t>(length));
        target.path = next[0] == '/' ? next : folderOf(target.path) + "/" + next;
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

// Writes bytes as they come through fd: a device, a FIFO or a stream.
static WriteOutcome writeDirect(int fd, const std::string& bytes)
{
    WriteOutcome outcome;
    outcome.route = ROUTE_DIRECT;
    if (!writeAll(fd, bytes, false)) {
        outcome = failedAt(WRITE_WRITE, errno);
    }
    return outcome;
}

// The standard stream, output (1) or error (2), open for writing on the
// file st describes, or -1.
static int standardStreamOn(const struct stat& st)
{
    for (int fd = 1; fd <= 2; fd++) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && sameFile(stream, st) &&
            (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) {
            return fd;
        }
    }
    return -1;
}

// ---- Opening what is there

// Opens an existing target for writing, without emptying it and without
// blocking (a FIFO no process reads fails at once with ENXIO instead of
// waiting for a reader), and checks it is still the file looked at before.
// opened takes its fstat.
static int openTarget(const WriteTarget& target, struct stat& opened)
{
    const int noFollow = target.byKernel ? 0 : O_NOFOLLOW;
    const int fd =
        open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &opened) != 0 || !sameFile(opened, target.old)) {
        close(fd);
        errno = EAGAIN; // replaced under us: try again later
        return -1;
    }
    // Blocking from here on: a slow reader of a FIFO is waited for.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

static WriteOutcome openFailed(const WriteTarget& target, int error)
{
    if (error == ENXIO && S_ISFIFO(target.old.st_mode)) {
        return failedAt(WRITE_NO_READER, error);
    }
    return failedAt(WRITE_OPEN, error);
}

static WriteOutcome refusedAsNotRegular(mode_t fileType)
{
    WriteOutcome outcome = failedAt(WRITE_NOT_REGULAR, 0);
    outcome.fileType = fileType;
    return outcome;
}

// The path of the regular file open on fd, reached through a kernel link,
// so that a new file can be put beside it; empty where it has no name this
// process can reach (deleted, or outside this process's view of the tree).
static std::string nameOfOpenFile(int fd, const struct stat& opened)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char name[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), name, sizeof name);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof name || name[0] != '/') {
        return "";
    }
    std::string path(name, static_cast<size_t>(length));
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || !sameFile(named, opened)) {
        return "";
    }
    return path;
}

// ---- The two ways of replacing a regular file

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
    if (old != nullptr && fchmod(fd, old->st_mode & 07777) != 0) {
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

static WriteOutcome writeNewFile(const std::string& target, const std::string& bytes)
{
    std::string tmp;
    const int fd = createTemporaryBeside(folderOf(target), baseOf(target), tmp);
    if (fd < 0) {
        return failedAt(WRITE_CREATE_TEMPORARY, errno);
    }
    return replaceByTemporary(target, fd, tmp, bytes, nullptr);
}

// The write of an existing regular file, open for writing on targetFd
// (which it closes), by a rename where it can be and in place where the
// file must keep its identity.
static WriteOutcome replaceRegularFile(const std::string& target, const struct stat& old,
                                       int targetFd, const std::string& bytes)
{
    if (old.st_nlink > 1) {
        return writeInPlace(targetFd, bytes); // a rename would leave the other names behind
    }
    std::string tmp;
    const int fd = createTemporaryBeside(folderOf(target), baseOf(target), tmp);
    if (fd < 0) {
        const int error = errno;
        if (folderRefusesNewFiles(error)) {
            return writeInPlace(targetFd, bytes);
        }
        close(targetFd);
        return failedAt(WRITE_CREATE_TEMPORARY, error);
    }
    if (!takeOwnerAndAttributes(fd, targetFd, old)) {
        // A rename would change who may use the file; in place keeps it.
        close(fd);
        unlink(tmp.c_str());
        return writeInPlace(targetFd, bytes);
    }
    close(targetFd);
    return replaceByTemporary(target, fd, tmp, bytes, &old);
}

// Devices and FIFOs take the bytes as they come, where the caller asks for it.
static bool takesBytesDirectly(mode_t fileType, SpecialTargets special)
{
    return special == DEVICES_DIRECT &&
           (S_ISCHR(fileType) || S_ISBLK(fileType) || S_ISFIFO(fileType));
}

// The write of a file that is there, decided by what it is once opened.
static WriteOutcome writeExisting(WriteTarget& target, const std::string& bytes,
                                  SpecialTargets special)
{
    const mode_t fileType = target.old.st_mode & S_IFMT;
    if (!S_ISREG(fileType) && !takesBytesDirectly(fileType, special)) {
        return refusedAsNotRegular(fileType);
    }
    struct stat opened {};
    const int fd = openTarget(target, opened);
    if (fd < 0) {
        return openFailed(target, errno);
    }
    // Through the process's own descriptor, so a shell's ">>" still appends
    // and nothing it holds is replaced.
    const int stream = special == DEVICES_DIRECT ? standardStreamOn(opened) : -1;
    if (stream >= 0) {
        close(fd);
        return writeDirect(stream, bytes);
    }
    if (!S_ISREG(fileType)) {
        return closeAfter(fd, writeDirect(fd, bytes));
    }
    if (target.byKernel) {
        target.path = nameOfOpenFile(fd, opened);
        if (target.path.empty()) {
            return writeInPlace(fd, bytes); // no name to put a new file beside
        }
    }
    return replaceRegularFile(target.path, target.old, fd, bytes);
}

WriteOutcome writeFileSafely(const char* path, const std::string& bytes, SpecialTargets special)
{
    WriteTarget target;
    if (const int error = followLinks(path, target)) {
        return failedAt(WRITE_FOLLOW_LINK, error);
    }
    const WriteOutcome outcome =
        target.exists ? writeExisting(target, bytes, special) : writeNewFile(target.path, bytes);
    if (outcome.failed == WRITE_DONE && outcome.route != ROUTE_DIRECT) {
        removeLeftovers(folderOf(target.path), baseOf(target.path));
    }
    return outcome;
}
