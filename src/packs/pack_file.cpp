#include "packs/pack_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

std::function<int(TPackFileStep)>& FaultSeam() {
  static std::function<int(TPackFileStep)> fault;
  return fault;
}

// False, with errno set, when the fault seam fails the step.
bool Step(TPackFileStep step) {
  const auto& fault = FaultSeam();
  if (!fault) return true;
  const int failure = fault(step);
  if (failure == 0) return true;
  errno = failure;
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The errors by which a kernel or file system without unnamed files refuses O_TMPFILE.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int LinkUnnamed(int fd, const std::string& path) {
  if (!Step(TPackFileStep::Link)) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the direct way, which needs more privilege.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int SyncFolder(const std::string& folder) {
  if (!Step(TPackFileStep::SyncFolder)) return errno;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return synced;
}

}  // namespace

void SetPackFileFaultForTesting(std::function<int(TPackFileStep)> fault) {
  FaultSeam() = std::move(fault);
}

std::string TemporaryPackPath(const std::string& packPath) {
  const std::filesystem::path asPath(packPath);
  return (asPath.parent_path() / ("." + asPath.filename().string() + ".tmp")).string();
}

TPackFile::TPackFile(std::string packPath)
    : packPath_(std::move(packPath)),
      temporaryPath_(TemporaryPackPath(packPath_)),
      folder_(FolderOf(packPath_)) {
  RemoveTemporaryName();
}

TPackFile::~TPackFile() {
  CloseOutput();
  if (currentNamed_ && !placed_) RemoveTemporaryName();
  CloseQuietly(current_);
}

void TPackFile::RemoveTemporaryName() {
  if (Step(TPackFileStep::RemoveName)) ::unlink(temporaryPath_.c_str());
}

int TPackFile::ReadAt(std::uint64_t at, std::span<std::uint8_t> into) {
  while (!into.empty()) {
    if (current_ < 0 || at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return EINVAL;
    }
    const ssize_t got = ::pread(current_, into.data(), into.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // shorter than the size it was written with
    into = into.subspan(static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
  }
  return 0;
}

int TPackFile::OpenOutput() {
  if (!unnamedRefused_) {
    if (!Step(TPackFileStep::CreateUnnamed)) {
      if (!NoUnnamedFiles(errno)) return errno;
      unnamedRefused_ = true;
    } else {
      next_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (next_ >= 0) return 0;
      if (!NoUnnamedFiles(errno)) return errno;
      unnamedRefused_ = true;
    }
  }
  // The name of the archive as it stands goes first; its bytes stay readable through current_.
  if (currentNamed_) {
    RemoveTemporaryName();
    currentNamed_ = false;
  }
  if (!Step(TPackFileStep::CreateNamed)) return errno;
  next_ = ::open(temporaryPath_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (next_ < 0) return errno;
  nextNamed_ = true;
  return 0;
}

void TPackFile::CloseOutput() {
  CloseQuietly(next_);
  nextSize_ = 0;
  if (nextNamed_) RemoveTemporaryName();
  nextNamed_ = false;
}

int TPackFile::BeginWrite() {
  CloseOutput();
  return OpenOutput();
}

int TPackFile::WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  if (next_ < 0) return EBADF;
  while (!bytes.empty()) {
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - bytes.size()) {
      return EFBIG;
    }
    if (!Step(TPackFileStep::Write)) return errno;
    const ssize_t put = ::pwrite(next_, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes = bytes.subspan(static_cast<std::size_t>(put));
    at += static_cast<std::uint64_t>(put);
    nextSize_ = std::max(nextSize_, at);
  }
  return 0;
}

int TPackFile::CommitWrite() {
  if (next_ < 0) return EBADF;
  CloseQuietly(current_);
  current_ = std::exchange(next_, -1);
  size_ = std::exchange(nextSize_, 0);
  currentNamed_ = std::exchange(nextNamed_, false);
  return 0;
}

void TPackFile::RollbackWrite() {
  CloseOutput();
}

TPackFile::TPlaced TPackFile::Place() {
  auto failure = [this](const char* what, int error) {
    return StreamError("Cannot create file " + packPath_ + ": " + what + ": " +
                       std::strerror(error));
  };
  if (current_ < 0 || next_ >= 0) throw StreamError::CannotCreate(packPath_);
  if (!Step(TPackFileStep::SyncFile) || ::fsync(current_) != 0) {
    throw failure("cannot sync it", errno);
  }
  // An archive open in the window (or any file another opener of ours holds) is not replaced.
  const TReplaceLock replaced(packPath_);
  if (!currentNamed_) {
    // A new pack is linked in at its own name, with nothing to clean up after a kill; an old one
    // is replaced through the temporary name, since a link cannot replace a file.
    int linked = LinkUnnamed(current_, packPath_);
    if (linked == EEXIST) {
      linked = LinkUnnamed(current_, temporaryPath_);
      if (linked == EEXIST) {
        RemoveTemporaryName();
        linked = LinkUnnamed(current_, temporaryPath_);
      }
      if (linked == 0) {
        currentNamed_ = true;
      } else {
        throw failure("cannot link it in", linked);
      }
    } else if (linked == 0) {
      placed_ = true;
    } else {
      throw failure("cannot link it in", linked);
    }
  }
  if (!placed_) {
    if (!Step(TPackFileStep::Rename) || ::rename(temporaryPath_.c_str(), packPath_.c_str()) != 0) {
      throw failure("cannot move it in place", errno);
    }
    placed_ = true;
    currentNamed_ = false;
  }
  CloseQuietly(current_);
  TPlaced placed;
  if (const int synced = SyncFolder(folder_); synced != 0) {
    placed.folderNotSynced = std::strerror(synced);
  }
  return placed;
}

}  // namespace tarvex
