// The careful writer: how it writes in each situation a folder can be in (a
// rename, in place, or directly), what it refuses, and what it leaves.
#include "safewrite.h"

#include "write_situations.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

const std::string oldBytes = "old\n";
const std::string newBytes = "the new text\n";
const std::string longBytes(6000, 'o'); // longer than both, and than a page
// The longest name a folder takes on the usual file systems.
const std::string longestName(NAME_MAX, 'n');
// The longest name whose temporary name, ".NAME.XXXXXX.tmp", still fits
// whole, and a temporary file of it that a killed write left.
const std::string wholeTemporaryName(NAME_MAX - std::strlen("..Ab12Cd.tmp"), 'w');
const std::string itsLeftover = "." + wholeTemporaryName + ".Ab12Cd.tmp";
// One byte longer: its temporary name is cut.
const std::string cutTemporaryName = wholeTemporaryName + "w";
void bindSocketAt(const char* name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror(name);
    }
    close(fd);
}

std::string stepName(WriteStep step)
{
    static const struct {
        WriteStep step;
        const char* name;
    } names[] = {
        {WRITE_FOLLOW_LINK, "follow link"},
        {WRITE_NOT_REGULAR, "not regular"},
        {WRITE_NO_READER, "no reader"},
        {WRITE_OPEN, "open"},
        {WRITE_CREATE_TEMPORARY, "create temporary"},
        {WRITE_SET_PERMISSIONS, "set permissions"},
        {WRITE_RESERVE, "reserve"},
        {WRITE_WRITE, "write"},
        {WRITE_CUT, "cut"},
        {WRITE_FLUSH, "flush"},
        {WRITE_CLOSE, "close"},
        {WRITE_REPLACE, "replace"},
    };
    for (const auto& entry : names) {
        if (entry.step == step) {
            return entry.name;
        }
    }
    return "step " + std::to_string(step);
}

// The outcome as one line: the route taken, or the step that failed and why.
std::string describe(const WriteOutcome& outcome)
{
    if (outcome.failed == WRITE_NOT_REGULAR) {
        return std::string("not regular: ") + describeFileType(outcome.fileType) + "\n";
    }
    if (outcome.failed != WRITE_DONE) {
        return stepName(outcome.failed) + ": " + std::strerror(outcome.error) + "\n";
    }
    std::string line = outcome.route == ROUTE_RENAMED    ? "renamed"
                       : outcome.route == ROUTE_IN_PLACE ? "in place"
                                                         : "direct";
    if (outcome.folderError != 0) {
        line += std::string(", folder not flushed: ") + std::strerror(outcome.folderError);
    }
    return line + "\n";
}

class SafeWrite : public SituationFolder {};

TEST_P(SafeWrite, WritesWhereAndHowTheSituationAllows)
{
    const WriteSituation& c = GetParam();
    prepare(c);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::string& bytes = c.diskBytes > 0 ? longBytes : newBytes;
    const WriteRun run = writeInChild(c, [&c, &bytes] {
        const WriteOutcome outcome = writeFileSafely(c.path, bytes, c.special);
        std::fputs(describe(outcome).c_str(), stderr);
        return outcome.failed == WRITE_DONE;
    });
    expectOutcome(c, run, oldBytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, SafeWrite,
    ::testing::Values(
        WriteSituation{.name = "NewFileIsRenamedIntoPlace",
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"}},
        WriteSituation{.name = "ModeAndOwnerOfTheOldFileAreKept",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0604);
                               chown("map.txt", nobody, nobody);
                           },
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0604, static_cast<int>(nobody)}},
                       .listing = {"map.txt"},
                       .needsRoot = true,
                       .mask = 077},
        // Every name the folder takes can be written: the temporary name is
        // cut to the folder's limit.
        WriteSituation{.name = "LongestNameIsRenamedIntoPlace",
                       .prepare = [] { put(longestName.c_str(), oldBytes, 0644); },
                       .path = longestName.c_str(),
                       .report = "renamed\n",
                       .files = {{longestName.c_str(), Holds::NewBytes, 0644}},
                       .listing = {longestName}},
        // Up to the limit the temporary name holds the whole name, so the
        // leftover of a killed write is known and removed.
        WriteSituation{.name = "TemporaryNameUpToTheLimitIsNotCut",
                       .prepare =
                           [] {
                               put(wholeTemporaryName.c_str(), oldBytes, 0644);
                               put(itsLeftover.c_str(), "half", 0644);
                               ageBy(itsLeftover.c_str(), 3600);
                           },
                       .path = wholeTemporaryName.c_str(),
                       .report = "renamed\n",
                       .files = {{wholeTemporaryName.c_str(), Holds::NewBytes, 0644}},
                       .listing = {wholeTemporaryName}},
        WriteSituation{.name = "TemporaryNameOnePastTheLimitIsCut",
                       .prepare = [] { put(cutTemporaryName.c_str(), oldBytes, 0644); },
                       .path = cutTemporaryName.c_str(),
                       .report = "renamed\n",
                       .files = {{cutTemporaryName.c_str(), Holds::NewBytes, 0644}},
                       .listing = {cutTemporaryName}},
        WriteSituation{.name = "AttributesAndAclAreKept",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0644);
                               setAttribute("map.txt", "user.note", "keep");
                               setAttribute("map.txt", "system.posix_acl_access",
                                            aclGiving(nobody, 4));
                           },
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .attributes = {{"map.txt",
                                       {{"system.posix_acl_access", aclGiving(nobody, 4)},
                                        {"user.note", "keep"}}}}},
        // The new file would take the folder's default ACL: the old one had
        // none, and the new one has none either.
        WriteSituation{.name = "FolderDefaultAclIsNotAdded",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0644);
                               setAttribute(".", "system.posix_acl_default", aclGiving(nobody, 6));
                           },
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .attributes = {{"map.txt", {}}}},
        // Where the new file could not take the old one's owner or
        // attributes, the file is rewritten in place and keeps them.
        WriteSituation{.name = "AnotherUsersFileIsWrittenInPlace",
                       .prepare =
                           [] {
                               chmod(".", 0777);
                               put("map.txt", oldBytes, 0666);
                               chown("map.txt", daemonUser, daemonUser);
                           },
                       .report = "in place\n",
                       .files = {{"map.txt", Holds::NewBytes, 0666, static_cast<int>(daemonUser)}},
                       .listing = {"map.txt"},
                       .unprivileged = true,
                       .needsRoot = true},
        // A write-only file: its owner may not read its user attributes, so
        // cannot copy them.
        WriteSituation{.name = "AttributeThatCannotBeReadIsKeptInPlace",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0644);
                               setAttribute("map.txt", "user.note", "keep");
                               chown("map.txt", nobody, nobody);
                               chmod("map.txt", 0200);
                           },
                       .report = "in place\n",
                       .files = {{"map.txt", Holds::NewBytes, 0200, static_cast<int>(nobody)}},
                       .listing = {"map.txt"},
                       .attributes = {{"map.txt", {{"user.note", "keep"}}}},
                       .unprivileged = true,
                       .needsRoot = true},
        WriteSituation{.name = "DanglingLinkGetsItsTargetAndStaysALink",
                       .prepare = [] { symlink("made.txt", "map.txt"); },
                       .report = "renamed\n",
                       .files = {{"made.txt", Holds::NewBytes, 0644}},
                       .links = {{"map.txt", "made.txt"}},
                       .listing = {"made.txt", "map.txt"}},
        WriteSituation{
            .name = "HardLinkIsKeptByWritingInPlace",
            .prepare =
                [] {
                    put("map.txt", oldBytes, 0644);
                    link("map.txt", "other.txt");
                },
            .report = "in place\n",
            .files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}},
            .listing = {"map.txt", "other.txt"}},
        WriteSituation{
            .name = "InPlaceOverLongerBytesCutsTheRest",
            .prepare =
                [] {
                    put("map.txt", longBytes, 0644);
                    link("map.txt", "other.txt");
                },
            .report = "in place\n",
            .files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}},
            .listing = {"map.txt", "other.txt"}},
        WriteSituation{.name = "ReadOnlyFolderIsWrittenInPlace",
                       .prepare =
                           [] {
                               put("map.txt", longBytes, 0640);
                               chmod(".", 0555);
                           },
                       .report = "in place\n",
                       .files = {{"map.txt", Holds::NewBytes, 0640}},
                       .listing = {"map.txt"},
                       .unprivileged = true},
        WriteSituation{.name = "ReadOnlyFileIsRefused",
                       .prepare = [] { put("map.txt", oldBytes, 0444); },
                       .written = false,
                       .report = "open: Permission denied\n",
                       .files = {{"map.txt", Holds::OldBytes, 0444}},
                       .listing = {"map.txt"},
                       .unprivileged = true,
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "FolderThatCannotBeFlushedIsTold",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0644);
                               chmod(".", 0333);
                           },
                       .report = "renamed, folder not flushed: Permission denied\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .unprivileged = true},
        WriteSituation{.name = "FileSizeLimitLeavesNothing",
                       .prepare = [] { put("map.txt", oldBytes, 0644); },
                       .written = false,
                       .report = "write: File too large\n",
                       .files = {{"map.txt", Holds::OldBytes, 0644}},
                       .listing = {"map.txt"},
                       .sizeLimit = 5},
        WriteSituation{
            .name = "FileSizeLimitInPlaceIsCheckedFirst",
            .prepare =
                [] {
                    put("map.txt", oldBytes, 0644);
                    link("map.txt", "other.txt");
                },
            .written = false,
            .report = "write: File too large\n",
            .files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}},
            .listing = {"map.txt", "other.txt"},
            .sizeLimit = 5},
        WriteSituation{
            .name = "FullDiskInPlaceIsReservedFirst",
            .prepare =
                [] {
                    put("map.txt", oldBytes, 0644);
                    link("map.txt", "other.txt");
                    fillDisk(0);
                },
            .written = false,
            .report = "reserve: No space left on device\n",
            .files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}},
            .listing = {"filler", "map.txt", "other.txt"},
            .diskBytes = smallDiskBytes},
        // The kernel's rule for sticky world-writable folders, in both modes.
        WriteSituation{.name = "AnotherUsersLinkInASharedFolderIsRefused",
                       .prepare = [] { plantSharedLink(oldBytes, nobody, 0); },
                       .path = "shared/map.txt",
                       .written = false,
                       .report = "follow link: Permission denied\n",
                       .files = {{"notes.txt", Holds::OldBytes, 0644}},
                       .links = {{"shared/map.txt", "../notes.txt"}},
                       .listing = {"notes.txt", "shared", "shared/map.txt"},
                       .needsRoot = true,
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "FolderOwnersLinkInASharedFolderIsFollowed",
                       .prepare = [] { plantSharedLink(oldBytes, nobody, nobody); },
                       .path = "shared/map.txt",
                       .report = "renamed\n",
                       .files = {{"notes.txt", Holds::NewBytes, 0644}},
                       .links = {{"shared/map.txt", "../notes.txt"}},
                       .listing = {"notes.txt", "shared", "shared/map.txt"},
                       .needsRoot = true},
        WriteSituation{.name = "OwnLinkInAnotherUsersSharedFolderIsFollowed",
                       .prepare = [] { plantSharedLink(oldBytes, 0, nobody); },
                       .path = "shared/map.txt",
                       .report = "renamed\n",
                       .files = {{"notes.txt", Holds::NewBytes, 0644}},
                       .links = {{"shared/map.txt", "../notes.txt"}},
                       .listing = {"notes.txt", "shared", "shared/map.txt"},
                       .needsRoot = true},
        WriteSituation{.name = "AnotherUsersLinkInAFolderThatIsNotStickyIsFollowed",
                       .prepare =
                           [] {
                               plantSharedLink(oldBytes, nobody, 0);
                               chmod("shared", 0777);
                           },
                       .path = "shared/map.txt",
                       .report = "renamed\n",
                       .files = {{"notes.txt", Holds::NewBytes, 0644}},
                       .links = {{"shared/map.txt", "../notes.txt"}},
                       .listing = {"notes.txt", "shared", "shared/map.txt"},
                       .needsRoot = true},
        // Special files: refused by default; with DEVICES_DIRECT a device
        // takes the bytes and the others are still refused.
        WriteSituation{.name = "DeviceIsRefusedByDefault",
                       .prepare = [] { symlink("/dev/null", "map.txt"); },
                       .written = false,
                       .report = "not regular: a character device\n",
                       .links = {{"map.txt", "/dev/null"}},
                       .listing = {"map.txt"}},
        WriteSituation{.name = "LinkToADeviceIsWrittenDirectly",
                       .prepare = [] { symlink("/dev/null", "map.txt"); },
                       .report = "direct\n",
                       .links = {{"map.txt", "/dev/null"}},
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "FullDeviceFails",
                       .path = "/dev/full",
                       .written = false,
                       .report = "write: No space left on device\n",
                       .special = DEVICES_DIRECT},
        // A FIFO is opened without waiting: with no reader it is refused at
        // once, by its name or reached through /proc.
        WriteSituation{.name = "FifoWithNoReaderIsRefusedAtOnce",
                       .prepare = [] { mkfifo("map.txt", 0644); },
                       .written = false,
                       .report = "no reader: No such device or address\n",
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "FifoWithNoReaderThroughProcIsRefusedAtOnce",
                       .prepare = [] { mkfifo("map.txt", 0644); },
                       .path = "/proc/self/cwd/map.txt",
                       .written = false,
                       .report = "no reader: No such device or address\n",
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "FifoIsRefusedByDefault",
                       .prepare = [] { mkfifo("map.txt", 0644); },
                       .written = false,
                       .report = "not regular: a FIFO\n",
                       .listing = {"map.txt"}},
        WriteSituation{.name = "SocketIsRefused",
                       .prepare = [] { bindSocketAt("map.txt"); },
                       .written = false,
                       .report = "not regular: a socket\n",
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        // A regular file is replaced with care wherever it lies, whatever
        // the path says.
        WriteSituation{.name = "RegularFileThroughProcIsRenamed",
                       .prepare = [] { put("map.txt", oldBytes, 0644); },
                       .path = "/proc/self/cwd/map.txt",
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        WriteSituation{.name = "RegularFileOnAPathUnderDevIsRenamed",
                       .prepare = [] { put("map.txt", oldBytes, 0644); },
                       .path = "/dev/../proc/self/cwd/map.txt",
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        // The file the input came from is replaced, not emptied first: a
        // full disk keeps the old bytes.
        WriteSituation{.name = "FileBehindStandardInputIsRenamed",
                       .prepare = [] { put("map.txt", oldBytes, 0644); },
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT,
                       .stdinFrom = "map.txt"},
        WriteSituation{.name = "FullDiskBehindStandardInputKeepsTheOldFile",
                       .prepare =
                           [] {
                               put("map.txt", oldBytes, 0644);
                               fillDisk(1);
                           },
                       .written = false,
                       .report = "write: No space left on device\n",
                       .files = {{"map.txt", Holds::OldBytes, 0644}},
                       .listing = {"filler", "map.txt"},
                       .diskBytes = smallDiskBytes,
                       .special = DEVICES_DIRECT,
                       .stdinFrom = "map.txt"},
        WriteSituation{.name = "DirectoryIsRefused",
                       .prepare = [] { mkdir("map.txt", 0755); },
                       .written = false,
                       .report = "not regular: a directory\n",
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT},
        // Standard output appends to a log: /dev/stdout, or the log's own
        // name, adds to it instead of replacing it.
        WriteSituation{.name = "DevStdoutAppendsWhereStandardOutputGoes",
                       .prepare = [] { put("log", oldBytes, 0644); },
                       .path = "/dev/stdout",
                       .report = "direct\n",
                       .files = {{"log", Holds::OldThenNewBytes, 0644}},
                       .listing = {"log"},
                       .special = DEVICES_DIRECT,
                       .stdoutAppendsTo = "log"},
        WriteSituation{.name = "FileOfStandardOutputIsWrittenThroughIt",
                       .prepare = [] { put("log", oldBytes, 0644); },
                       .path = "log",
                       .report = "direct\n",
                       .files = {{"log", Holds::OldThenNewBytes, 0644}},
                       .listing = {"log"},
                       .special = DEVICES_DIRECT,
                       .stdoutAppendsTo = "log"},
        // Without DEVICES_DIRECT the same file is replaced as any other.
        WriteSituation{.name = "FileOfStandardOutputIsReplacedByDefault",
                       .prepare = [] { put("log", oldBytes, 0644); },
                       .path = "log",
                       .report = "renamed\n",
                       .files = {{"log", Holds::NewBytes, 0644}},
                       .listing = {"log"},
                       .stdoutAppendsTo = "log"},
        // Only the writer's own hidden names go, old, regular and this user's.
        WriteSituation{.name = "OnlyOldHiddenTemporaryFilesAreRemoved",
                       .prepare =
                           [] {
                               put("out.rle", oldBytes, 0644);
                               const char* kept[] = {".out.rle.Young1.tmp", "out.rle.tmpAb12Cd",
                                                     "out.rle.tmp.12.34", ".out.rle.Ab-12C.tmp",
                                                     ".other.rle.Ab12Cd.tmp"};
                               for (const char* name : kept) {
                                   put(name, "half", 0644);
                                   ageBy(name, 3600);
                               }
                               ageBy(".out.rle.Young1.tmp", 5);
                               put(".out.rle.Ab12Cd.tmp", "half", 0644);
                               ageBy(".out.rle.Ab12Cd.tmp", 61 + 60);
                               mkdir(".out.rle.Folder.tmp", 0755);
                               ageBy(".out.rle.Folder.tmp", 3600);
                           },
                       .path = "out.rle",
                       .report = "renamed\n",
                       .files = {{"out.rle", Holds::NewBytes, 0644}},
                       .listing = {".other.rle.Ab12Cd.tmp", ".out.rle.Ab-12C.tmp",
                                   ".out.rle.Folder.tmp", ".out.rle.Young1.tmp", "out.rle",
                                   "out.rle.tmp.12.34", "out.rle.tmpAb12Cd"},
                       .special = DEVICES_DIRECT}),
    situationName);

// A FIFO or a pipe that a process reads takes the bytes directly, reached by
// its name or through /proc (as /dev/stdout and a shell's >(...) reach a
// pipe). The FIFO's no-reader cases are rows of the table above.
TEST(SafeWritePipes, APipeWithAReaderTakesTheBytes)
{
    std::string folder = testing::TempDir() + "write_pipe.XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const auto throughProc = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
    const struct {
        std::string path;
        int reader;
    } cases[] = {
        {fifo, fifoReader},
        {throughProc(fifoReader), fifoReader},
        {throughProc(pipeEnds[1]), pipeEnds[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const WriteOutcome outcome = writeFileSafely(c.path.c_str(), newBytes, DEVICES_DIRECT);
        EXPECT_EQ(describe(outcome), "direct\n");
        char got[64] = {};
        EXPECT_EQ(read(c.reader, got, sizeof got), static_cast<ssize_t>(newBytes.size()));
        EXPECT_EQ(std::string(got), newBytes);
    }
    for (const int fd : {fifoReader, pipeEnds[0], pipeEnds[1]}) {
        close(fd);
    }
    removeTree(folder);
}

} // namespace
