// fileidentity.h: what makes a file the same file to its users besides its
// bytes and its permission bits: its owner, its group and its extended
// attributes (POSIX ACLs are the system.posix_acl_access and
// system.posix_acl_default attributes). The careful writer (safewrite) gives
// them to the temporary file it renames over a target, or rewrites the
// target in place where they cannot be given.
#pragma once

#include <sys/stat.h>

// Gives the new file fd the owner, the group and the extended attributes of
// the old file, open on oldFd with the stat old, and removes the attributes
// it has that the old file lacks (an ACL taken from the folder's default).
// False where any of them cannot be kept: another user's file (only root
// gives files away; unprivileged, the group alone, one this user is in), an
// attribute that cannot be read (a user attribute of a file this user may
// not read) or set (one only root sets). The permission bits are the
// caller's to set afterwards: a change of owner can clear the set-id bits,
// and an ACL the group bits.
bool takeOwnerAndAttributes(int fd, int oldFd, const struct stat& old);
