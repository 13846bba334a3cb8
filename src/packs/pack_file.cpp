#include "packs/pack_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string TemporaryPackPath(const std::string& packPath) {
  static std::mt19937_64 generator{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
  const std::filesystem::path asPath(packPath);
  return (asPath.parent_path() / ("." + asPath.filename().string() + "." + suffix + ".tmp"))
      .string();
}

void CommitPackFile(const std::string& temporaryPath, const std::string& packPath) {
  // libzip creates its files owner-only; a pack is an ordinary document.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::chmod(temporaryPath.c_str(), 0666 & ~mask) != 0) throw StreamError::CannotCreate(packPath);
  // libzip does not sync what it wrote.
  if (!SyncPath(temporaryPath, O_RDONLY)) throw StreamError::WriteFailed();
  const TReplaceLock replaced(packPath);
  if (::rename(temporaryPath.c_str(), packPath.c_str()) != 0) {
    throw StreamError::CannotCreate(packPath);
  }
  if (!SyncPath(FolderOf(packPath), O_RDONLY | O_DIRECTORY)) throw StreamError::WriteFailed();
}

}  // namespace tarvex
