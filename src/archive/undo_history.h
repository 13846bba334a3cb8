#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "archive/war_file.h"

namespace tarvex {

// The window's undo: the journal of each committed change, kept for the session in a folder of
// its own inside the user's cache folder. Undo puts the newest change back (as a transaction of
// its own) and can be repeated back to the archive as it was opened. Appended bytes stay in the
// file; the record points back at the old ones. At most `limitBytes` of journals are kept: the
// oldest steps go first, and Undo then says it can go back no further. Each step also keeps a
// checksum of the bytes its change wrote, so that Undo never puts old bytes over a change made
// since by another program.
class TUndoHistory {
 public:
  static constexpr std::uint64_t DefaultLimitBytes = std::uint64_t{256} << 20;

  explicit TUndoHistory(std::string cacheFolder, std::uint64_t limitBytes = DefaultLimitBytes);
  TUndoHistory(const TUndoHistory&) = delete;
  TUndoHistory& operator=(const TUndoHistory&) = delete;
  ~TUndoHistory();

  // Where the journal (of `journalBytes`) of the change about to be committed is to be kept;
  // empty when the history's folder cannot be made or the journal alone exceeds the limit.
  std::string NextStepPath(std::uint64_t journalBytes);

  // A change of entry `entryName` was committed to `file`; `kept` tells whether its journal now
  // lies at the path NextStepPath gave. A change that was not kept (or whose bytes cannot be read
  // back) cuts the history: steps older than it can no longer be put back. Reads only the bytes
  // the change wrote; never throws.
  void Record(const std::string& entryName, bool kept, const TWarFile& file);

  // Edit > Undo. Status "NAME restored", "Nothing to undo", or "Undo can go back no further"
  // when older steps were dropped. True when the archive was written; the directory table is
  // read again then. When the bytes the step's change wrote are no longer what it wrote (another
  // program changed them), it writes nothing and keeps the step: "NAME was changed by another
  // program since; Undo would overwrite that change". Throws StreamError as any write does; the
  // step stays for another try.
  bool Undo(TVarConst& state, TFrontEnd& frontEnd);

  // The archive was closed (or another opened): the history ends.
  void Clear();

  std::size_t Steps() const { return steps_.size(); }
  std::uint64_t BytesKept() const { return bytesKept_; }

 private:
  struct TStep {
    std::string path;
    std::string entryName;
    std::uint64_t bytes = 0;
    std::int64_t sizeAfter = 0;  // of the archive right after the change
    std::uint64_t written = 0;   // checksum of the bytes the change wrote
  };
  void DropOldest();
  void RemoveFolder();

  std::string cacheFolder_;
  std::uint64_t limitBytes_;
  std::string folder_;  // made on first use
  std::deque<TStep> steps_;
  std::uint64_t bytesKept_ = 0;
  std::uint64_t nextNumber_ = 1;
  bool cut_ = false;
};

// Removes the history folders in `cacheFolder` left by sessions that ended without closing
// their archive (a crash): those whose process is gone.
void RemoveAbandonedHistories(const std::string& cacheFolder);

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache, with "tarvanix-data-ex" inside.
std::string UserCacheFolder();

}  // namespace tarvex
