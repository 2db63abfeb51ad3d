// The careful writer: how it writes in each situation a folder can be in (a
// rename, in place, or directly), what it refuses, and what it leaves.
#include "safewrite.h"

#include "write_situations.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

const std::string oldBytes = "old\n";
const std::string newBytes = "the new text\n";
const std::string longBytes(6000, 'o'); // longer than both, and than a page
// The longest name a folder takes on the usual file systems.
const std::string longestName(NAME_MAX, 'n');
// The longest name whose temporary name, ".NAME.life-save-XXXXXX.tmp",
// still fits whole, and a temporary file of it that a killed write left.
const std::string wholeTemporaryName(NAME_MAX - std::strlen("..life-save-Ab12Cd.tmp"), 'w');
const std::string itsLeftover = "." + wholeTemporaryName + ".life-save-Ab12Cd.tmp";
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
        {WRITE_STREAM_NOT_WRITABLE, "stream not writable"},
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
    if (outcome.failed == WRITE_NOT_FOLDER) {
        return "not a folder: " + outcome.notFolder + "\n";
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

// A stream's name, with standard output appending to "log": the new bytes
// go after the old ones.
WriteSituation appendsWhereStandardOutputGoes(const char* name, const char* path)
{
    return WriteSituation{.name = name,
                          .prepare = [] { put("log", oldBytes, 0644); },
                          .path = path,
                          .report = "direct\n",
                          .files = {{"log", Holds::OldThenNewBytes, 0644}},
                          .listing = {"log"},
                          .special = DEVICES_DIRECT,
                          .stdoutAppendsTo = "log"};
}

// A stream's name, with standard output open for reading only on "ro.txt".
WriteSituation readOnlyStandardOutputIsRefused(const char* name, const char* path)
{
    return WriteSituation{.name = name,
                          .prepare = [] { put("ro.txt", oldBytes, 0644); },
                          .path = path,
                          .written = false,
                          .report = "stream not writable: Bad file descriptor\n",
                          .files = {{"ro.txt", Holds::OldBytes, 0644}},
                          .listing = {"ro.txt"},
                          .special = DEVICES_DIRECT,
                          .stdoutAppendsTo = "ro.txt",
                          .stdoutFlags = O_RDONLY};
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
        // The user's own file of another group keeps that group, not the
        // user's; where the user may not give it (a group the user is not
        // in), it is written in place and keeps it too.
        WriteSituation{
            .name = "GroupOfTheUsersOwnFileIsKept",
            .prepare =
                [] {
                    put("map.txt", oldBytes, 0640);
                    chown("map.txt", geteuid(), daemonUser);
                },
            .report = "renamed\n",
            .files = {{"map.txt", Holds::NewBytes, 0640, -1, static_cast<int>(daemonUser)}},
            .listing = {"map.txt"},
            .needsRoot = true},
        WriteSituation{
            .name = "GroupTheUserIsNotInIsKeptInPlace",
            .prepare =
                [] {
                    put("map.txt", oldBytes, 0640);
                    chown("map.txt", nobody, daemonUser);
                },
            .report = "in place\n",
            .files = {{"map.txt", Holds::NewBytes, 0640, -1, static_cast<int>(daemonUser)}},
            .listing = {"map.txt"},
            .unprivileged = true,
            .needsRoot = true},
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
        // A file bind-mounted over the name cannot be renamed over (EBUSY):
        // its file is written in place.
        WriteSituation{
            .name = "BindMountedFileIsWrittenInPlace",
            .prepare =
                [] {
                    put("f.rle", oldBytes, 0644);
                    put("m.rle", "under the mount", 0644);
                },
            .path = "m.rle",
            .report = "in place\n",
            .files = {{"m.rle", Holds::NewBytes, 0644}, {"f.rle", Holds::NewBytes, 0644}},
            .listing = {"f.rle", "m.rle"},
            .bindFrom = "f.rle",
            .bindOnto = "m.rle"},
        // An append-only folder lets nothing be renamed or removed: no
        // temporary file, which could never go; the file is written in place,
        // a new one made under its name.
        WriteSituation{.name = "AppendOnlyFolderWritesTheFileInPlace",
                       .prepare = [] { put("map.txt", longBytes, 0640); },
                       .report = "in place\n",
                       .files = {{"map.txt", Holds::NewBytes, 0640}},
                       .listing = {"map.txt"},
                       .appendOnly = true},
        WriteSituation{.name = "AppendOnlyFolderTakesANewFileUnderItsName",
                       .report = "in place\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .appendOnly = true},
        // A name that goes on past a file, as if it were a folder.
        WriteSituation{.name = "FileTakenForAFolderIsNamed",
                       .prepare = [] { put("f.rle", oldBytes, 0644); },
                       .path = "f.rle/",
                       .written = false,
                       .report = "not a folder: f.rle\n",
                       .files = {{"f.rle", Holds::OldBytes, 0644}},
                       .listing = {"f.rle"},
                       .special = DEVICES_DIRECT},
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
        // A stream's name goes through the stream: /dev/stdout appends to
        // the log standard output appends to. The name decides: the log's
        // own name is replaced as any file, and so is a file the caller
        // opened for reading and writing on standard output (written through
        // it, its old tail would stay).
        appendsWhereStandardOutputGoes("DevStdoutAppendsWhereStandardOutputGoes", "/dev/stdout"),
        appendsWhereStandardOutputGoes("ProcSelfFd1AppendsWhereStandardOutputGoes",
                                       "/proc/self/fd/1"),
        WriteSituation{.name = "FileOfStandardOutputIsRenamedByItsName",
                       .prepare = [] { put("log", oldBytes, 0644); },
                       .path = "log",
                       .report = "renamed\n",
                       .files = {{"log", Holds::NewBytes, 0644}},
                       .listing = {"log"},
                       .special = DEVICES_DIRECT,
                       .stdoutAppendsTo = "log"},
        WriteSituation{.name = "FileReadAndWrittenOnStandardOutputIsRenamed",
                       .prepare = [] { put("map.txt", longBytes, 0644); },
                       .report = "renamed\n",
                       .files = {{"map.txt", Holds::NewBytes, 0644}},
                       .listing = {"map.txt"},
                       .special = DEVICES_DIRECT,
                       .stdoutAppendsTo = "map.txt",
                       .stdoutFlags = O_RDWR},
        // A stream open for reading only is refused, not reopened for
        // writing through /proc: the file it reads keeps its bytes.
        readOnlyStandardOutputIsRefused("DevStdoutOpenForReadingIsRefused", "/dev/stdout"),
        readOnlyStandardOutputIsRefused("DevFd1OpenForReadingIsRefused", "/dev/fd/1"),
        // Without DEVICES_DIRECT the same file is replaced as any other.
        WriteSituation{.name = "FileOfStandardOutputIsReplacedByDefault",
                       .prepare = [] { put("log", oldBytes, 0644); },
                       .path = "log",
                       .report = "renamed\n",
                       .files = {{"log", Holds::NewBytes, 0644}},
                       .listing = {"log"},
                       .stdoutAppendsTo = "log"},
        // Only the writer's own hidden names go, marked, old, regular and
        // this user's; a user's ".out.rle.backup.tmp" and the older form of
        // the name without the mark stay.
        WriteSituation{.name = "OnlyOldHiddenTemporaryFilesAreRemoved",
                       .prepare =
                           [] {
                               put("out.rle", oldBytes, 0644);
                               const char* kept[] = {".out.rle.life-save-Young1.tmp",
                                                     "out.rle.tmpAb12Cd",
                                                     "out.rle.tmp.12.34",
                                                     ".out.rle.life-save-Ab-12C.tmp",
                                                     ".other.rle.life-save-Ab12Cd.tmp",
                                                     ".out.rle.backup.tmp",
                                                     ".out.rle.Ab12Cd.tmp"};
                               for (const char* name : kept) {
                                   put(name, "half", 0644);
                                   ageBy(name, 3600);
                               }
                               ageBy(".out.rle.life-save-Young1.tmp", 5);
                               put(".out.rle.life-save-Ab12Cd.tmp", "half", 0644);
                               ageBy(".out.rle.life-save-Ab12Cd.tmp", 61 + 60);
                               mkdir(".out.rle.life-save-Folder.tmp", 0755);
                               ageBy(".out.rle.life-save-Folder.tmp", 3600);
                           },
                       .path = "out.rle",
                       .report = "renamed\n",
                       .files = {{"out.rle", Holds::NewBytes, 0644}},
                       .listing = {".other.rle.life-save-Ab12Cd.tmp", ".out.rle.Ab12Cd.tmp",
                                   ".out.rle.backup.tmp", ".out.rle.life-save-Ab-12C.tmp",
                                   ".out.rle.life-save-Folder.tmp", ".out.rle.life-save-Young1.tmp",
                                   "out.rle", "out.rle.tmp.12.34", "out.rle.tmpAb12Cd"},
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

// A FIFO is opened without blocking, so that one no process reads is
// refused at once; the write after must block again. Here the reader reads
// nothing until the FIFO is full (or the write has ended): a write left
// non-blocking fails there with EAGAIN instead of waiting for it.
TEST(SafeWritePipes, ASlowReaderOfAFifoIsWaitedFor)
{
    std::string folder = testing::TempDir() + "write_pipe.XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string bytes(static_cast<size_t>(capacity) * 3, 'o');
    const pid_t child = fork();
    if (child == 0) {
        const WriteOutcome outcome = writeFileSafely(fifo.c_str(), bytes, DEVICES_DIRECT);
        std::fputs(describe(outcome).c_str(), stderr);
        _exit(outcome.failed == WRITE_DONE ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    bool ended = false;
    for (int held = 0; held < capacity && !ended;) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (ioctl(reader, FIONREAD, &held) != 0) {
            break;
        }
        usleep(1000);
    }
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<size_t>(n));
    }
    if (!ended) {
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(got.size(), bytes.size());
    close(reader);
    removeTree(folder);
}

} // namespace
