// Grid creation and the map file, byte for byte, and the save's failures.
#include "map.h"

#include "grid_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A run killed mid-save leaves its temporary file; a later run of the same
// process id must not be stopped by it.
TEST_F(MapFile, SaveStepsOverTemporaryFilesLeftByAKilledRun)
{
    std::vector<std::string> leftovers;
    for (int i = 0; i < 60; i++) {
        leftovers.push_back("map.txt.tmp." + std::to_string(getpid()) + "." + std::to_string(i));
        writeFile(path(leftovers.back().c_str()), "half a map");
    }
    loadPicture({"#.", ".#"});
    ASSERT_TRUE(writeMap(path("map.txt").c_str()));
    EXPECT_EQ(readFile(path("map.txt")), "1 0 \n0 1 \n");
    std::vector<std::string> expected = leftovers;
    expected.push_back("map.txt");
    std::vector<std::string> names = entries();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "leftovers are not ours to remove; no new one is left";
}

// A failed save keeps the old file as it was, removes its temporary file,
// says on standard error what failed, and reports failure to its caller.
TEST_F(MapFile, TargetThatCannotBeReplacedKeepsTheOldOne)
{
    // A non-empty directory named map.txt: the temporary file is written,
    // the final rename is refused, root or not.
    ASSERT_EQ(mkdir(path("map.txt").c_str(), 0755), 0);
    writeFile(path("map.txt") + "/inside", "old");
    loadPicture({"#.", ".."});

    testing::internal::CaptureStderr();
    const bool saved = writeMap(path("map.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path("map.txt") + "/inside"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"map.txt"}) << "temporary file left behind";
    EXPECT_NE(err.find("map.txt"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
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

TEST_F(MapFile, UnwritableDirectoryKeepsTheOldFile)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "directory permissions do not bind root";
    }
    writeFile(path("map.txt"), "1 \n");
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    loadPicture({"..", ".."});
    testing::internal::CaptureStderr();
    const bool saved = writeMap(path("map.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    chmod(dir.c_str(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path("map.txt")), "1 \n");
    EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
}

// A disk that fills up mid-save: the file size limit makes the write fail
// part-way, as a full disk would, for root too.
TEST_F(MapFile, WriteThatFailsPartWayKeepsTheOldFile)
{
    const std::string old = "0 1 \n1 0 \n";
    writeFile(path("map.txt"), old);
    MAPSIZE.store(200); // 80,200 bytes, more than the limit below
    initMap();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    testing::internal::CaptureStderr();
    const bool ok = writeMap(path("map.txt").c_str());
    const std::string err = testing::internal::GetCapturedStderr();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(path("map.txt")), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"map.txt"}) << "temporary file left behind";
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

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
