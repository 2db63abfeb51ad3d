// safewrite.h: the careful writer of a whole file, shared by torus_life's map
// save and life_convert's output. It says what happened as data (the step
// that failed and its errno), which describeWriteFailure words once for both.
//
// What a write does with the path it is given:
// - A symbolic link (a chain of them) is followed to the file it names, which
//   stays where it is and takes the bytes; a dangling link gets its target
//   created. A link is followed only where the kernel's protection of shared
//   folders allows it: not when it lies in a sticky world-writable folder
//   (/tmp) and is owned neither by this user nor by the folder's owner. The
//   links of /proc (/dev/stdout's /proc/self/fd/1) are left to the kernel.
// - A stream's name (/dev/stdout, /dev/stderr, /dev/fd/1 or 2,
//   /proc/self/fd/1 or 2), where the caller asks for it (DEVICES_DIRECT), is
//   written through the process's own descriptor, so ">> log" appends; one
//   that is closed or open for reading only is refused. The name decides:
//   any other name of the very file of standard output goes as below.
// - What is there is opened without blocking and without being emptied, and
//   the write is decided by what was opened, never by its path: every
//   regular file, under /dev/shm, behind /proc/self/cwd or standard input
//   too, is replaced as below. The caller has the whole of the bytes before
//   the write starts, so rewriting the file they were read from is safe.
// - The bytes go into a hidden temporary file beside the target
//   (".NAME.life-save-XXXXXX.tmp", NAME cut and hashed where that would pass
//   the folder's name limit; see tempfile.h). It is made 0600 and takes the
//   old file's owner, group, extended attributes (ACLs among them), and only
//   then its permission bits, so no other user can open it before it grants
//   what the old file granted; a new file's is made as any new file (0666
//   less the umask). It is flushed, renamed over the target, and the folder
//   is flushed. The target
//   holds the old bytes or the new ones, whole, whatever happens part-way.
// - A target with other hard links, in a folder that takes no new file while
//   the target can be written or in an append-only folder (chattr +a, where
//   nothing can be renamed or removed), whose owner, group or attributes a
//   new file could not take (another user's file, an attribute this user
//   may not read), a mount point (a file bind-mounted there: the rename
//   fails with EBUSY), or open through /proc with no name to put a file
//   beside, is rewritten in place instead, with the room reserved and the
//   file size limit checked first (a kill part-way can leave it short). A
//   new file in an append-only folder is made directly under its name.
// - A read-only file is refused. Directories and sockets are refused, and so
//   are devices and FIFOs unless asked for (DEVICES_DIRECT).
// - Once written, the temporary files of killed writes of the same name are
//   removed: regular files of that hidden pattern with its mark (never the
//   older ".NAME.XXXXXX.tmp", which a user's own file may match), owned by this user,
//   untouched for more than a minute. Nothing else is removed.
#pragma once

#include <string>
#include <sys/types.h>

// The step of a write that failed; WRITE_DONE when the bytes are in place.
enum WriteStep {
    WRITE_DONE,
    WRITE_FOLLOW_LINK,         // a link could not be read, loops, or is not to be followed
    WRITE_NOT_FOLDER,          // a part of the path before a slash is a file (notFolder)
    WRITE_STREAM_NOT_WRITABLE, // a stream's name, but the stream is closed or read-only
    WRITE_NOT_REGULAR,         // the target is a directory, a FIFO, a socket or a device
    WRITE_NO_READER,           // the target is a FIFO that no process holds open for reading
    WRITE_OPEN,                // the target cannot be opened for writing (read-only, say)
    WRITE_CREATE_TEMPORARY,    // no temporary file beside the target
    WRITE_SET_PERMISSIONS,     // the temporary file cannot take the old permission bits
    WRITE_RESERVE,             // no room for the new bytes (in place)
    WRITE_WRITE,               // a write failed, or the file size limit is too small
    WRITE_CUT,                 // the file cannot be cut to its new length (in place)
    WRITE_FLUSH,               // the bytes cannot be flushed to the disk
    WRITE_CLOSE,
    WRITE_REPLACE, // the rename over the target failed
};

// What the writer does with a target that is not a regular file.
enum SpecialTargets {
    SPECIAL_REFUSED, // refused, whatever it is (WRITE_NOT_REGULAR)
    // Character and block devices, a FIFO that a process reads (one that none
    // reads is refused at once: WRITE_NO_READER), and a stream's name
    // (/dev/stdout, /dev/fd/2...) take the bytes directly, with no temporary
    // file and no rename; the last through the process's own descriptor, so
    // "/dev/stdout >> log" appends. Sockets and directories are still refused.
    DEVICES_DIRECT,
};

// How the target was written.
enum WriteRoute {
    ROUTE_RENAMED,  // through a temporary file renamed over it
    ROUTE_IN_PLACE, // rewritten in place
    ROUTE_DIRECT,   // written straight to a device, a FIFO or a stream
};

struct WriteOutcome {
    WriteStep failed = WRITE_DONE;
    int error = 0;         // the errno of the failed step
    mode_t fileType = 0;   // with WRITE_NOT_REGULAR, the type found (S_IFDIR, S_IFIFO...)
    int folderError = 0;   // written and renamed, but the folder could not be flushed
    std::string notFolder; // with WRITE_NOT_FOLDER, the file in the path given; "" past a link
    WriteRoute route = ROUTE_RENAMED;
};

// The standard stream a name stands for: 1 for /dev/stdout, /dev/fd/1 and
// /proc/self/fd/1, 2 for their standard error counterparts, else -1.
int standardStreamNamed(const char* path);

// Writes bytes as the whole content of the file at path, as described above.
WriteOutcome writeFileSafely(const char* path, const std::string& bytes, SpecialTargets special);

// The kind of a file that is not regular, for messages: "a directory",
// "a FIFO", "a socket", "a character device", "a block device".
const char* describeFileType(mode_t fileType);

// What a failed write says after the program's own prefix (torus_life's
// "Couldn't save map to map.txt: ", life_convert's "life_convert: OUTPUT: "):
// the step's words and why, as "cannot write: File too large" or "not a
// regular file: a directory", or the part of the path that is a file, as
// "f.rle is not a folder" (never for a bare name such as map.txt, even one
// that is a link). Both programs word every step this way.
std::string describeWriteFailure(const WriteOutcome& outcome);
