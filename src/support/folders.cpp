#include "support/folders.h"

#include <filesystem>
#include <system_error>

namespace tarvex {

namespace {

std::filesystem::path ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

}  // namespace

std::string WithTrailingSeparator(std::string path) {
  constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (!path.empty() && path.back() != separator && path.back() != '/') path.push_back(separator);
  return path;
}

std::string TempDirectory() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return WithTrailingSeparator(folder.string());
}

std::string ProgramDirectory() {
  return WithTrailingSeparator(ExecutablePath().parent_path().string());
}

std::string ProgramFileName() {
  return ExecutablePath().filename().string();
}

}  // namespace tarvex
