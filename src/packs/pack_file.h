#pragma once

#include <string>

namespace tarvex {

// A name for building the pack `packPath` in the same folder, hidden and unlikely to be taken.
std::string TemporaryPackPath(const std::string& packPath);

// Makes the finished pack at `temporaryPath` durable and moves it over `packPath` in one step.
// Throws StreamError when that fails; `temporaryPath` is then still there for the caller to
// remove.
void CommitPackFile(const std::string& temporaryPath, const std::string& packPath);

}  // namespace tarvex
