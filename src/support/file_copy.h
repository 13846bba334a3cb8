#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "support/file_io.h"

namespace tarvex {

// Bytes that go from one file into another without being held whole in the program's memory:
// the kernel copies them where it can (copy_file_range), else a buffer of 1 MiB does.

// `count` bytes from `offset` of the open file `file`, which must stay open while they are used.
struct TFileStretch {
  const platform::TFile* file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
};

// Copies the stretch to `offset` of `to`. False when the source ends early or a read or a write
// fails.
bool CopyStretchAt(const TFileStretch& from, platform::TFile& to, std::uint64_t offset);

// CopyStretchAt through the buffer, with plain reads and writes.
bool CopyStretchThroughBuffer(const TFileStretch& from, platform::TFile& to, std::uint64_t offset);

// CopyStretchThroughBuffer for an archive's writes: it passes a fault point as GuardedWriteAt
// does, and a copy armed to fail copies half of its bytes. (The kernel's copy leaves ext4 more to
// do at the sync that follows than plain writes of the same bytes.)
bool GuardedCopyAt(const TFileStretch& from, platform::TFile& to, std::uint64_t offset);

// WriteWholeFileIn with the file's bytes copied from the stretch.
TFolderWrite WriteWholeFileIn(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, const TFileStretch& bytes,
                              const std::optional<TFileId>& refused,
                              TExisting existing = TExisting::Replace);

// A regular file opened for reading with the checks of ReadWholeRegularFile: "Cannot open file
// %s" when it is not a regular file, is `refused` or is held by another opener of ours. Its size
// is taken once, at the open.
class TSourceFile {
 public:
  TSourceFile(const std::string& path, const std::optional<TFileId>& refused);

  std::uint64_t Size() const { return size_; }
  TFileStretch Whole() const { return {&file_, 0, size_}; }

 private:
  platform::TFile file_;
  std::uint64_t size_ = 0;
};

}  // namespace tarvex
