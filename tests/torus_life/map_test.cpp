// Grid creation and the map file, byte for byte, and the save's failures.
#include "map.h"

#include "grid_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each test works in a fresh folder of its own, as the program does in its
// working directory.
class MapFile : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "torus_map_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        MAPSIZE.store(20);
    }

    void TearDown() override
    {
        chmod(dir.c_str(), 0755);
        std::system(("rm -rf '" + dir + "'").c_str());
        MAPSIZE.store(20);
    }

    std::string path(const char* name) const
    {
        return dir + "/" + name;
    }

    // Names in the folder other than the ones given: a leftover temporary
    // file shows up here.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
        return names;
    }
};

TEST_F(MapFile, InitMapMakesAnAllDeadGridOfTheCurrentSide)
{
    MAPSIZE.store(5);
    initMap();
    map[2][3] = 1;
    MAPSIZE.store(3);
    initMap();
    EXPECT_EQ(currentPicture(), (Picture{"...", "...", "..."}));
}

// The event thread's writes of the grid: each leaves the grid as it should
// and counts as one change, so the board drawing sees every one of them.
// Each takes mapMutex itself: called with it held elsewhere, it would wait.
TEST_F(MapFile, GridWritesChangeTheCellsAndMarkTheChange)
{
    struct WriteCase {
        const char* what;
        void (*write)();
        Picture before;
        Picture after;
    };
    const WriteCase cases[] = {
        {"a new grid", [] { createMap(); }, {"#..", ".#.", "..."}, {"...", "...", "..."}},
        {"a step",
         [] { stepMap(); },
         {".....", "..#..", "..#..", "..#..", "....."},
         {".....", ".....", ".###.", ".....", "....."}},
        {"a toggle of a dead cell",
         [] { toggleMapCell(1, 2); },
         {"...", "...", "..."},
         {"...", "..#", "..."}},
        {"a toggle of a live cell",
         [] { toggleMapCell(0, 0); },
         {"#..", "...", "..."},
         {"...", "...", "..."}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        loadPicture(c.before);
        const unsigned long long version = mapVersion;
        c.write();
        EXPECT_EQ(currentPicture(), c.after);
        EXPECT_EQ(mapVersion, version + 1);
        EXPECT_TRUE(mapMutex.try_lock()) << "the write left the lock held";
        mapMutex.unlock();
    }
}

struct SaveCase {
    const char* name;
    Picture grid;
    std::string expected;
};

TEST_F(MapFile, WritesRowsOfDigitsEachFollowedByASpace)
{
    const SaveCase cases[] = {
        {"side 1, live", {"#"}, "1 \n"},
        {"side 1, dead", {"."}, "0 \n"},
        {"side 3, one live cell in row 0 column 1",
         {".#.", "...", "..."},
         "0 1 0 \n0 0 0 \n0 0 0 \n"},
        {"side 2, diagonal", {"#.", ".#"}, "1 0 \n0 1 \n"},
        {"side 4, last cell",
         {"....", "....", "....", "...#"},
         "0 0 0 0 \n0 0 0 0 \n0 0 0 0 \n0 0 0 1 \n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadPicture(c.grid);
        ASSERT_TRUE(writeMap(path("map.txt").c_str()));
        EXPECT_EQ(readFile(path("map.txt")), c.expected);
    }
}

TEST_F(MapFile, AllDeadSide20Is820Bytes)
{
    MAPSIZE.store(20);
    initMap();
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    std::string line;
    for (int i = 0; i < 20; i++) {
        line += "0 ";
    }
    line += "\n";
    std::string expected;
    for (int i = 0; i < 20; i++) {
        expected += line;
    }
    const std::string text = readFile(path("map.txt"));
    EXPECT_EQ(text.size(), 820u);
    EXPECT_EQ(text, expected);
}

TEST_F(MapFile, SavingAgainLeavesOnlyTheNewGridAndNoTemporaryFile)
{
    writeFile(path("map.txt"), std::string(5000, 'x'));
    loadPicture({"#..", "...", "..."});
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    loadPicture({"..", ".#"});
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    EXPECT_EQ(readFile(path("map.txt")), "0 0 \n0 1 \n");
    EXPECT_EQ(entries(), std::vector<std::string>{"map.txt"});
}

TEST_F(MapFile, MissingDirectoryIsReportedAndCreatesNothing)
{
    loadPicture({"#"});
    testing::internal::CaptureStderr();
    const bool saved = writeMap(path("no-such-dir/map.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_TRUE(entries().empty());
}

// ---- One save in each situation a user's folder can be in

const std::string oldMap = "1 \n";
const Picture newPicture = {"#...", ".#..", "..#.", "...#"};
const std::string newMap = "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n";
const int pageBytes = 4096;
const size_t smallDiskBytes = 65536; // sixteen pages

// A grid of side 46 (4,278 bytes, more than one page of a tmpfs) with one
// live cell in its top-left corner.
Picture largePicture()
{
    Picture rows(46, std::string(46, '.'));
    rows[0][0] = '#';
    return rows;
}

std::string largeMap()
{
    std::string dead;
    for (int col = 0; col < 46; col++) {
        dead += "0 ";
    }
    dead += "\n";
    std::string text = "1" + dead.substr(1);
    for (int row = 1; row < 46; row++) {
        text += dead;
    }
    return text;
}

// Fills the file system of the current folder with the file "filler", then
// frees pagesLeft pages of it again.
void fillDisk(int pagesLeft)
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
const uid_t nobody = 65534;

enum class Holds { OldMap, NewMap };

struct FileCheck {
    const char* path;
    Holds holds;
    mode_t mode;    // permission bits
    int owner = -1; // uid, or -1 for not checked
};

struct LinkCheck {
    const char* path;
    const char* pointsTo; // a leading "$" stands for the test folder
};

struct SaveSituation {
    const char* name;
    void (*prepare)();  // builds the situation in the current folder
    bool saved;         // writeMap's result: the confirmation is printed only then
    const char* errors; // standard error, exactly
    std::vector<FileCheck> files;
    std::vector<LinkCheck> links;
    std::vector<std::string> listing; // every name under the folder afterwards
    // Run as nobody where root would write whatever the permissions say.
    bool unprivileged = false;
    bool needsRoot = false; // it gives files to another user
    mode_t mask = 022;
    rlim_t sizeLimit = RLIM_INFINITY; // fails writes past it, as a full disk would
    // Above 0: the folder is a file system of its own of this many bytes (a
    // private tmpfs), and the new map is the large one, which needs two pages.
    size_t diskBytes = 0;
    bool readOnlyMount = false; // that file system made read-only once prepared
};

void PrintTo(const SaveSituation& situation, std::ostream* os)
{
    *os << situation.name;
}

void put(const char* name, const std::string& text, mode_t mode)
{
    writeFile(name, text);
    chmod(name, mode);
}

void ageBy(const char* name, time_t seconds)
{
    const timespec then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, name, then, AT_SYMLINK_NOFOLLOW);
}

// Every name under folder, "sub/name" for what lies in sub-folders, sorted.
std::vector<std::string> listTree(const std::string& folder, const std::string& prefix = "")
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
        std::string inside = folder;
        inside += '/';
        inside += name;
        struct stat st;
        if (lstat(inside.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::string innerPrefix = prefix;
            innerPrefix += name;
            innerPrefix += '/';
            for (const std::string& inner : listTree(inside, innerPrefix)) {
                names.push_back(inner);
            }
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void giveTreeTo(const std::string& folder, uid_t user)
{
    lchown(folder.c_str(), user, user);
    for (const std::string& name : listTree(folder)) {
        std::string path = folder;
        path += '/';
        path += name;
        lchown(path.c_str(), user, user);
    }
}

// What one save in a child process gave.
struct SaveRun {
    int status = -1; // 0 saved, 1 not saved, anything else: the child failed
    std::string errors;
};

class MapSave : public ::testing::TestWithParam<SaveSituation> {
  protected:
    std::string dir;
    char previous[4096] = {};

    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "torus_map_save.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        if (mounted) {
            umount2(dir.c_str(), MNT_DETACH);
        }
        std::system(("chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'").c_str());
    }

    // Mounts a tmpfs of the given size on the test folder, in a mount
    // namespace of this process's own, so nothing outside it sees the mount
    // and it goes when the process ends. Returns false when it cannot.
    bool mountSmallDisk(size_t bytes)
    {
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        mounted = true;
        return chdir(dir.c_str()) == 0; // into the new file system, not the folder under it
    }

    bool mounted = false;

    // Saves in a child, so the user, the umask and the size limit stay its
    // own; SIGXFSZ is ignored there as the program ignores it.
    SaveRun saveInChild(const SaveSituation& c, bool asNobody)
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
            umask(c.mask);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.sizeLimit, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(4);
            }
            const bool saved = writeMap("map.txt");
            std::fflush(stderr);
            _exit(saved ? 0 : 1);
        }
        close(out[1]);
        SaveRun run;
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            run.errors.append(buffer, static_cast<size_t>(n));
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
};

TEST_P(MapSave, KeepsTheFileAsTheUserMadeIt)
{
    const SaveSituation& c = GetParam();
    const bool root = geteuid() == 0;
    if (c.needsRoot && !root) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    if (c.diskBytes > 0 && !mountSmallDisk(c.diskBytes)) {
        GTEST_SKIP() << "no small file system of our own to fill (needs root)";
    }
    c.prepare();
    if (c.readOnlyMount) {
        ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    const bool asNobody = c.unprivileged && root;
    if (asNobody) {
        giveTreeTo(dir, nobody);
    }
    loadPicture(c.diskBytes > 0 ? largePicture() : newPicture);
    const std::string expectedNewMap = c.diskBytes > 0 ? largeMap() : newMap;

    const SaveRun run = saveInChild(c, asNobody);

    ASSERT_TRUE(run.status == 0 || run.status == 1) << "child status " << run.status;
    EXPECT_EQ(run.status == 0, c.saved) << run.errors;
    EXPECT_EQ(run.errors, c.errors);
    for (const FileCheck& f : c.files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(readFile(f.path), f.holds == Holds::NewMap ? expectedNewMap : oldMap);
        struct stat st;
        ASSERT_EQ(stat(f.path, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, f.mode) << std::oct << (st.st_mode & 07777);
        if (f.owner >= 0) {
            EXPECT_EQ(st.st_uid, static_cast<uid_t>(f.owner));
            EXPECT_EQ(st.st_gid, static_cast<gid_t>(f.owner));
        }
    }
    for (const LinkCheck& l : c.links) {
        SCOPED_TRACE(l.path);
        char target[4096];
        const ssize_t length = readlink(l.path, target, sizeof target);
        ASSERT_GT(length, 0) << "no longer a symbolic link";
        EXPECT_EQ(std::string(target, static_cast<size_t>(length)), linkTarget(l.pointsTo));
    }
    EXPECT_EQ(listTree(dir), c.listing) << "a temporary file left, or a file removed";
}

const char* const cannotWrite = "Couldn't save map to map.txt: cannot write: File too large\n";

INSTANTIATE_TEST_SUITE_P(
    Situations, MapSave,
    ::testing::Values(
        SaveSituation{"PlainFile",
                      [] { put("map.txt", oldMap, 0644); },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt"}},
        SaveSituation{
            "NewFile", [] {}, true, "", {{"map.txt", Holds::NewMap, 0644}}, {}, {"map.txt"}},
        SaveSituation{"NewFileUnderUmask077",
                      [] {},
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0600}},
                      {},
                      {"map.txt"},
                      false,
                      false,
                      077},
        SaveSituation{"RelativeSymlink",
                      [] {
                          mkdir("maps", 0755);
                          put("maps/a.txt", oldMap, 0640);
                          symlink("maps/a.txt", "map.txt");
                      },
                      true,
                      "",
                      {{"maps/a.txt", Holds::NewMap, 0640}},
                      {{"map.txt", "maps/a.txt"}},
                      {"map.txt", "maps", "maps/a.txt"}},
        SaveSituation{"AbsoluteSymlink",
                      [] {
                          mkdir("maps", 0755);
                          put("maps/a.txt", oldMap, 0644);
                          char here[4096];
                          symlink((std::string(getcwd(here, sizeof here)) + "/maps/a.txt").c_str(),
                                  "map.txt");
                      },
                      true,
                      "",
                      {{"maps/a.txt", Holds::NewMap, 0644}},
                      {{"map.txt", "$/maps/a.txt"}},
                      {"map.txt", "maps", "maps/a.txt"}},
        SaveSituation{"DanglingSymlinkGetsItsTargetCreated",
                      [] {
                          mkdir("maps", 0755);
                          symlink("maps/new.txt", "map.txt");
                      },
                      true,
                      "",
                      {{"maps/new.txt", Holds::NewMap, 0644}},
                      {{"map.txt", "maps/new.txt"}},
                      {"map.txt", "maps", "maps/new.txt"}},
        // The second link is relative to its own folder, not to the first's.
        SaveSituation{"ChainOfTwoLinks",
                      [] {
                          mkdir("maps", 0755);
                          mkdir("links", 0755);
                          put("maps/a.txt", oldMap, 0600);
                          symlink("../maps/a.txt", "links/l1");
                          symlink("links/l1", "map.txt");
                      },
                      true,
                      "",
                      {{"maps/a.txt", Holds::NewMap, 0600}},
                      {{"map.txt", "links/l1"}, {"links/l1", "../maps/a.txt"}},
                      {"links", "links/l1", "map.txt", "maps", "maps/a.txt"}},
        SaveSituation{"HardLinkIsRewrittenInPlace",
                      [] {
                          put("map.txt", oldMap, 0644);
                          link("map.txt", "other.txt");
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}, {"other.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt", "other.txt"}},
        SaveSituation{"Mode600",
                      [] { put("map.txt", oldMap, 0600); },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0600}},
                      {},
                      {"map.txt"}},
        SaveSituation{"Mode644UnderUmask077",
                      [] { put("map.txt", oldMap, 0644); },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt"},
                      false,
                      false,
                      077},
        SaveSituation{"OwnerAndGroupAreKept",
                      [] {
                          put("map.txt", oldMap, 0640);
                          chown("map.txt", nobody, nobody);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0640, static_cast<int>(nobody)}},
                      {},
                      {"map.txt"},
                      false,
                      true},
        SaveSituation{"ReadOnlyFolderWithAWritableMap",
                      [] {
                          put("map.txt", oldMap, 0644);
                          chmod(".", 0555);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt"},
                      true},
        SaveSituation{"ReadOnlyFolderWithoutAMap",
                      [] { chmod(".", 0555); },
                      false,
                      "Couldn't save map to map.txt: cannot create temporary file: Permission "
                      "denied\n",
                      {},
                      {},
                      {},
                      true},
        SaveSituation{"ReadOnlyMap",
                      [] { put("map.txt", oldMap, 0444); },
                      false,
                      "Couldn't save map to map.txt: cannot open for writing: Permission denied\n",
                      {{"map.txt", Holds::OldMap, 0444}},
                      {},
                      {"map.txt"},
                      true},
        // Renamed into place, but the folder cannot be opened to flush it.
        SaveSituation{"FolderThatCannotBeRead",
                      [] {
                          put("map.txt", oldMap, 0644);
                          chmod(".", 0333);
                      },
                      true,
                      "Saved map to map.txt, but couldn't flush its folder: Permission denied\n",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt"},
                      true},
        SaveSituation{"MapIsADirectory",
                      [] {
                          mkdir("map.txt", 0755);
                          put("map.txt/inside", oldMap, 0644);
                      },
                      false,
                      "Couldn't save map to map.txt: not a regular file: a directory\n",
                      {{"map.txt/inside", Holds::OldMap, 0644}},
                      {},
                      {"map.txt", "map.txt/inside"}},
        SaveSituation{"LinkToAFifo",
                      [] {
                          mkfifo("pipe", 0644);
                          symlink("pipe", "map.txt");
                      },
                      false,
                      "Couldn't save map to map.txt: not a regular file: a FIFO\n",
                      {},
                      {{"map.txt", "pipe"}},
                      {"map.txt", "pipe"}},
        SaveSituation{"LinkToADevice",
                      [] { symlink("/dev/null", "map.txt"); },
                      false,
                      "Couldn't save map to map.txt: not a regular file: a character device\n",
                      {},
                      {{"map.txt", "/dev/null"}},
                      {"map.txt"}},
        SaveSituation{"SymlinkLoop",
                      [] { symlink("map.txt", "map.txt"); },
                      false,
                      "Couldn't save map to map.txt: cannot follow the link: Too many levels of "
                      "symbolic links\n",
                      {},
                      {{"map.txt", "map.txt"}},
                      {"map.txt"}},
        SaveSituation{"FileSizeLimitPartWay",
                      [] { put("map.txt", oldMap, 0644); },
                      false,
                      cannotWrite,
                      {{"map.txt", Holds::OldMap, 0644}},
                      {},
                      {"map.txt"},
                      false,
                      false,
                      022,
                      20},
        SaveSituation{"FileSizeLimitInPlace",
                      [] {
                          put("map.txt", oldMap, 0644);
                          link("map.txt", "other.txt");
                      },
                      false,
                      cannotWrite,
                      {{"map.txt", Holds::OldMap, 0644}, {"other.txt", Holds::OldMap, 0644}},
                      {},
                      {"map.txt", "other.txt"},
                      false,
                      false,
                      022,
                      20},
        // One page left: the temporary file takes the first page of the new
        // map, and the disk is full before the second.
        SaveSituation{"DiskFullPartWay",
                      [] {
                          put("map.txt", oldMap, 0644);
                          fillDisk(1);
                      },
                      false,
                      "Couldn't save map to map.txt: cannot write: No space left on device\n",
                      {{"map.txt", Holds::OldMap, 0644}},
                      {},
                      {"filler", "map.txt"},
                      false,
                      false,
                      022,
                      RLIM_INFINITY,
                      smallDiskBytes},
        // In place, the room is reserved before the old map is touched.
        SaveSituation{"DiskFullInPlace",
                      [] {
                          put("map.txt", oldMap, 0644);
                          link("map.txt", "other.txt");
                          fillDisk(0);
                      },
                      false,
                      "Couldn't save map to map.txt: cannot reserve space: No space left on "
                      "device\n",
                      {{"map.txt", Holds::OldMap, 0644}, {"other.txt", Holds::OldMap, 0644}},
                      {},
                      {"filler", "map.txt", "other.txt"},
                      false,
                      false,
                      022,
                      RLIM_INFINITY,
                      smallDiskBytes},
        // Neither a temporary file nor the map itself can be written there.
        SaveSituation{"ReadOnlyMount",
                      [] { put("map.txt", oldMap, 0644); },
                      false,
                      "Couldn't save map to map.txt: cannot open for writing: Read-only file "
                      "system\n",
                      {{"map.txt", Holds::OldMap, 0644}},
                      {},
                      {"map.txt"},
                      false,
                      false,
                      022,
                      RLIM_INFINITY,
                      smallDiskBytes,
                      true},
        // Room enough: the in-place save goes through on the same small disk.
        SaveSituation{"SmallDiskInPlaceWithRoom",
                      [] {
                          put("map.txt", oldMap, 0644);
                          link("map.txt", "other.txt");
                          fillDisk(1);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}, {"other.txt", Holds::NewMap, 0644}},
                      {},
                      {"filler", "map.txt", "other.txt"},
                      false,
                      false,
                      022,
                      RLIM_INFINITY,
                      smallDiskBytes},
        // Only old regular files of the save's own pattern go; a young one may
        // belong to a save under way in another run.
        SaveSituation{"LeftoverTemporaryFilesYoungAndOld",
                      [] {
                          put("map.txt", oldMap, 0644);
                          const char* kept[] = {".map.txt.Young1.tmp",   ".other.txt.Old123.tmp",
                                                "map.txt.bak",           ".map.txt.Old12.tmp",
                                                ".map.txt.Old123.tmp.x", "map.txt.tmp.12.x"};
                          const char* removed[] = {".map.txt.Old123.tmp", "map.txt.tmp.4242.7"};
                          for (const char* name : kept) {
                              put(name, "half a map", 0644);
                          }
                          for (const char* name : removed) {
                              put(name, "half a map", 0644);
                          }
                          symlink("map.txt", ".map.txt.OldLnk.tmp");
                          for (const char* name : kept) {
                              ageBy(name, 3600);
                          }
                          for (const char* name : removed) {
                              ageBy(name, 120);
                          }
                          ageBy(".map.txt.OldLnk.tmp", 3600);
                          ageBy(".map.txt.Young1.tmp", 5);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {{".map.txt.OldLnk.tmp", "map.txt"}},
                      {".map.txt.Old12.tmp", ".map.txt.Old123.tmp.x", ".map.txt.OldLnk.tmp",
                       ".map.txt.Young1.tmp", ".other.txt.Old123.tmp", "map.txt", "map.txt.bak",
                       "map.txt.tmp.12.x"}},
        SaveSituation{"LeftoverRemovedByASaveInPlace",
                      [] {
                          put("map.txt", oldMap, 0644);
                          link("map.txt", "other.txt");
                          put(".map.txt.Old123.tmp", "half a map", 0644);
                          ageBy(".map.txt.Old123.tmp", 120);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}, {"other.txt", Holds::NewMap, 0644}},
                      {},
                      {"map.txt", "other.txt"}},
        SaveSituation{"LeftoverOfAnotherUserStays",
                      [] {
                          put("map.txt", oldMap, 0644);
                          put(".map.txt.Theirs.tmp", "half a map", 0644);
                          chown(".map.txt.Theirs.tmp", nobody, nobody);
                          ageBy(".map.txt.Theirs.tmp", 3600);
                      },
                      true,
                      "",
                      {{"map.txt", Holds::NewMap, 0644}},
                      {},
                      {".map.txt.Theirs.tmp", "map.txt"},
                      false,
                      true}),
    [](const ::testing::TestParamInfo<SaveSituation>& situation) {
        return std::string(situation.param.name);
    });

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LIFE_SANITIZED 1
#endif

// A grid too big for the memory at hand ends the process cleanly with a
// message, instead of running on with rows that do not exist.
TEST(MapAllocation, GridThatDoesNotFitEndsWithStatusOne)
{
#ifdef LIFE_SANITIZED
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 512ul << 20;
            setrlimit(RLIMIT_AS, &limit);
            MAPSIZE.store(100000); // 40 GB of cells
            initMap();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Out of memory: cannot allocate");
#endif
}

} // namespace
