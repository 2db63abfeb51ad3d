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
        return outcome.notFolder.empty() ? "not a folder\n"
                                         : "not a folder: " + outcome.notFolder + "\n";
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
    return situationWhere([name, path](WriteSituation& s) {
        s.name = name;
        s.prepare = [] { put("log", oldBytes, 0644); };
        s.path = path;
        s.report = "direct\n";
        s.files = {{"log", Holds::OldThenNewBytes, 0644}};
        s.listing = {"log"};
        s.special = DEVICES_DIRECT;
        s.stdoutAppendsTo = "log";
    });
}

// A stream's name, with standard output open for reading only on "ro.txt".
WriteSituation readOnlyStandardOutputIsRefused(const char* name, const char* path)
{
    return situationWhere([name, path](WriteSituation& s) {
        s.name = name;
        s.prepare = [] { put("ro.txt", oldBytes, 0644); };
        s.path = path;
        s.written = false;
        s.report = "stream not writable: Bad file descriptor\n";
        s.files = {{"ro.txt", Holds::OldBytes, 0644}};
        s.listing = {"ro.txt"};
        s.special = DEVICES_DIRECT;
        s.stdoutAppendsTo = "ro.txt";
        s.stdoutFlags = O_RDONLY;
    });
}

class SafeWrite : public SituationFolder {};

TEST_P(SafeWrite, WritesWhereAndHowTheSituationAllows)
{
    const WriteSituation& c = GetParam();
    prepare(c);
    // A skip or a fatal failure inside prepare ends prepare alone, so the test has to ask for both
    // before it writes into a folder that may be only half set up.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // On the small disk the new text has to need more room than the old file already takes. The 13
    // bytes of newBytes could fit in the block that holds the 4 old ones; 6000 bytes do not fit in
    // a block of 4096.
    const std::string& bytes = c.diskBytes > 0 ? longBytes : newBytes;
    const WriteRun run = writeInChild(c, [&c, &bytes] {
        const WriteOutcome outcome = writeFileSafely(c.path, bytes, c.special);
        // The line goes to stderr because some cases point standard output at the very file being
        // written, where a report would mix with the bytes under test.
        std::fputs(describe(outcome).c_str(), stderr);
        // Success means the bytes were written, so a folder that could not be flushed still counts
        // as written and shows in the report alone.
        return outcome.failed == WRITE_DONE;
    });
    // Passes the bytes chosen above and not newBytes, so that the expectation follows the text
    // that was really written, also on the small disk.
    expectOutcome(c, run, oldBytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, SafeWrite,
    ::testing::Values(
        situationWhere([](WriteSituation& s) {
            s.name = "NewFileIsRenamedIntoPlace";
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ModeAndOwnerOfTheOldFileAreKept";
            s.prepare = [] {
                put("map.txt", oldBytes, 0604);
                chown("map.txt", nobody, nobody);
            };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0604, static_cast<int>(nobody)}};
            s.listing = {"map.txt"};
            s.needsRoot = true;
            s.mask = 077;
        }),
        // The user's own file of another group keeps that group, not the
        // user's; where the user may not give it (a group the user is not
        // in), it is written in place and keeps it too.
        situationWhere([](WriteSituation& s) {
            s.name = "GroupOfTheUsersOwnFileIsKept";
            s.prepare = [] {
                put("map.txt", oldBytes, 0640);
                chown("map.txt", geteuid(), daemonUser);
            };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0640, -1, static_cast<int>(daemonUser)}};
            s.listing = {"map.txt"};
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "GroupTheUserIsNotInIsKeptInPlace";
            s.prepare = [] {
                put("map.txt", oldBytes, 0640);
                chown("map.txt", nobody, daemonUser);
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0640, -1, static_cast<int>(daemonUser)}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
            s.needsRoot = true;
        }),
        // Every name the folder takes can be written: the temporary name is
        // cut to the folder's limit.
        situationWhere([](WriteSituation& s) {
            s.name = "LongestNameIsRenamedIntoPlace";
            s.prepare = [] { put(longestName.c_str(), oldBytes, 0644); };
            s.path = longestName.c_str();
            s.report = "renamed\n";
            s.files = {{longestName.c_str(), Holds::NewBytes, 0644}};
            s.listing = {longestName};
        }),
        // Up to the limit the temporary name holds the whole name, so the
        // leftover of a killed write is known and removed.
        situationWhere([](WriteSituation& s) {
            s.name = "TemporaryNameUpToTheLimitIsNotCut";
            s.prepare = [] {
                put(wholeTemporaryName.c_str(), oldBytes, 0644);
                put(itsLeftover.c_str(), "half", 0644);
                ageBy(itsLeftover.c_str(), 3600);
            };
            s.path = wholeTemporaryName.c_str();
            s.report = "renamed\n";
            s.files = {{wholeTemporaryName.c_str(), Holds::NewBytes, 0644}};
            s.listing = {wholeTemporaryName};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "TemporaryNameOnePastTheLimitIsCut";
            s.prepare = [] { put(cutTemporaryName.c_str(), oldBytes, 0644); };
            s.path = cutTemporaryName.c_str();
            s.report = "renamed\n";
            s.files = {{cutTemporaryName.c_str(), Holds::NewBytes, 0644}};
            s.listing = {cutTemporaryName};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AttributesAndAclAreKept";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                setAttribute("map.txt", "user.note", "keep");
                setAttribute("map.txt", "system.posix_acl_access", aclGiving(nobody, 4));
            };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.attributes = {
                {"map.txt",
                 {{"system.posix_acl_access", aclGiving(nobody, 4)}, {"user.note", "keep"}}}};
        }),
        // The new file would take the folder's default ACL: the old one had
        // none, and the new one has none either.
        situationWhere([](WriteSituation& s) {
            s.name = "FolderDefaultAclIsNotAdded";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                setAttribute(".", "system.posix_acl_default", aclGiving(nobody, 6));
            };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.attributes = {{"map.txt", {}}};
        }),
        // Where the new file could not take the old one's owner or
        // attributes, the file is rewritten in place and keeps them.
        situationWhere([](WriteSituation& s) {
            s.name = "AnotherUsersFileIsWrittenInPlace";
            s.prepare = [] {
                chmod(".", 0777);
                put("map.txt", oldBytes, 0666);
                chown("map.txt", daemonUser, daemonUser);
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0666, static_cast<int>(daemonUser)}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
            s.needsRoot = true;
        }),
        // A write-only file: its owner may not read its user attributes, so
        // cannot copy them.
        situationWhere([](WriteSituation& s) {
            s.name = "AttributeThatCannotBeReadIsKeptInPlace";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                setAttribute("map.txt", "user.note", "keep");
                chown("map.txt", nobody, nobody);
                chmod("map.txt", 0200);
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0200, static_cast<int>(nobody)}};
            s.listing = {"map.txt"};
            s.attributes = {{"map.txt", {{"user.note", "keep"}}}};
            s.unprivileged = true;
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "DanglingLinkGetsItsTargetAndStaysALink";
            s.prepare = [] { symlink("made.txt", "map.txt"); };
            s.report = "renamed\n";
            s.files = {{"made.txt", Holds::NewBytes, 0644}};
            s.links = {{"map.txt", "made.txt"}};
            s.listing = {"made.txt", "map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "HardLinkIsKeptByWritingInPlace";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                link("map.txt", "other.txt");
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "InPlaceOverLongerBytesCutsTheRest";
            s.prepare = [] {
                put("map.txt", longBytes, 0644);
                link("map.txt", "other.txt");
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}, {"other.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyFolderIsWrittenInPlace";
            s.prepare = [] {
                put("map.txt", longBytes, 0640);
                chmod(".", 0555);
            };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0640}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
        }),
        // A file bind-mounted over the name cannot be renamed over (EBUSY):
        // its file is written in place.
        situationWhere([](WriteSituation& s) {
            s.name = "BindMountedFileIsWrittenInPlace";
            s.prepare = [] {
                put("f.rle", oldBytes, 0644);
                put("m.rle", "under the mount", 0644);
            };
            s.path = "m.rle";
            s.report = "in place\n";
            s.files = {{"m.rle", Holds::NewBytes, 0644}, {"f.rle", Holds::NewBytes, 0644}};
            s.listing = {"f.rle", "m.rle"};
            s.bindFrom = "f.rle";
            s.bindOnto = "m.rle";
        }),
        // An append-only folder lets nothing be renamed or removed: no
        // temporary file, which could never go; the file is written in place,
        // a new one made under its name.
        situationWhere([](WriteSituation& s) {
            s.name = "AppendOnlyFolderWritesTheFileInPlace";
            s.prepare = [] { put("map.txt", longBytes, 0640); };
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0640}};
            s.listing = {"map.txt"};
            s.appendOnly = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AppendOnlyFolderTakesANewFileUnderItsName";
            s.report = "in place\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.appendOnly = true;
        }),
        // A name that goes on past a file, as if it were a folder.
        situationWhere([](WriteSituation& s) {
            s.name = "FileTakenForAFolderIsNamed";
            s.prepare = [] { put("f.rle", oldBytes, 0644); };
            s.path = "f.rle/";
            s.written = false;
            s.report = "not a folder: f.rle\n";
            s.files = {{"f.rle", Holds::OldBytes, 0644}};
            s.listing = {"f.rle"};
            s.special = DEVICES_DIRECT;
        }),
        // Past a link the part is a path the caller never gave: not named.
        situationWhere([](WriteSituation& s) {
            s.name = "FileTakenForAFolderPastALinkIsNotNamed";
            s.prepare = [] {
                put("f.rle", oldBytes, 0644);
                symlink("f.rle/g.rle", "map.txt");
            };
            s.written = false;
            s.report = "not a folder\n";
            s.files = {{"f.rle", Holds::OldBytes, 0644}};
            s.links = {{"map.txt", "f.rle/g.rle"}};
            s.listing = {"f.rle", "map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "ReadOnlyFileIsRefused";
            s.prepare = [] { put("map.txt", oldBytes, 0444); };
            s.written = false;
            s.report = "open: Permission denied\n";
            s.files = {{"map.txt", Holds::OldBytes, 0444}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FolderThatCannotBeFlushedIsTold";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                chmod(".", 0333);
            };
            s.report = "renamed, folder not flushed: Permission denied\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.unprivileged = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FileSizeLimitLeavesNothing";
            s.prepare = [] { put("map.txt", oldBytes, 0644); };
            s.written = false;
            s.report = "write: File too large\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}};
            s.listing = {"map.txt"};
            s.sizeLimit = 5;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FileSizeLimitInPlaceIsCheckedFirst";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                link("map.txt", "other.txt");
            };
            s.written = false;
            s.report = "write: File too large\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}};
            s.listing = {"map.txt", "other.txt"};
            s.sizeLimit = 5;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FullDiskInPlaceIsReservedFirst";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                link("map.txt", "other.txt");
                fillDisk(0);
            };
            s.written = false;
            s.report = "reserve: No space left on device\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}, {"other.txt", Holds::OldBytes, 0644}};
            s.listing = {"filler", "map.txt", "other.txt"};
            s.diskBytes = smallDiskBytes;
        }),
        // The kernel's rule for sticky world-writable folders, in both modes.
        situationWhere([](WriteSituation& s) {
            s.name = "AnotherUsersLinkInASharedFolderIsRefused";
            s.prepare = [] { plantSharedLink(oldBytes, nobody, 0); };
            s.path = "shared/map.txt";
            s.written = false;
            s.report = "follow link: Permission denied\n";
            s.files = {{"notes.txt", Holds::OldBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FolderOwnersLinkInASharedFolderIsFollowed";
            s.prepare = [] { plantSharedLink(oldBytes, nobody, nobody); };
            s.path = "shared/map.txt";
            s.report = "renamed\n";
            s.files = {{"notes.txt", Holds::NewBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "OwnLinkInAnotherUsersSharedFolderIsFollowed";
            s.prepare = [] { plantSharedLink(oldBytes, 0, nobody); };
            s.path = "shared/map.txt";
            s.report = "renamed\n";
            s.files = {{"notes.txt", Holds::NewBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "AnotherUsersLinkInAFolderThatIsNotStickyIsFollowed";
            s.prepare = [] {
                plantSharedLink(oldBytes, nobody, 0);
                chmod("shared", 0777);
            };
            s.path = "shared/map.txt";
            s.report = "renamed\n";
            s.files = {{"notes.txt", Holds::NewBytes, 0644}};
            s.links = {{"shared/map.txt", "../notes.txt"}};
            s.listing = {"notes.txt", "shared", "shared/map.txt"};
            s.needsRoot = true;
        }),
        // Special files: refused by default; with DEVICES_DIRECT a device
        // takes the bytes and the others are still refused.
        situationWhere([](WriteSituation& s) {
            s.name = "DeviceIsRefusedByDefault";
            s.prepare = [] { symlink("/dev/null", "map.txt"); };
            s.written = false;
            s.report = "not regular: a character device\n";
            s.links = {{"map.txt", "/dev/null"}};
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "LinkToADeviceIsWrittenDirectly";
            s.prepare = [] { symlink("/dev/null", "map.txt"); };
            s.report = "direct\n";
            s.links = {{"map.txt", "/dev/null"}};
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FullDeviceFails";
            s.path = "/dev/full";
            s.written = false;
            s.report = "write: No space left on device\n";
            s.special = DEVICES_DIRECT;
        }),
        // A FIFO is opened without waiting: with no reader it is refused at
        // once, by its name or reached through /proc.
        situationWhere([](WriteSituation& s) {
            s.name = "FifoWithNoReaderIsRefusedAtOnce";
            s.prepare = [] { mkfifo("map.txt", 0644); };
            s.written = false;
            s.report = "no reader: No such device or address\n";
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FifoWithNoReaderThroughProcIsRefusedAtOnce";
            s.prepare = [] { mkfifo("map.txt", 0644); };
            s.path = "/proc/self/cwd/map.txt";
            s.written = false;
            s.report = "no reader: No such device or address\n";
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FifoIsRefusedByDefault";
            s.prepare = [] { mkfifo("map.txt", 0644); };
            s.written = false;
            s.report = "not regular: a FIFO\n";
            s.listing = {"map.txt"};
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "SocketIsRefused";
            s.prepare = [] { bindSocketAt("map.txt"); };
            s.written = false;
            s.report = "not regular: a socket\n";
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        // A regular file is replaced with care wherever it lies, whatever
        // the path says.
        situationWhere([](WriteSituation& s) {
            s.name = "RegularFileThroughProcIsRenamed";
            s.prepare = [] { put("map.txt", oldBytes, 0644); };
            s.path = "/proc/self/cwd/map.txt";
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "RegularFileOnAPathUnderDevIsRenamed";
            s.prepare = [] { put("map.txt", oldBytes, 0644); };
            s.path = "/dev/../proc/self/cwd/map.txt";
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        // The file the input came from is replaced, not emptied first: a
        // full disk keeps the old bytes.
        situationWhere([](WriteSituation& s) {
            s.name = "FileBehindStandardInputIsRenamed";
            s.prepare = [] { put("map.txt", oldBytes, 0644); };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
            s.stdinFrom = "map.txt";
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FullDiskBehindStandardInputKeepsTheOldFile";
            s.prepare = [] {
                put("map.txt", oldBytes, 0644);
                fillDisk(1);
            };
            s.written = false;
            s.report = "write: No space left on device\n";
            s.files = {{"map.txt", Holds::OldBytes, 0644}};
            s.listing = {"filler", "map.txt"};
            s.diskBytes = smallDiskBytes;
            s.special = DEVICES_DIRECT;
            s.stdinFrom = "map.txt";
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "DirectoryIsRefused";
            s.prepare = [] { mkdir("map.txt", 0755); };
            s.written = false;
            s.report = "not regular: a directory\n";
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
        }),
        // A stream's name goes through the stream: /dev/stdout appends to
        // the log standard output appends to. The name decides: the log's
        // own name is replaced as any file, and so is a file the caller
        // opened for reading and writing on standard output (written through
        // it, its old tail would stay).
        appendsWhereStandardOutputGoes("DevStdoutAppendsWhereStandardOutputGoes", "/dev/stdout"),
        appendsWhereStandardOutputGoes("ProcSelfFd1AppendsWhereStandardOutputGoes",
                                       "/proc/self/fd/1"),
        situationWhere([](WriteSituation& s) {
            s.name = "FileOfStandardOutputIsRenamedByItsName";
            s.prepare = [] { put("log", oldBytes, 0644); };
            s.path = "log";
            s.report = "renamed\n";
            s.files = {{"log", Holds::NewBytes, 0644}};
            s.listing = {"log"};
            s.special = DEVICES_DIRECT;
            s.stdoutAppendsTo = "log";
        }),
        situationWhere([](WriteSituation& s) {
            s.name = "FileReadAndWrittenOnStandardOutputIsRenamed";
            s.prepare = [] { put("map.txt", longBytes, 0644); };
            s.report = "renamed\n";
            s.files = {{"map.txt", Holds::NewBytes, 0644}};
            s.listing = {"map.txt"};
            s.special = DEVICES_DIRECT;
            s.stdoutAppendsTo = "map.txt";
            s.stdoutFlags = O_RDWR;
        }),
        // A stream open for reading only is refused, not reopened for
        // writing through /proc: the file it reads keeps its bytes.
        readOnlyStandardOutputIsRefused("DevStdoutOpenForReadingIsRefused", "/dev/stdout"),
        readOnlyStandardOutputIsRefused("DevFd1OpenForReadingIsRefused", "/dev/fd/1"),
        // Without DEVICES_DIRECT the same file is replaced as any other.
        situationWhere([](WriteSituation& s) {
            s.name = "FileOfStandardOutputIsReplacedByDefault";
            s.prepare = [] { put("log", oldBytes, 0644); };
            s.path = "log";
            s.report = "renamed\n";
            s.files = {{"log", Holds::NewBytes, 0644}};
            s.listing = {"log"};
            s.stdoutAppendsTo = "log";
        }),
        // Only the writer's own hidden names go, marked, old, regular and
        // this user's; a user's ".out.rle.backup.tmp" and the older form of
        // the name without the mark stay.
        situationWhere([](WriteSituation& s) {
            s.name = "OnlyOldHiddenTemporaryFilesAreRemoved";
            s.prepare = [] {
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
            };
            s.path = "out.rle";
            s.report = "renamed\n";
            s.files = {{"out.rle", Holds::NewBytes, 0644}};
            s.listing = {".other.rle.life-save-Ab12Cd.tmp",
                         ".out.rle.Ab12Cd.tmp",
                         ".out.rle.backup.tmp",
                         ".out.rle.life-save-Ab-12C.tmp",
                         ".out.rle.life-save-Folder.tmp",
                         ".out.rle.life-save-Young1.tmp",
                         "out.rle",
                         "out.rle.tmp.12.34",
                         "out.rle.tmpAb12Cd"};
            s.special = DEVICES_DIRECT;
        })),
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
