#include "packs/pack_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "platform/platform.h"
#include "support/file_io.h"
#include "support/safe_file_writer.h"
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

using platform::Utf8Path;

std::string FolderOf(const std::string& path) {
  const std::string folder = platform::Utf8Of(Utf8Path(path).parent_path());
  return folder.empty() ? "." : folder;
}

// The errors by which a system or file system without unnamed files refuses one.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int LinkUnnamed(const platform::TFile& file, const std::string& path) {
  if (!Step(TPackFileStep::Link)) return errno;
  return platform::LinkUnnamedFile(file, Utf8Path(path));
}

int SyncFolder(const std::string& folder) {
  if (!Step(TPackFileStep::SyncFolder)) return errno;
  platform::TFile opened = platform::OpenFolder(Utf8Path(folder));
  if (!opened.IsOpen()) return errno;
  return opened.Sync(true) ? 0 : errno;
}

}  // namespace

void SetPackFileFaultForTesting(std::function<int(TPackFileStep)> fault) {
  FaultSeam() = std::move(fault);
}

std::string TemporaryPackPath(const std::string& packPath) {
  const std::filesystem::path asPath = Utf8Path(packPath);
  return platform::Utf8Of(asPath.parent_path() /
                          Utf8Path("." + platform::Utf8Of(asPath.filename()) + ".tmp"));
}

TPackFile::TPackFile(std::string packPath)
    : packPath_(std::move(packPath)),
      temporaryPath_(TemporaryPackPath(packPath_)),
      folder_(FolderOf(packPath_)) {
  // A folder, a device, a FIFO or a link at the pack's name is refused before anything is made.
  CheckTarget();
  RemoveTemporaryName();
}

TWriteTarget TPackFile::CheckTarget() const {
  const TOpenFolder folder(folder_, packPath_);
  return CheckWriteTarget(folder, platform::Utf8Of(Utf8Path(packPath_).filename()), packPath_);
}

TPackFile::~TPackFile() {
  CloseOutput();
  // Windows removes no name of an open file at once.
  current_.Close();
  if (currentNamed_ && !placed_) RemoveTemporaryName();
}

void TPackFile::RemoveTemporaryName() {
  if (Step(TPackFileStep::RemoveName)) platform::RemoveFile(Utf8Path(temporaryPath_));
}

int TPackFile::ReadAt(std::uint64_t at, std::span<std::uint8_t> into) {
  if (into.empty()) return 0;
  if (!current_.IsOpen()) return EINVAL;
  const std::optional<std::size_t> got = current_.ReadAt(into.data(), into.size(), at);
  if (!got) return errno;
  // Shorter than the size it was written with.
  return *got == into.size() ? 0 : EIO;
}

int TPackFile::OpenOutput() {
  if (!unnamedRefused_) {
    if (!Step(TPackFileStep::CreateUnnamed)) {
      if (!NoUnnamedFiles(errno)) return errno;
      unnamedRefused_ = true;
    } else {
      next_ = platform::CreateUnnamedFile(Utf8Path(folder_));
      if (next_.IsOpen()) return 0;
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
  next_ =
      platform::OpenFile(Utf8Path(temporaryPath_), platform::ReadWrite | platform::Create |
                                                       platform::MustCreate | platform::NoFollow);
  if (!next_.IsOpen()) return errno;
  nextNamed_ = true;
  return 0;
}

void TPackFile::CloseOutput() {
  next_.Close();
  nextSize_ = 0;
  if (nextNamed_) RemoveTemporaryName();
  nextNamed_ = false;
}

int TPackFile::BeginWrite() {
  CloseOutput();
  return OpenOutput();
}

int TPackFile::WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  if (!next_.IsOpen()) return EBADF;
  if (bytes.empty()) return 0;
  if (at > std::numeric_limits<std::uint64_t>::max() - bytes.size()) return EFBIG;
  if (!Step(TPackFileStep::Write)) return errno;
  if (!next_.WriteAt(bytes.data(), bytes.size(), at)) return errno;
  nextSize_ = std::max(nextSize_, at + bytes.size());
  return 0;
}

int TPackFile::CommitWrite() {
  if (!next_.IsOpen()) return EBADF;
  current_.Close();
  current_ = std::move(next_);
  next_ = platform::TFile();
  size_ = std::exchange(nextSize_, 0);
  currentNamed_ = std::exchange(nextNamed_, false);
  return 0;
}

void TPackFile::RollbackWrite() {
  CloseOutput();
}

TPackFile::TPlaced TPackFile::Place() {
  auto failure = [this](const char* what, int error) {
    return StreamError("Cannot create file " + packPath_ + ": " + what,
                       StreamError::SystemReason(error));
  };
  if (!current_.IsOpen() || next_.IsOpen()) throw StreamError::CannotCreate(packPath_);
  // What is at the name now, not when the build began; a pack it replaces keeps its permissions.
  const TWriteTarget target = CheckTarget();
  if (target.permissions && !platform::GivePermissions(current_, *target.permissions)) {
    throw failure("cannot give it the old pack's permissions", errno);
  }
  if (!Step(TPackFileStep::SyncFile) || !current_.Sync(true)) {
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
    if (!Step(TPackFileStep::Rename)) throw failure("cannot move it in place", errno);
    if (const int moved = platform::ReplaceFile(Utf8Path(temporaryPath_), Utf8Path(packPath_));
        moved != 0) {
      throw failure("cannot move it in place", moved);
    }
    placed_ = true;
    currentNamed_ = false;
  }
  current_.Close();
  TPlaced placed;
  if (const int synced = SyncFolder(folder_); synced != 0) {
    placed.folderNotSynced = std::strerror(synced);
  }
  return placed;
}

}  // namespace tarvex
