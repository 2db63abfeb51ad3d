// Test helpers: a folder in one of the situations a user's folder can be in
// (links, hard links, read-only folders and files, other owners, extended
// attributes and ACLs, FIFOs and sockets, a full or read-only disk, a file
// size limit, leftovers of killed writes), one write there in a child
// process (its standard input or output on a file of the folder where a
// case asks), and what the folder must hold afterwards. The careful
// writer's own tests and torus_life's map save share them.
#pragma once

#include "safewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

const uid_t nobody = 65534;
const int pageBytes = 4096;
const size_t smallDiskBytes = 65536;   // sixteen pages
const uid_t daemonUser = 1;            // a user other than root, nobody and the test's
const unsigned childLimitSeconds = 30; // a write takes milliseconds

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline void put(const char* name, const std::string& text, mode_t mode)
{
    writeFile(name, text);
    chmod(name, mode);
}

inline void ageBy(const char* name, time_t seconds)
{
    const timespec then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, name, then, AT_SYMLINK_NOFOLLOW);
}

// Fills the file system of the current folder with the file "filler", then
// frees pagesLeft pages of it again.
inline void fillDisk(int pagesLeft)
{
    const int fd = open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string page(pageBytes, 'x');
    off_t size = 0;
    while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        size += pageBytes;
    }
    if (ftruncate(fd, size - static_cast<off_t>(pagesLeft) * pageBytes) != 0) {
        std::perror("filler");
    }
    close(fd);
}

// Sets or clears the append-only attribute (chattr +a) of the folder; false
// where the file system or this user cannot.
inline bool setAppendOnly(const char* folder, bool on)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) {
        close(fd);
    }
    return done;
}

// Every extended attribute of the file at path (its link followed), by name.
inline std::map<std::string, std::string> attributesOf(const char* path)
{
    std::map<std::string, std::string> found;
    char names[4096];
    const ssize_t size = listxattr(path, names, sizeof names);
    for (ssize_t start = 0; start < size;) {
        const std::string name = names + start;
        char value[4096];
        const ssize_t length = getxattr(path, name.c_str(), value, sizeof value);
        found[name] = std::string(value, length > 0 ? static_cast<size_t>(length) : 0);
        start += static_cast<ssize_t>(name.size()) + 1;
    }
    return found;
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access or
// system.posix_acl_default: rw for the owner, r for the group and the
// others, and namedPermissions (4 read, 2 write) for the user named.
inline std::string aclGiving(uid_t named, unsigned namedPermissions)
{
    const auto little = [](unsigned value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; i++) {
            text += static_cast<char>((value >> (8 * i)) & 0xff);
        }
        return text;
    };
    const unsigned anyone = 0xffffffffu;
    const struct {
        unsigned tag, permissions, id;
    } entries[] = {{0x01, 6, anyone}, // the owner
                   {0x02, namedPermissions, named},
                   {0x04, 4, anyone},                    // the group
                   {0x10, namedPermissions | 4, anyone}, // the mask
                   {0x20, 4, anyone}};                   // the others
    std::string acl = little(2, 4);                      // the format's version
    for (const auto& entry : entries) {
        acl += little(entry.tag, 2) + little(entry.permissions, 2) + little(entry.id, 4);
    }
    return acl;
}

inline void setAttribute(const char* path, const char* name, const std::string& value)
{
    if (setxattr(path, name, value.data(), value.size(), 0) != 0) {
        std::perror(name);
    }
}

// Makes "shared" a folder such as /tmp (sticky, anyone may write in it),
// with "notes.txt" beside it holding oldBytes and "shared/map.txt" a link to
// it owned by linkOwner; the folder belongs to folderOwner.
inline void plantSharedLink(const std::string& oldBytes, uid_t linkOwner, uid_t folderOwner)
{
    put("notes.txt", oldBytes, 0644);
    mkdir("shared", 0755);
    chmod("shared", 01777);
    symlink("../notes.txt", "shared/map.txt");
    lchown("shared/map.txt", linkOwner, linkOwner);
    lchown("shared", folderOwner, folderOwner);
}

// Every name under folder, "sub/name" for what lies in sub-folders, sorted.
inline std::vector<std::string> listTree(const std::string& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        names.push_back(prefix + name);
        const std::string inside = (std::filesystem::path(folder) / name).string();
        struct stat st;
        if (lstat(inside.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const std::string& inner : listTree(inside, prefix + name + "/")) {
                names.push_back(inner);
            }
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the folder and what root made in it to user; what a situation gave
// to another user stays theirs.
inline void giveTreeTo(const std::string& folder, uid_t user)
{
    lchown(folder.c_str(), user, user);
    for (const std::string& name : listTree(folder)) {
        const std::string inside = (std::filesystem::path(folder) / name).string();
        struct stat st;
        if (lstat(inside.c_str(), &st) == 0 && st.st_uid == 0) {
            lchown(inside.c_str(), user, user);
        }
    }
}

// Gives the owner back every right on the folder and its sub-folders, so the
// test can list and remove what a situation made unreadable (a 0333 folder).
inline void restoreModes(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const std::string& name : listTree(folder)) {
        const std::filesystem::path inside = std::filesystem::path(folder) / name;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(inside, ignored))) {
            std::filesystem::permissions(inside, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
}

// Removes folder and everything in it, read-only sub-folders included.
inline void removeTree(const std::string& folder)
{
    restoreModes(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// What a file holds after the write: the old bytes, the new ones, or the new
// ones after the old (a stream opened to append).
enum class Holds { OldBytes, NewBytes, OldThenNewBytes };

struct FileCheck {
    const char* path;
    Holds holds;
    mode_t mode;    // permission bits
    int owner = -1; // uid and gid, or -1 for not checked
    int group = -1; // gid alone, or -1 for not checked
};

// The extended attributes a file holds afterwards, all of them, by name.
struct AttributeCheck {
    const char* path;
    std::map<std::string, std::string> attributes;
};

struct LinkCheck {
    const char* path;
    const char* pointsTo; // a leading "$" stands for the test folder
};

// Old bytes "1 \n", new bytes a map of side 4, unless the case says otherwise.
struct WriteSituation {
    const char* name;
    void (*prepare)() = [] {}; // builds the situation in the current folder
    const char* path = "map.txt";
    bool written = true;     // the write's result (for a map save: the confirmation is printed)
    std::string report = ""; // the child's standard error, exactly
    std::vector<FileCheck> files = {};
    std::vector<LinkCheck> links = {};
    std::vector<std::string> listing = {}; // every name under the folder afterwards
    std::vector<AttributeCheck> attributes = {};
    // Run as nobody where root would write whatever the permissions say.
    bool unprivileged = false;
    // It gives files to another user (one that the test, as that user, could
    // not read back).
    bool needsRoot = false;
    mode_t mask = 022;
    rlim_t sizeLimit = RLIM_INFINITY; // fails writes past it, as a full disk would
    // Above 0: the folder is a file system of its own of this many bytes (a
    // private tmpfs), and the new bytes are a large map, which needs two pages.
    size_t diskBytes = 0;
    bool readOnlyMount = false; // that file system made read-only once prepared
    // Once prepared, the file bindFrom is bind-mounted on the file bindOnto
    // (needs root), as containers mount single files.
    const char* bindFrom = nullptr;
    const char* bindOnto = nullptr;
    bool appendOnly = false; // the folder made append-only (chattr +a) once prepared
    SpecialTargets special = SPECIAL_REFUSED; // the writer's own cases only
    // Standard output of the write goes to this file, opened with stdoutFlags.
    const char* stdoutAppendsTo = nullptr;
    int stdoutFlags = O_WRONLY | O_APPEND;
    const char* stdinFrom = nullptr; // standard input of the write reads this file
};

// A situation as the defaults above make it but for the fields set gives,
// so that each case of a table names the fields it sets (s.report = ...).
inline WriteSituation situationWhere(const std::function<void(WriteSituation&)>& set)
{
    WriteSituation situation{};
    set(situation);
    return situation;
}

inline void PrintTo(const WriteSituation& situation, std::ostream* os)
{
    *os << situation.name;
}

// What one write in a child process gave.
struct WriteRun {
    int status = -1; // 0 written, 1 not written, anything else: the child failed
    std::string report;
};

// The folder of one situation: made fresh, entered, prepared, and removed
// afterwards, with the small disk mounted where a case asks for one.
class SituationFolder : public ::testing::TestWithParam<WriteSituation> {
  protected:
    std::string dir;
    char previous[4096] = {};
    bool mounted = false;
    std::string boundOnto; // a file bind-mounted over, to unmount
    bool appendOnly = false;
    bool asNobody = false;

    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "write_situation.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        if (appendOnly) {
            setAppendOnly(dir.c_str(), false);
        }
        if (!boundOnto.empty()) {
            umount2(boundOnto.c_str(), MNT_DETACH);
        }
        if (mounted) {
            umount2(dir.c_str(), MNT_DETACH);
        }
        removeTree(dir);
    }

    // Mounts a tmpfs of the given size on the test folder, in a mount
    // namespace of this process's own, so nothing outside it sees the mount
    // and it goes when the process ends. Returns false when it cannot.
    static bool enterOwnMountNamespace()
    {
        return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    bool mountSmallDisk(size_t bytes)
    {
        if (!enterOwnMountNamespace()) {
            return false;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        mounted = true;
        return chdir(dir.c_str()) == 0; // into the new file system, not the folder under it
    }

    // Builds the situation; skips the test where this process cannot.
    void prepare(const WriteSituation& c)
    {
        const bool root = geteuid() == 0;
        if (c.needsRoot && !root) {
            GTEST_SKIP() << "only root can give a file to another user";
        }
        if (c.diskBytes > 0 && !mountSmallDisk(c.diskBytes)) {
            GTEST_SKIP() << "no small file system of our own to fill (needs root)";
        }
        c.prepare();
        if (c.bindOnto != nullptr) {
            if (!enterOwnMountNamespace()) {
                GTEST_SKIP() << "no mount namespace of our own to bind a file in (needs root)";
            }
            ASSERT_EQ(mount(c.bindFrom, c.bindOnto, nullptr, MS_BIND, nullptr), 0);
            boundOnto = dir + "/" + c.bindOnto;
        }
        if (c.appendOnly) {
            if (!root || !setAppendOnly(".", true)) {
                GTEST_SKIP() << "cannot make the folder append-only here (needs root and a "
                                "file system with the attribute, such as ext4)";
            }
            appendOnly = true;
        }
        for (const AttributeCheck& a : c.attributes) {
            if (getxattr(a.path, "user.probe", nullptr, 0) < 0 && errno == ENOTSUP) {
                GTEST_SKIP() << "the file system here keeps no extended attributes";
            }
        }
        if (c.readOnlyMount) {
            ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        asNobody = c.unprivileged && root;
        if (asNobody) {
            giveTreeTo(dir, nobody);
        }
    }

    // Runs write in a child, so the user, the umask and the size limit stay
    // its own; SIGXFSZ is ignored there as the programs ignore it. write
    // returns whether it wrote and says what it has to say on standard error.
    WriteRun writeInChild(const WriteSituation& c, const std::function<bool()>& write)
    {
        int out[2];
        if (pipe(out) != 0) {
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(out[0]);
            dup2(out[1], 2);
            if (asNobody &&
                (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
                _exit(3);
            }
            if (c.stdinFrom != nullptr) {
                const int in = open(c.stdinFrom, O_RDONLY);
                if (in < 0 || dup2(in, 0) != 0) {
                    _exit(6);
                }
            }
            if (c.stdoutAppendsTo != nullptr) {
                const int log = open(c.stdoutAppendsTo, c.stdoutFlags);
                if (log < 0 || dup2(log, 1) != 1) {
                    _exit(5);
                }
            }
            umask(c.mask);
            // A write that would wait for ever (on a FIFO no one reads) ends
            // the child, and fails the case, instead of hanging the suite.
            alarm(childLimitSeconds);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.sizeLimit, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(4);
            }
            const bool written = write();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(written ? 0 : 1);
        }
        close(out[1]);
        WriteRun run;
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            run.report.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        }
        return run;
    }

    std::string linkTarget(const char* pointsTo) const
    {
        return pointsTo[0] == '$' ? dir + (pointsTo + 1) : pointsTo;
    }

    // The result, the report, the files, the links and the whole listing.
    void expectOutcome(const WriteSituation& c, const WriteRun& run, const std::string& oldBytes,
                       const std::string& newBytes)
    {
        ASSERT_TRUE(run.status == 0 || run.status == 1) << "child status " << run.status;
        EXPECT_EQ(run.status == 0, c.written) << run.report;
        EXPECT_EQ(run.report, c.report);
        for (const FileCheck& f : c.files) {
            SCOPED_TRACE(f.path);
            const std::string expected = f.holds == Holds::OldBytes   ? oldBytes
                                         : f.holds == Holds::NewBytes ? newBytes
                                                                      : oldBytes + newBytes;
            EXPECT_EQ(readFile(f.path), expected);
            struct stat st;
            ASSERT_EQ(stat(f.path, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, f.mode) << std::oct << (st.st_mode & 07777);
            if (f.owner >= 0) {
                EXPECT_EQ(st.st_uid, static_cast<uid_t>(f.owner));
                EXPECT_EQ(st.st_gid, static_cast<gid_t>(f.owner));
            }
            if (f.group >= 0) {
                EXPECT_EQ(st.st_gid, static_cast<gid_t>(f.group));
            }
        }
        for (const AttributeCheck& a : c.attributes) {
            SCOPED_TRACE(a.path);
            EXPECT_EQ(attributesOf(a.path), a.attributes);
        }
        for (const LinkCheck& l : c.links) {
            SCOPED_TRACE(l.path);
            char target[4096];
            const ssize_t length = readlink(l.path, target, sizeof target);
            ASSERT_GT(length, 0) << "no longer a symbolic link";
            EXPECT_EQ(std::string(target, static_cast<size_t>(length)), linkTarget(l.pointsTo));
        }
        // The folder may be one its owner cannot read (0333): opened up to be listed.
        restoreModes(dir);
        EXPECT_EQ(listTree(dir), c.listing) << "a temporary file left, or a file removed";
    }
};

// The test name of a situation.
inline std::string situationName(const ::testing::TestParamInfo<WriteSituation>& situation)
{
    return situation.param.name;
}
