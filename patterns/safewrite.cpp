// safewrite.cpp: the careful whole-file write: links followed as the kernel
// allows, the target judged by what it is once opened, a hidden temporary
// file renamed over a regular file or a rewrite in place, the owner, mode and
// attributes kept, everything flushed, old leftovers removed.
#include "safewrite.h"

#include "fileidentity.h"
#include "tempfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Every step is named here, with no default, so that -Wswitch flags a new
// step left without words.
static const char* writeStepWords(WriteStep step)
{
    switch (step) {
    case WRITE_DONE:
        return "written";
    case WRITE_FOLLOW_LINK:
        return "cannot follow the link";
    case WRITE_NOT_FOLDER:
    case WRITE_OPEN:
        return "cannot open for writing";
    case WRITE_STREAM_NOT_WRITABLE:
        return "the stream is not open for writing";
    case WRITE_NOT_REGULAR:
        return "not a regular file";
    case WRITE_NO_READER:
        return "no process reads the FIFO";
    case WRITE_CREATE_TEMPORARY:
        return "cannot create temporary file";
    case WRITE_SET_PERMISSIONS:
        return "cannot set the permissions";
    case WRITE_RESERVE:
        return "cannot reserve space";
    case WRITE_WRITE:
        return "cannot write";
    case WRITE_CUT:
        return "cannot cut the file to length";
    case WRITE_FLUSH:
        return "cannot flush";
    case WRITE_CLOSE:
        return "cannot close";
    case WRITE_REPLACE:
        return "cannot replace the file";
    }
    return "cannot write"; // not a step: an outcome made by hand
}

std::string describeWriteFailure(const WriteOutcome& outcome)
{
    // The part that is a file says more than ENOTDIR's "Not a directory".
    if (outcome.failed == WRITE_NOT_FOLDER && !outcome.notFolder.empty()) {
        return outcome.notFolder + " is not a folder";
    }
    // A file that is not regular has no errno: its kind says why.
    const char* why = outcome.failed == WRITE_NOT_REGULAR ? describeFileType(outcome.fileType)
                                                          : std::strerror(outcome.error);
    return std::string(writeStepWords(outcome.failed)) + ": " + why;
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

// The first part of path before a slash that is there but is no folder
// ("f.rle" in "f.rle/" or "f.rle/x"); path itself where none is found.
static std::string partThatIsNoFolder(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat st;
        if (stat(part.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            return part;
        }
    }
    return path;
}

// Why path cannot be looked at: a part of it before a slash is a file, or
// another reason (WRITE_OPEN), rather than a link that cannot be followed.
// The part is named only in the path as the caller gave it (given): past a
// link it would be a path the user never wrote.
static WriteOutcome lookFailed(const std::string& path, int error, bool given)
{
    if (error != ENOTDIR) {
        return failedAt(WRITE_OPEN, error);
    }
    WriteOutcome outcome = failedAt(WRITE_NOT_FOLDER, error);
    if (given) {
        outcome.notFolder = partThatIsNoFolder(path);
    }
    return outcome;
}

// Follows the symbolic links from path to the file a write goes to; a
// relative link is read from the folder of the link. Returns WRITE_DONE, or
// why the path cannot be followed.
static WriteOutcome followLinks(const char* path, WriteTarget& target)
{
    target.path = path;
    for (int followed = 0; followed <= maxLinksFollowed; followed++) {
        if (lstat(target.path.c_str(), &target.old) != 0) {
            target.exists = false;
            // A missing target, at the end of a dangling link too, is created.
            return errno == ENOENT ? WriteOutcome{} : lookFailed(target.path, errno, followed == 0);
        }
        target.exists = true;
        if (!S_ISLNK(target.old.st_mode)) {
            return WriteOutcome{};
        }
        if (linkIsProtected(target.path, target.old)) {
            // what open() says when the kernel refuses such a link
            return failedAt(WRITE_FOLLOW_LINK, EACCES);
        }
        if (isKernelLink(target.path)) {
            target.byKernel = true;
            return stat(target.path.c_str(), &target.old) == 0 ? WriteOutcome{}
                                                               : failedAt(WRITE_FOLLOW_LINK, errno);
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target.path.c_str(), link, sizeof link);
        if (length < 0) {
            return failedAt(WRITE_FOLLOW_LINK, errno);
        }
        if (static_cast<size_t>(length) >= sizeof link) {
            return failedAt(WRITE_FOLLOW_LINK, ENAMETOOLONG);
        }
        const std::string next(link, static_cast<size_t>(length));
        target.path = next[0] == '/' ? next : folderOf(target.path) + "/" + next;
    }
    return failedAt(WRITE_FOLLOW_LINK, ELOOP);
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

int standardStreamNamed(const char* path)
{
    static const struct {
        const char* name;
        int fd;
    } names[] = {{"/dev/stdout", 1}, {"/dev/stderr", 2},     {"/dev/fd/1", 1},
                 {"/dev/fd/2", 2},   {"/proc/self/fd/1", 1}, {"/proc/self/fd/2", 2}};
    for (const auto& entry : names) {
        if (std::strcmp(path, entry.name) == 0) {
            return entry.fd;
        }
    }
    return -1;
}

// Writes bytes through the process's own stream fd, so that a shell's ">>"
// appends and nothing the caller holds is replaced; a stream closed or open
// for reading only is refused, never reopened for writing through /proc.
static WriteOutcome writeToStream(int fd, const std::string& bytes)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        return failedAt(WRITE_STREAM_NOT_WRITABLE, EBADF);
    }
    return writeDirect(fd, bytes);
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
// over the target; the temporary file is removed where that fails.
static WriteOutcome fillAndRename(const std::string& target, int fd, const std::string& tmp,
                                  const std::string& bytes)
{
    WriteOutcome outcome;
    if (!writeAll(fd, bytes, true)) {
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

// An append-only folder (chattr +a) takes new files but lets none be
// renamed or removed: a temporary file made there could never go.
static bool folderIsAppendOnly(const std::string& folder)
{
    struct statx attributes {};
    return statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE, &attributes) == 0 &&
           (attributes.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
           (attributes.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// A new file made under its own name and written there, in a folder where
// nothing can be renamed. A failed write is removed where the folder lets it.
static WriteOutcome createDirectly(const std::string& target, const std::string& bytes)
{
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return failedAt(WRITE_OPEN, errno);
    }
    WriteOutcome outcome = writeInPlace(fd, bytes);
    if (outcome.failed != WRITE_DONE) {
        unlink(target.c_str());
        return outcome;
    }
    outcome.folderError = flushFolder(target);
    return outcome;
}

static WriteOutcome writeNewFile(const std::string& target, const std::string& bytes)
{
    if (folderIsAppendOnly(folderOf(target))) {
        return createDirectly(target, bytes);
    }
    // The bits any new file gets, final from the start: the file grants no
    // more while it is written than it does once it has its name.
    std::string tmp;
    const int fd = createTemporaryBeside(folderOf(target), baseOf(target), 0666, tmp);
    if (fd < 0) {
        return failedAt(WRITE_CREATE_TEMPORARY, errno);
    }
    return fillAndRename(target, fd, tmp, bytes);
}

// The write of an existing regular file, open for writing on targetFd
// (which it closes), by a rename where it can be and in place where the
// file must keep its identity or its name cannot be renamed over.
static WriteOutcome replaceRegularFile(const std::string& target, const struct stat& old,
                                       int targetFd, const std::string& bytes)
{
    // A rename would leave other hard links behind; an append-only folder
    // lets none happen.
    if (old.st_nlink > 1 || folderIsAppendOnly(folderOf(target))) {
        return writeInPlace(targetFd, bytes);
    }
    // Only this user may open it until it has the old file's owner,
    // attributes and bits: a descriptor another user opened on it before
    // would go on reading what is written into it afterwards.
    std::string tmp;
    const int fd = createTemporaryBeside(folderOf(target), baseOf(target), S_IRUSR | S_IWUSR, tmp);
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
    // Widened to the old bits only now, and after the owner, whose change
    // clears the set-id bits.
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        close(fd);
        unlink(tmp.c_str());
        close(targetFd);
        return failedAt(WRITE_SET_PERMISSIONS, error);
    }
    WriteOutcome outcome = fillAndRename(target, fd, tmp, bytes);
    if (outcome.failed == WRITE_REPLACE && outcome.error == EBUSY) {
        // A mount point (a file bind-mounted over the name, as containers
        // do) cannot be renamed over; its file can be written.
        return writeInPlace(targetFd, bytes);
    }
    close(targetFd);
    return outcome;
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
    // A stream is known by its name, whatever file it is on.
    const int stream = special == DEVICES_DIRECT ? standardStreamNamed(path) : -1;
    if (stream >= 0) {
        return writeToStream(stream, bytes);
    }
    WriteTarget target;
    WriteOutcome followed = followLinks(path, target);
    if (followed.failed != WRITE_DONE) {
        return followed;
    }
    WriteOutcome outcome =
        target.exists ? writeExisting(target, bytes, special) : writeNewFile(target.path, bytes);
    if (outcome.failed == WRITE_DONE && outcome.route != ROUTE_DIRECT) {
        removeLeftovers(folderOf(target.path), baseOf(target.path));
    }
    return outcome;
}
