#pragma once

#include <string>

namespace tarvex {

// A name for building the pack `packPath` in the same folder, hidden and unlikely to be taken.
std::string TemporaryPackPath(const std::string& packPath);

// Makes the finished pack at `temporaryPath` durable and moves it over `packPath` in one step.
// Throws StreamError when that fails, and "Cannot create file %s" when another holder has the
// lock on the file at `packPath` (an archive open in the window); `temporaryPath` is then still
// there for the caller to remove.
void CommitPackFile(const std::string& temporaryPath, const std::string& packPath);

}  // namespace tarvex
