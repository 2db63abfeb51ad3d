// tempfile.h: the hidden temporary files the careful writer (safewrite)
// puts beside a target before renaming them over it, and the tidying of
// those that killed writes left behind.
//
// The name is ".NAME.life-save-XXXXXX.tmp" (six random letters or digits).
// The mark "life-save-" keeps a user's own hidden file (".NAME.backup.tmp")
// from ever being taken for one. Where the name would pass the folder's name
// limit, NAME is cut and followed by a hash of the whole name
// (".NAMESTART.HHHHHHHH.life-save-XXXXXX.tmp"), so every name the folder
// accepts can be written, and two long names that start alike keep apart.
#pragma once

#include <string>
#include <sys/types.h>

// Creates a new temporary file for the target base in folder with the
// permission bits mode (less the umask, as any new file), open for writing;
// its path goes to tmp. Returns the descriptor, or -1 with errno set.
int createTemporaryBeside(const std::string& folder, const std::string& base, mode_t mode,
                          std::string& tmp);

// Removes the temporary files of killed writes of base from folder: regular
// files of the name above, with its mark, owned by this user, untouched for more than a
// minute (so a write under way in another process keeps its own). Nothing
// else is removed; a folder that cannot be listed is left as it is.
void removeLeftovers(const std::string& folder, const std::string& base);
