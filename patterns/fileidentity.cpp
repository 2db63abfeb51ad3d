// fileidentity.cpp: the owner, the group and the extended attributes a new
// file takes from the file it replaces, or the word that it cannot.
#include "fileidentity.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// The names of fd's extended attributes. False where they cannot be listed;
// a file system without attributes has none to keep.
static bool listAttributes(int fd, std::vector<std::string>& names)
{
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP;
    }
    std::string list(static_cast<size_t>(size), '\0');
    const ssize_t got = flistxattr(fd, list.data(), list.size());
    if (got < 0) {
        return false; // grown in between: not copied whole, so not copied
    }
    for (size_t start = 0; start < static_cast<size_t>(got);) {
        const size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

static bool readAttribute(int fd, const std::string& name, std::string& value)
{
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) {
        return false;
    }
    value.assign(static_cast<size_t>(size), '\0');
    const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0) {
        return false;
    }
    value.resize(static_cast<size_t>(got));
    return true;
}

// Copies every extended attribute of from, POSIX ACLs among them, onto to,
// and removes from to those from lacks (an ACL taken from the folder's
// default, say). False where one cannot be read, set or removed: a user
// attribute of a file this user may not read, a capability only root sets.
static bool copyAttributes(int from, int to)
{
    std::vector<std::string> kept;
    std::vector<std::string> present;
    if (!listAttributes(from, kept) || !listAttributes(to, present)) {
        return false;
    }
    for (const std::string& name : present) {
        if (std::find(kept.begin(), kept.end(), name) == kept.end() &&
            fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : kept) {
        std::string value;
        if (!readAttribute(from, name, value) ||
            fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

bool takeOwnerAndAttributes(int fd, int oldFd, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return copyAttributes(oldFd, fd); // after fchown, which drops a capability
}
