#pragma once

#include <string>

namespace tarvex {

// Appends one path separator unless the path is empty or already ends with one.
std::string WithTrailingSeparator(std::string path);

// The system's folder for temporary files, ending with a separator; empty when there is none.
std::string TempDirectory();

// The folder of the running executable, ending with a separator.
std::string ProgramDirectory();

// The file name of the running executable, without its folder.
std::string ProgramFileName();

}  // namespace tarvex
