#pragma once

#include <string>

namespace tarvex {

// Appends one path separator unless the path is empty or already ends with one.
std::string WithTrailingSeparator(std::string path);

// The system's folder for temporary files, ending with a separator; empty when there is none.
std::string TempDirectory();

// The folder of the working file, ending with a separator: $XDG_RUNTIME_DIR when it is set and
// private (see IsPrivateFolder), else "tarvex-" + the user's tag (the user id on POSIX, the user
// name on Windows) inside TempDirectory(). Other users cannot take or plant a file there. Not
// created here: see MakePrivateFolder.
std::string WorkFolder();

// True when `folder` is a folder, not a symbolic link, owned by the user, with mode 0700 (on
// Windows: a folder that is no link).
bool IsPrivateFolder(const std::string& folder);

// Creates `folder` with mode 0700 when it is missing; true when it is then private.
bool MakePrivateFolder(const std::string& folder);

// The folder of the running executable, ending with a separator.
std::string ProgramDirectory();

// The file name of the running executable, without its folder.
std::string ProgramFileName();

}  // namespace tarvex
