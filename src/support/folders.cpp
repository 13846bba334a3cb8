#include "support/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

bool IsPrivateFolder(const std::string& folder) {
  // lstat of "name/" would follow a link named "name".
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat info {};
  return !name.empty() && ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

bool MakePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits that the owner needs.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool changed = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!changed) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  return IsPrivateFolder(folder);
}

std::string WorkFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    return WithTrailingSeparator(runtime);
  }
  return TempDirectory() + "tarvex-" + std::to_string(::geteuid()) + "/";
}

std::string ProgramDirectory() {
  return WithTrailingSeparator(ExecutablePath().parent_path().string());
}

std::string ProgramFileName() {
  return ExecutablePath().filename().string();
}

}  // namespace tarvex
