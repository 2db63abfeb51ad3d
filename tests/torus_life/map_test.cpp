// Grid creation and the map file, byte for byte, and the save's failures.
#include "map.h"

#include "grid_picture.h"
#include "utility.h"
#include "write_situations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test works in a fresh folder of its own, as the program does in its
// working directory.
class MapFile : public ::testing::Test {
  protected:
    // The folder's full path, set once SetUp has made it; path() and entries() build on it.
    std::string dir;

    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "torus_map_test.XXXXXX";
        // mkdtemp replaces the six X's inside the string it is given, so pattern holds the real
        // folder name only after this call and is copied to dir afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The side is global and outlives a test, so it is set here and again in TearDown; a side
        // of 3 left by one test would otherwise be the next one's starting point.
        MAPSIZE.store(20);
    }

    void TearDown() override
    {
        removeTree(dir);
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
        // Holds every name except . and .. in the order readdir gives them, which is not sorted.
        // The tests here expect one name or none, so the order doesn't matter to them; a test
        // expecting several would have to sort first.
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
    // A grid of another side with a live cell comes first, so the second initMap has a used grid
    // to replace instead of starting from nothing.
    MAPSIZE.store(5);
    initMap();
    toggleMapCell(2, 3);
    MAPSIZE.store(3);
    initMap();
    EXPECT_EQ(currentPicture(), (Picture{"...", "...", "..."}));
}

// The event thread's writes of the grid: each leaves the grid as it should
// and counts as one change, so the board drawing sees every one of them.
// Each takes mapMutex itself: called with it held elsewhere, it would wait.
TEST_F(MapFile, GridWritesChangeTheCellsAndMarkTheChange)
{
    // One row per write: the picture before, the call, and the picture it must leave.
    struct WriteCase {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing: they work on the
        // global grid that loadPicture has just made.
        void (*write)();
        Picture before;
        Picture after;
    };
    const WriteCase cases[] = {
        {"a new grid", [] { createMap(); }, {"#..", ".#.", "..."}, {"...", "...", "..."}},
        {"a new grid with cells, across the wrap",
         [] {
             // The two cells are shifted by 2 rows and 2 columns on a side of 3: (0,0) lands on
             // (2,2), and (0,1) on column 3, which wraps to 0, giving the last row "#.#". The old
             // cells at (0,0) and (1,1) are gone, since this makes a new grid instead of adding to
             // the old one.
             createMapWithCells({Cell{0, 0}, Cell{0, 1}}, 2, 2);
         },
         {"#..", ".#.", "..."},
         {"...", "...", "#.#"}},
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
        {"a cell set to 1",
         [] { setMapCell(2, 0, 1); },
         {"...", "...", "..."},
         {"...", "...", "#.."}},
        {"a cell set to another value, shown as '?'",
         [] { setMapCell(0, 1, 2); },
         {"#..", "...", "..."},
         {"#?.", "...", "..."}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        loadPicture(c.before);
        // Read after loadPicture, which makes a grid and so counts as a change itself; read before
        // it, the difference would be more than one.
        const unsigned long long version = mapVersion;
        c.write();
        EXPECT_EQ(currentPicture(), c.after);
        // Exactly one more: a write that is not counted would go unseen by the drawing, and one
        // counted twice fails here too.
        EXPECT_EQ(mapVersion, version + 1);
        EXPECT_TRUE(mapMutex.try_lock()) << "the write left the lock held";
        // Given back at once, because the next row's loadPicture takes mapMutex itself and would
        // wait for it.
        mapMutex.unlock();
    }
}

// A grid as a picture, whose number of rows sets the side, and the exact bytes its file must have.
struct SaveCase {
    const char* name;
    Picture grid;
    std::string expected;
};

// The last digit of a row also has its space before the newline, so a side of n takes n * (2n + 1)
// bytes: 3 for side 1, 21 for side 3, 36 for side 4.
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
    // The rows share one map.txt, so each save after the first replaces the file before it: the 10
    // bytes of side 2 follow the 21 of side 3, and any remains of the longer file would show in
    // the comparison.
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
    // The expected text is built apart from the code under test: 20 times "0 " and a newline make
    // 41 bytes, and 20 such rows make 820.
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
    // Checked before the text, so a wrong length shows as a plain number beside the long text
    // difference.
    EXPECT_EQ(text.size(), 820u);
    EXPECT_EQ(text, expected);
}

TEST_F(MapFile, SavingAgainLeavesOnlyTheNewGridAndNoTemporaryFile)
{
    // The junk is far longer than the 21 and 10 bytes saved over it, so a save that failed to cut
    // or replace the file would leave x's behind.
    writeFile(path("map.txt"), std::string(5000, 'x'));
    loadPicture({"#..", "...", "..."});
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    loadPicture({"..", ".#"});
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    EXPECT_EQ(readFile(path("map.txt")), "0 0 \n0 1 \n");
    // The whole folder is compared, so a temporary file left by either save would appear as a
    // second name.
    EXPECT_EQ(entries(), std::vector<std::string>{"map.txt"});
}

TEST_F(MapFile, MissingDirectoryIsReportedAndCreatesNothing)
{
    loadPicture({"#"});
    // Capturing starts just before the save and ends before the checks, so err holds only what the
    // save itself printed.
    testing::internal::CaptureStderr();
    const bool saved = writeMap(path("no-such-dir/map.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    // Neither the missing folder nor a temporary file may appear in the parent folder after the
    // failed save.
    EXPECT_TRUE(entries().empty());
}

// ---- One save in each situation a user's folder can be in

const std::string oldMap = "1 \n";
// Side 4, so its file has 36 bytes: longer than the old map's 3, and longer than the 20 bytes
// allowed in the situations with a size limit.
const Picture newPicture = {"#...", ".#..", "..#.", "...#"};
// The bytes of newPicture written out by hand; the two must be changed together.
const std::string newMap = "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n";

// A grid of side 46 (4,278 bytes, more than one page of a tmpfs) with one
// live cell in its top-left corner.
Picture largePicture()
{
    Picture rows(46, std::string(46, '.'));
    rows[0][0] = '#';
    return rows;
}

// The file text of largePicture, built without the writer: 46 rows of 93 bytes, 4,278 in all.
std::string largeMap()
{
    std::string dead;
    for (int col = 0; col < 46; col++) {
        dead += "0 ";
    }
    dead += "\n";
    // The first row is a dead row with its first digit swapped for 1, which leaves the length as
    // it is; the loop then adds the other 45 rows.
    std::string text = "1" + dead.substr(1);
    for (int row = 1; row < 46; row++) {
        text += dead;
    }
    return text;
}

// Adds nothing to SituationFolder; it only gives the tests below a suite name of their own, to
// which the situations are attached.
class MapSave : public SituationFolder {};

// Runs once per situation: prepare sets the folder up, the grid is loaded, the save runs under the
// situation's conditions, and expectOutcome compares the result with what the situation lists.
TEST_P(MapSave, KeepsTheFileAsTheUserMadeIt)
{
    const WriteSituation& c = GetParam();
    prepare(c);
    // A skip or a fatal failure inside prepare ends only prepare, not this body, so it has to be
    // asked for here; otherwise the save would run in a folder that is not set up.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // Situations on a small disk need a map that takes two pages, 4,096 + 182 bytes; the 36 bytes
    // of newPicture would fit in one and never fill the disk.
    loadPicture(c.diskBytes > 0 ? largePicture() : newPicture);
    // writeMap takes only a path and saves the global grid, so the picture has to be loaded before
    // this call.
    const WriteRun run = writeInChild(c, [&c] { return writeMap(c.path); });
    // The condition on diskBytes must stay the same as the one that chose the picture, or the
    // expected bytes would belong to another grid.
    expectOutcome(c, run, oldMap, c.diskBytes > 0 ? largeMap() : newMap);
}

// Shared by the two situations with a size limit: the words are the same whether the write that
// fails goes to a temporary file or to the map in place.
const char* const cannotWrite = "Couldn't save map to map.txt: cannot write: File too large\n";

// Each lambda sets only the fields in which its situation differs from the defaults, so one that
// says nothing of written or report expects a save that succeeds silently. The files are given
// with their content and mode, and an owner where it matters; the listing names everything that
// may be in the folder afterwards, so a leftover fails the test.
INSTANTIATE_TEST_SUITE_P(
    Situations, MapSave,
    ::testing::Values(
        situationWhere([](WriteSituation& s) {
            s.name = "PlainFile";
            s.prepare = [] { put("map.txt", oldMap, 0644); };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "NewFile";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "NewFileUnderUmask077";
            // 0600 is what remains of 0666 once the mask 077 is taken off: with no old map to take
            // a mode from, the user's umask decides.
            s.files = {{"map.txt", Holds::NewBytes, 0600}};
            s.listing = {"map.txt"};
            s.mask = 077;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "RelativeSymlink";
            s.prepare = [] {
                mkdir("maps", 0755);
                // The mode 0640 differs from the 0644 a new file gets in these tests, so finding
                // it afterwards shows that it was taken over from the old map.
                put("maps/a.txt", oldMap, 0640);
                symlink("maps/a.txt", "map.txt");
            };
            s.files = {{"maps/a.txt", Holds::NewBytes, 0640}};
            // The link itself must survive: renaming a new file over map.txt would replace the
            // link with a file and leave maps/a.txt with the old bytes.
            s.links = {{"map.txt", "maps/a.txt"}};
            s.listing = {"map.txt", "maps", "maps/a.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AbsoluteSymlink";
            s.prepare = [] {
                mkdir("maps", 0755);
                put("maps/a.txt", oldMap, 0644);
                char here[4096];
                // An absolute target depends on the test's folder, known only at run time, so it
                // is built from getcwd here; the $ in the expected link stands for that folder.
                symlink((std::string(getcwd(here, sizeof here)) + "/maps/a.txt").c_str(),
                        "map.txt");
            };
            s.files = {{"maps/a.txt", Holds::NewBytes, 0644}};
            s.links = {{"map.txt", "$/maps/a.txt"}};
            s.listing = {"map.txt", "maps", "maps/a.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "DanglingSymlinkGetsItsTargetCreated";
            s.prepare = [] {
                mkdir("maps", 0755);
                // Only the maps folder exists, not the file in it, so the save has to create the
                // file at the far end of the link and leave the link as it is.
                symlink("maps/new.txt", "map.txt");
            };
            s.files = {{"maps/new.txt", Holds::NewBytes, 0644}};
            s.links = {{"map.txt", "maps/new.txt"}};
            s.listing = {"map.txt", "maps", "maps/new.txt"};
        }),
        // The second link is relative to its own folder, not to the first's.
        situationWhere([](WriteSituation& s) {
            s.name = "ChainOfTwoLinks";
            s.prepare = [] {
                mkdir("maps", 0755);
                mkdir("links", 0755);
                put("maps/a.txt", oldMap, 0600);
                // Read from the links folder, this leads to maps/a.txt; read from the folder of
                // map.txt, the same words would lead outside the test's folder.
                symlink("../maps/a.txt", "links/l1");
                symlink("links/l1", "map.txt");
            };
            s.files = {{"maps/a.txt", Holds::NewBytes, 0600}};
            s.links = {{"map.txt", "links/l1"}, {"links/l1", "../maps/a.txt"}};
            s.listing = {"links", "links/l1", "map.txt", "maps", "maps/a.txt"};
        }),
        // Another user's link in a folder such as /tmp is not followed: the
        // file it points to keeps its bytes.
        situationWhere([](WriteSituation& s) {
            s.name = "AnotherUsersLinkInASharedFolder";
            // The second argument is the link's owner and the third the folder's: here nobody's
            // link lies in root's folder while root saves, so the link belongs neither to the
            // saver nor to the folder's owner.
            s.prepare = [] { plantSharedLink(oldMap, nobody, 0); };
            s.path = "shared/map.txt";
            s.written = false;
            s.report = "Couldn't save map to shared/map.txt: cannot follow the link: Permission "
                       "denied\n";
            // notes.txt is where the link points; its old bytes show that the refusal came before
            // anything was written through the link.
            s.files = {{"notes.txt", Holds::OldBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            // Only root can give files to other users, as this setup does.
            s.needsRoot = true;
        }),
        // The folder's owner may point its names anywhere.
        situationWhere([](WriteSituation& s) {
            s.name = "FolderOwnersLinkInASharedFolder";
            // The same link by nobody as above, but the folder is nobody's too, and that alone
            // turns the refusal into a save.
            s.prepare = [] { plantSharedLink(oldMap, nobody, nobody); };
            s.path = "shared/map.txt";
            s.files = {{"notes.txt", Holds::NewBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "OwnLinkInAnotherUsersSharedFolder";
            // The link belongs to root, who is also the one saving, so it is followed although the
            // folder is another user's.
            s.prepare = [] { plantSharedLink(oldMap, 0, nobody); };
            s.path = "shared/map.txt";
            s.files = {{"notes.txt", Holds::NewBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "HardLinkIsRewrittenInPlace";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                // Two names for one file: a rename would give map.txt a new file and leave
                // other.txt with the old map, so new bytes under both names mean the file was
                // written in place.
                link("map.txt", "other.txt");
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
        }),
        // In place over a longer old map: the file is cut to the new length.
        situationWhere([](WriteSituation& s) {
            s.name = "HardLinkRewrittenWithAShorterMap";
            s.prepare = [] {
                // The old map has 4,278 bytes and the new one 36; without the cut, 4,242 old bytes
                // would follow the new map.
                put("map.txt", largeMap(), 0644);
                link("map.txt", "other.txt");
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "Mode600";
            // A private map must not become readable to others by being saved: a file made afresh
            // would have 0644 here.
            s.prepare = [] { put("map.txt", oldMap, 0600); };
            s.files = {{"map.txt", Holds::NewBytes, 0600}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "Mode644UnderUmask077";
            s.prepare = [] { put("map.txt", oldMap, 0644); };
            // The umask applies to files being created and would turn 0644 into 0600; the old
            // map's mode has to win over it, unlike in NewFileUnderUmask077.
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.mask = 077;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "OwnerAndGroupAreKept";
            s.prepare = [] {
                put("map.txt", oldMap, 0640);
                chown("map.txt", nobody, nobody);
            };
            // The fourth value is the owner expected afterwards. Root does the saving, so a new
            // file put in the old one's place would be root's unless it were given back to nobody.
            s.files = {{"map.txt", Holds::NewBytes, 0640, static_cast<int>(nobody)}};
            s.listing = {"map.txt"};
            s.needsRoot = true;
        }),
        // The map keeps its extended attributes and its ACL; where a new
        // file could not take the owner, it is saved in place.
        situationWhere([](WriteSituation& s) {
            s.name = "AttributesAndAclAreKept";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                setAttribute("map.txt", "user.note", "keep");
                // The ACL is itself stored as an extended attribute, under this name; it lets
                // nobody read, 4 being the read bit.
                setAttribute("map.txt", "system.posix_acl_access", aclGiving(nobody, 4));
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.attributes = {
                {"map.txt",
                 {{"system.posix_acl_access", aclGiving(nobody, 4)}, {"user.note", "keep"}}}};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AnotherUsersMapIsSavedInPlace";
            s.prepare = [] {
                // Open to all, the folder would let the saver create and rename files, so the
                // folder's mode is not what forces the save in place.
                chmod(".", 0777);
                put("map.txt", oldMap, 0666);
                chown("map.txt", daemonUser, daemonUser);
            };
            // The owner stays daemonUser: an ordinary user cannot give a new file to someone else,
            // so only writing into the existing file, which its mode 0666 permits, keeps it.
            s.files = {{"map.txt", Holds::NewBytes, 0666, static_cast<int>(daemonUser)}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyFolderWithAWritableMap";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                // Done after put, since a folder of mode 0555 takes no new files. For the same
                // reason no temporary file can be made there, but the map itself is still open to
                // its owner.
                chmod(".", 0555);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            // Root is not held back by permission bits, so the save has to run as an ordinary user
            // for the folder's mode to count.
            s.unprivileged = true;
        }),
        // In place in a read-only folder, over a longer old map.
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyFolderWithALongerMap";
            s.prepare = [] {
                put("map.txt", largeMap(), 0644);
                chmod(".", 0555);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
        }),
        // An append-only folder (chattr +a) lets nothing be renamed or
        // removed: the map is saved in place, or made under its name.
        situationWhere([](WriteSituation& s) {
            s.name = "AppendOnlyFolderWithAMap";
            // The longer map also shows that the save in place cuts the file, even where nothing
            // can be renamed or removed.
            s.prepare = [] { put("map.txt", largeMap(), 0644); };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.appendOnly = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AppendOnlyFolderWithoutAMap";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.appendOnly = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyFolderWithoutAMap";
            // With no map to write into and no way to create one, the save has nowhere to go; no
            // files or names are listed, so the folder must stay empty.
            s.prepare = [] { chmod(".", 0555); };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot create temporary file: "
                       "Permission denied\n";
            s.unprivileged = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyMap";
            // The folder is writable, so renaming a new file over the map would succeed; the save
            // must respect the map's own read-only mode and not go round it.
            s.prepare = [] { put("map.txt", oldMap, 0444); };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot open for writing: "
                       "Permission denied\n";
            s.files = {{"map.txt", Holds::OldBytes, 0444}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
        }),
        // Renamed into place, but the folder cannot be opened to flush it.
        situationWhere([](WriteSituation& s) {
            s.name = "FolderThatCannotBeRead";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                // Mode 0333 allows creating and renaming but not reading, and opening a folder to
                // flush it needs read permission.
                chmod(".", 0333);
            };
            // written is left at its default because the new map is in place; the message only
            // warns that the folder was not flushed.
            s.report = "Saved map to map.txt, but couldn't flush its folder: Permission denied\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "MapIsADirectory";
            s.prepare = [] {
                mkdir("map.txt", 0755);
                // The file inside must still be there with its bytes, which shows that the folder
                // was neither emptied nor replaced.
                put("map.txt/inside", oldMap, 0644);
            };
            s.written = false;
            s.report = "Couldn't save map to map.txt: not a regular file: a directory\n";
            s.files = {{"map.txt/inside", Holds::OldBytes, 0644}};
            s.listing = {"map.txt", "map.txt/inside"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "LinkToAFifo";
            s.prepare = [] {
                // Nobody reads from this FIFO, and an ordinary open for writing would wait for a
                // reader, so the save has to find out what the link leads to before it opens it
                // that way.
                mkfifo("pipe", 0644);
                symlink("pipe", "map.txt");
            };
            s.written = false;
            s.report = "Couldn't save map to map.txt: not a regular file: a FIFO\n";
            s.links = {{"map.txt", "pipe"}};
            s.listing = {"map.txt", "pipe"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "LinkToADevice";
            // /dev/null takes any bytes and reports success, so without the check on the file's
            // kind the user would be told the map was saved while it was lost.
            s.prepare = [] { symlink("/dev/null", "map.txt"); };
            s.written = false;
            s.report = "Couldn't save map to map.txt: not a regular file: a character device\n";
            s.links = {{"map.txt", "/dev/null"}};
            s.listing = {"map.txt"};
        }),
        // A map.txt that is a link going on past a file: the writer names no
        // part of a path past a link, so the words stay the open's.
        situationWhere([](WriteSituation& s) {
            s.name = "LinkPastAFile";
            s.prepare = [] {
                put("f.txt", oldMap, 0644);
                // f.txt is a regular file, so nothing can lie beneath it and the path fails with
                // "Not a directory".
                symlink("f.txt/map.txt", "map.txt");
            };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot open for writing: Not a directory\n";
            s.files = {{"f.txt", Holds::OldBytes, 0644}};
            s.links = {{"map.txt", "f.txt/map.txt"}};
            s.listing = {"f.txt", "map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "SymlinkLoop";
            // A link to itself never reaches a file, so following it has to end with an error
            // instead of going round for good.
            s.prepare = [] { symlink("map.txt", "map.txt"); };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot follow the link: Too many "
                       "levels of symbolic links\n";
            s.links = {{"map.txt", "map.txt"}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FileSizeLimitPartWay";
            s.prepare = [] { put("map.txt", oldMap, 0644); };
            s.written = false;
            s.report = cannotWrite;
            s.files = {{"map.txt", Holds::OldBytes, 0644}};
            s.listing = {"map.txt"};
            // The new map has 36 bytes, so the limit is met after some of it is written; the old
            // map must be whole and the unfinished temporary file gone.
            s.sizeLimit = 20;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FileSizeLimitInPlace";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                link("map.txt", "other.txt");
            };
            s.written = false;
            s.report = cannotWrite;
            // The save in place hits the same limit of 20 bytes, yet both names must still hold
            // the whole old map, not the beginning of the new one.
            s.files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
            s.sizeLimit = 20;
        }),
        // One page left: the temporary file takes the first page of the new
        // map, and the disk is full before the second.
        situationWhere([](WriteSituation& s) {
            s.name = "DiskFullPartWay";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                fillDisk(1);
            };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot write: No space left on "
                       "device\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}};
            // filler is the file that fillDisk leaves to take up the room; the half-written
            // temporary file must not be listed beside it.
            s.listing = {"filler", "map.txt"};
            // Any size above zero also makes the test save the large picture, whose 4,278 bytes
            // need the second page that is missing here.
            s.diskBytes = smallDiskBytes;
        }),
        // In place, the room is reserved before the old map is touched.
        situationWhere([](WriteSituation& s) {
            s.name = "DiskFullInPlace";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                link("map.txt", "other.txt");
                // No page is left. The old map already owns one, which would take the first 4,096
                // bytes of the new map, but the other 182 need a page that cannot be had.
                fillDisk(0);
            };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot reserve space: No space "
                       "left on device\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}};
            s.listing = {"filler", "map.txt", "other.txt"};
            s.diskBytes = smallDiskBytes;
        }),
        // Neither a temporary file nor the map itself can be written there.
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyMount";
            s.prepare = [] { put("map.txt", oldMap, 0644); };
            s.written = false;
            s.report = "Couldn't save map to map.txt: cannot open for writing: "
                       "Read-only file system\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}};
            s.listing = {"map.txt"};
            s.diskBytes = smallDiskBytes;
            // prepare still has to write map.txt, so the mount can turn read-only only once
            // prepare is done.
            s.readOnlyMount = true;
        }),
        // Room enough: the in-place save goes through on the same small disk.
        situationWhere([](WriteSituation& s) {
            s.name = "SmallDiskInPlaceWithRoom";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                link("map.txt", "other.txt");
                // The page the map already owns and the free one together hold the 4,278 bytes. A
                // temporary file beside the old map would need two free pages, which is why
                // DiskFullPartWay fails with the same room.
                fillDisk(1);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"filler", "map.txt", "other.txt"};
            s.diskBytes = smallDiskBytes;
        }),
        // Only old regular files of the save's own hidden pattern go; a young
        // one may belong to a save under way in another run, and a user's
        // visible file is never touched, whatever its name.
        situationWhere([](WriteSituation& s) {
            s.name = "LeftoverTemporaryFilesYoungAndOld";
            // the older form of the name, a user's own file
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                // Each of these misses the pattern or the age by one thing: Young1 is made young
                // below, .other.txt belongs to another map, Old12 has five characters where the
                // pattern has six, one goes on after .tmp, and the rest lack the leading dot or
                // the life-save part.
                const char* kept[] = {".map.txt.life-save-Young1.tmp",
                                      ".other.txt.life-save-Old123.tmp",
                                      "map.txt.bak",
                                      ".map.txt.life-save-Old12.tmp",
                                      ".map.txt.life-save-Old123.tmp.x",
                                      "map.txt.tmp.12.x",
                                      "map.txt.tmp.4242.7",
                                      ".map.txt.backup.tmp"};
                for (const char* name : kept) {
                    put(name, "half a map", 0644);
                    // All are made an hour old, so a name that stays does so for its form and not
                    // for its age.
                    ageBy(name, 3600);
                }
                put(".map.txt.life-save-Old123.tmp", "half a map", 0644);
                // The one file that must go: right form, regular and two minutes old. With the one
                // left at 5 seconds, it places the age limit somewhere between 5 and 120 seconds.
                ageBy(".map.txt.life-save-Old123.tmp", 120);
                // The name fits the pattern, but it is a link and not a regular file, so it stays,
                // and so does the map it points to.
                symlink("map.txt", ".map.txt.life-save-OldLnk.tmp");
                ageBy(".map.txt.life-save-OldLnk.tmp", 3600);
                // Has to come after the loop, which made this file an hour old like the others.
                ageBy(".map.txt.life-save-Young1.tmp", 5);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.links = {{".map.txt.life-save-OldLnk.tmp", "map.txt"}};
            // Everything prepared above except .map.txt.life-save-Old123.tmp.
            s.listing = {".map.txt.backup.tmp",
                         ".map.txt.life-save-Old12.tmp",
                         ".map.txt.life-save-Old123.tmp.x",
                         ".map.txt.life-save-OldLnk.tmp",
                         ".map.txt.life-save-Young1.tmp",
                         ".other.txt.life-save-Old123.tmp",
                         "map.txt",
                         "map.txt.bak",
                         "map.txt.tmp.12.x",
                         "map.txt.tmp.4242.7"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "LeftoverRemovedByASaveInPlace";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                // The second name forces the save in place, which needs no temporary file of its
                // own; leftovers of earlier saves must be cleared on that way too.
                link("map.txt", "other.txt");
                put(".map.txt.life-save-Old123.tmp", "half a map", 0644);
                ageBy(".map.txt.life-save-Old123.tmp", 120);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "LeftoverOfAnotherUserStays";
            s.prepare = [] {
                put("map.txt", oldMap, 0644);
                put(".map.txt.life-save-Theirs.tmp", "half a map", 0644);
                // Name, kind and age all fit the pattern, so the owner is the only reason the file
                // stays; root, who saves here, would be able to remove it.
                chown(".map.txt.life-save-Theirs.tmp", nobody, nobody);
                ageBy(".map.txt.life-save-Theirs.tmp", 3600);
            };
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {".map.txt.life-save-Theirs.tmp", "map.txt"};
            s.needsRoot = true;
        })),
    situationName);

} // namespace

namespace {

#ifndef LIFE_SANITIZED
// Whether a limit on the address space holds in a process here, tried in a
// child that maps more than the limit. Under qemu's user-mode emulation it
// does not: qemu takes the limit without applying it, since its own memory
// shares the address space.
bool addressSpaceLimitHolds()
{
    // The limit is tried in a child because it would otherwise stay on the test process and starve
    // the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        // 512 MiB, against the 1 GiB mapped below: with the limit in force, the mapping must fail
        // whatever else the process holds.
        limit.rlim_cur = limit.rlim_max = 512ul << 20;
        setrlimit(RLIMIT_AS, &limit);
        // The block is never touched, so even where the limit does not hold the mapping takes up
        // address space and hardly any memory.
        void* block =
            mmap(nullptr, 1ul << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // _Exit leaves at once, without running the exit handlers the child inherited from the
        // test program. Status 0 means the mapping was refused, so the limit holds.
        std::_Exit(block == MAP_FAILED ? 0 : 1);
    }
    int status = 0;
    // A fork that fails gives -1 and ends the test here, before waitpid; that, a failed wait or a
    // child killed by a signal all count as a limit that does not hold.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
#endif

// A grid too big for the memory at hand ends the process cleanly with a
// message, instead of running on with rows that do not exist.
TEST(MapAllocation, GridThatDoesNotFitEndsWithStatusOne)
{
#ifdef LIFE_SANITIZED
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#else
    // Without a working limit, initMap would really try to get 40 GB from the machine, so the test
    // is skipped and not left to fail.
    if (!addressSpaceLimitHolds()) {
        GTEST_SKIP() << "a limit on the address space does not hold here (qemu's user-mode "
                        "emulation ignores it), so no grid is too big";
    }
    // In this style the child starts the test program anew and runs only this test, instead of
    // going on from a bare fork, so threads of the parent cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set inside the statement, so it binds only the child. 100,000 x 100,000 cells
    // of 4 bytes are 40 GB against 512 MiB, so initMap must end the process itself; if it
    // returned, the _Exit(0) after it would give the wrong status and fail the test. The text is
    // looked for in what the child writes to stderr.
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
