// resources_test: the five resources read only from regular files (or links
// to them), through the set-up's loading of the images and the font.
#include "render.h"
#include "render_fixture.h"
#include "test_support.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The five resources, each made as one kind of file in Res/ of a fresh working
// folder. Anything but a regular file, or a link to one, must read as missing,
// and at once: a FIFO with no writer never blocks the start-up and /dev/zero
// is never read.
enum class ResourceKind { Regular, LinkToRegular, Missing, Fifo, DevZero, Folder, Socket, Loop };

struct ResourceCase {
    const char* name;
    ResourceKind kind;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each test runs inside its own temporary folder, so the relative Res/ paths reach the files built
// by make and not the repository's. The working directory belongs to the whole process, so
// TearDown has to put it back.
class LoadResources : public Render, public ::testing::WithParamInterface<ResourceCase> {
  protected:
    void SetUp() override
    {
        Render::SetUp();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; folder is set
        // only once the directory exists.
        std::string pattern = ::testing::TempDir() + "torus_res.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Saved before the chdir, as TearDown returns to it.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        ASSERT_EQ(mkdir("Res", 0755), 0);
        // Holds the targets of LinkToRegular, outside Res/, so that Res/ itself contains only the
        // links.
        ASSERT_EQ(mkdir("real", 0755), 0);
    }

    void TearDown() override
    {
        // Textures go before Render::TearDown because a texture is valid only as long as its
        // renderer.
        for (SDL_Texture** t :
             {&titleTexture, &playButtonTexture, &columnTexture, &backgroundTexture}) {
            if (*t != nullptr) {
                SDL_DestroyTexture(*t);
            }
        }
        // A font has to be closed while SDL_ttf is still initialised, so this comes before
        // TTF_Quit.
        if (RobotoFont != nullptr) {
            TTF_CloseFont(RobotoFont);
        }
        // Closing a bound socket leaves its file behind; remove_all deletes that with the folder.
        for (int fd : sockets) {
            close(fd);
        }
        Render::TearDown();
        TTF_Quit();
        // The process leaves the folder before it is deleted. remove_all removes symbolic links
        // without following them, so neither /dev/zero nor a link's target is touched through a
        // link.
        ASSERT_EQ(chdir(previous), 0);
        std::filesystem::remove_all(folder);
    }

    // Makes Res/name as the given kind; a regular one is the repository's file.
    void make(const std::string& name, ResourceKind kind)
    {
        const std::string path = "Res/" + name;
        const std::string real = repositoryRoot() + "/Res/" + name;
        switch (kind) {
        case ResourceKind::Regular:
            // The quotes keep a repository path with spaces in one piece for the shell.
            ASSERT_EQ(std::system(("cp '" + real + "' " + path).c_str()), 0);
            break;
        case ResourceKind::LinkToRegular:
            ASSERT_EQ(std::system(("cp '" + real + "' real/" + name).c_str()), 0);
            // A relative link is resolved from the folder holding it: Res/title.png pointing to
            // ../real/title.png reaches real/title.png in the working folder.
            ASSERT_EQ(symlink(("../real/" + name).c_str(), path.c_str()), 0);
            break;
        case ResourceKind::Missing:
            break;
        case ResourceKind::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            break;
        case ResourceKind::DevZero:
            // With LinkToRegular this shows that a link is judged by its target: both are links,
            // and only one may be read.
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            break;
        case ResourceKind::Folder:
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            break;
        case ResourceKind::Socket: {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockets.push_back(fd);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array. The relative path fits, at most 20 characters for
            // Res/Roboto-Black.ttf, where a path through the temporary folder could be cut.
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case ResourceKind::Loop:
            // The link names itself within Res/, so following it never ends at a file and opening
            // it fails.
            ASSERT_EQ(symlink(name.c_str(), path.c_str()), 0);
            break;
        }
    }

    std::string folder;
    char previous[4096] = {};
    std::vector<int> sockets;
};

TEST_P(LoadResources, OnlyRegularFilesAreRead)
{
    const ResourceKind kind = GetParam().kind;
    // Looked for before the copies, which would fail on a missing font.
    if (kind == ResourceKind::Regular || kind == ResourceKind::LinkToRegular) {
        // Only these two kinds copy from the repository; the other six run without the font.
        std::FILE* font = std::fopen((repositoryRoot() + "/Res/Roboto-Black.ttf").c_str(), "rb");
        if (font == nullptr) {
            GTEST_SKIP() << "the font is missing (scripts/setup.sh copies it)";
        }
        std::fclose(font);
    }
    for (const char* name :
         {"title.png", "playButton.png", "column.png", "background.png", "Roboto-Black.ttf"}) {
        // A failed assertion inside make ends only that call, so the loop goes on, but the test is
        // still marked as failed.
        make(name, kind);
    }
    screen(64, 64);

    loadImages();
    loadFont();

    const bool read = kind == ResourceKind::Regular || kind == ResourceKind::LinkToRegular;
    EXPECT_EQ(titleTexture != nullptr, read);
    EXPECT_EQ(playButtonTexture != nullptr, read);
    EXPECT_EQ(columnTexture != nullptr, read);
    EXPECT_EQ(backgroundTexture != nullptr, read);
    EXPECT_EQ(RobotoFont != nullptr, read);
    if (read) {
        // SDL_FreeSurface accepts null, so a failed drawing needs no check before the free.
        SDL_Surface* digits = TTF_RenderText_Solid(RobotoFont, "20", SDL_Color{0, 0, 0, 255});
        EXPECT_NE(digits, nullptr) << "the font opened but cannot draw";
        SDL_FreeSurface(digits);
    }
}

// The strings become the last part of each test's name, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadResources,
    ::testing::Values(ResourceCase{"Regular", ResourceKind::Regular},
                      ResourceCase{"LinkToRegular", ResourceKind::LinkToRegular},
                      ResourceCase{"Missing", ResourceKind::Missing},
                      ResourceCase{"Fifo", ResourceKind::Fifo},
                      ResourceCase{"LinkToDevZero", ResourceKind::DevZero},
                      ResourceCase{"Directory", ResourceKind::Folder},
                      ResourceCase{"Socket", ResourceKind::Socket},
                      ResourceCase{"LinkLoop", ResourceKind::Loop}),
    [](const ::testing::TestParamInfo<ResourceCase>& c) { return std::string(c.param.name); });

} // namespace
