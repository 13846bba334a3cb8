#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "packs/pack_zip_writer.h"
#include "platform/platform.h"
#include "support/safe_file_writer.h"

namespace tarvex {

// The name under which a pack is linked in just before it takes the place of `packPath`, and
// under which it is built where the file system has no unnamed files: hidden, in the same folder,
// the same for every build of that pack, so that each build removes what a killed one left.
std::string TemporaryPackPath(const std::string& packPath);

// A pack being built beside `packPath`. Each addition of the zip writer goes into a new file
// that has no name (O_TMPFILE) where the system and file system allow it, else under
// TemporaryPackPath; Place() makes the last one durable and puts it at `packPath` in one step. A
// build that ends before, killed or not, leaves nothing but at most TemporaryPackPath, and an old
// pack of that name as it was.
class TPackFile : public TZipStore {
 public:
  // Removes what an earlier build of the same pack may have left. Throws StreamError "Cannot
  // create file PACK: it is a folder" (a symbolic link, not a regular file) at once.
  explicit TPackFile(std::string packPath);
  TPackFile(const TPackFile&) = delete;
  TPackFile& operator=(const TPackFile&) = delete;
  ~TPackFile() override;

  std::uint64_t Size() const override { return size_; }
  int ReadAt(std::uint64_t at, std::span<std::uint8_t> into) override;
  int BeginWrite() override;
  int WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) override;
  int CommitWrite() override;
  void RollbackWrite() override;

  struct TPlaced {
    // Set when the pack is in place but syncing its folder failed: what went wrong. The new
    // name may then be lost if the system stops before the folder reaches the disk.
    std::optional<std::string> folderNotSynced;
  };

  // Throws StreamError "Cannot create file PACK: ..." when the pack could not be put in place;
  // the old pack of that name, if any, is then unchanged.
  TPlaced Place();

 private:
  TWriteTarget CheckTarget() const;
  int OpenOutput();
  void CloseOutput();
  void RemoveTemporaryName();

  const std::string packPath_;
  const std::string temporaryPath_;
  const std::string folder_;
  platform::TFile current_;  // the archive as it stands
  std::uint64_t size_ = 0;
  bool currentNamed_ = false;  // current_ is TemporaryPackPath
  platform::TFile next_;       // the archive being written
  std::uint64_t nextSize_ = 0;
  bool nextNamed_ = false;
  bool unnamedRefused_ = false;  // the system or file system has no unnamed files
  bool placed_ = false;
};

// The system calls of a pack build that can fail or be interrupted.
enum class TPackFileStep {
  RemoveName,
  CreateUnnamed,
  CreateNamed,
  Write,
  SyncFile,
  Link,
  Rename,
  SyncFolder,
};

// For tests: called before each step; a non-zero result makes that step fail with that errno.
// An empty function (the default) lets every step run.
void SetPackFileFaultForTesting(std::function<int(TPackFileStep)> fault);

}  // namespace tarvex
