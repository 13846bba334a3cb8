/*
 * Gives the folders the program uses as UTF-8 strings ending in a separator, so that callers can
 * append a file name directly. The paths come from the platform layer, and the checks on private
 * folders are passed on to it.
 */
#include "support/folders.h"

#include <filesystem>

#include "platform/platform.h"

namespace tarvex {

// An empty path stays empty, since a lone separator would name the root. A final '/' is accepted
// even where the preferred separator is a backslash.
std::string WithTrailingSeparator(std::string path) {
  constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (!path.empty() && path.back() != separator && path.back() != '/') path.push_back(separator);
  return path;
}

std::string TempDirectory() {
  const platform::TPath folder = platform::TemporaryFolder();
  if (folder.empty()) return {};
  return WithTrailingSeparator(platform::Utf8Of(folder));
}

bool IsPrivateFolder(const std::string& folder) {
  return platform::IsPrivateFolder(platform::Utf8Path(folder));
}

bool MakePrivateFolder(const std::string& folder) {
  return platform::MakePrivateFolder(platform::Utf8Path(folder));
}

std::string WorkFolder() {
  const std::string runtime = platform::UserRuntimeFolder();
  if (!runtime.empty()) return WithTrailingSeparator(runtime);
  // Without a runtime folder the user's tag keeps users apart in the shared temporary folder:
  // "/tmp" and the tag "1000" give "/tmp/tarvex-1000/". This only builds the name and creates
  // nothing.
  return TempDirectory() + "tarvex-" + platform::UserTag() + "/";
}

std::string ProgramDirectory() {
  return WithTrailingSeparator(platform::Utf8Of(platform::ExecutablePath().parent_path()));
}

std::string ProgramFileName() {
  return platform::Utf8Of(platform::ExecutablePath().filename());
}

}  // namespace tarvex
