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
  // `entries` is how many entries the change wrote. `label`, when given, names a change of the
  // directory's shape ("Delete NAME"): outside a command the step is labelled so, and Undo says
  // "LABEL undone" for it.
  void Record(const std::string& entryName, bool kept, const TWarFile& file,
              std::size_t entries = 1, const std::string& label = {});

  // The changes recorded from BeginCommand to EndCommand are one command's (`label`, e.g. "Load
  // QVK Update Pack"): Undo puts them all back at once. A change recorded outside a command is
  // one of its own, labelled "Update NAME".
  void BeginCommand(std::string label);
  void EndCommand();

  // What Undo would put back: "Update UNITS.STR", "Load QVK Update Pack (300 entries)"; empty
  // when there is nothing to undo.
  std::string NextUndoLabel() const;
  // Why Undo would write nothing, as it would say it ("Nothing to undo", "Undo can go back no
  // further", "NAME was changed by another program since; ..."); empty when it can undo. Reads
  // back the bytes the newest command wrote when `readBack`; never throws.
  std::string UndoRefusal(const TVarConst& state, bool readBack = true) const;

  // Edit > Undo. Status "NAME restored", "Nothing to undo", or "Undo can go back no further"
  // when older steps were dropped. True when the archive was written; the directory table is
  // read again then. When the bytes the step's change wrote are no longer what it wrote (another
  // program changed them), it writes nothing and keeps the step: "NAME was changed by another
  // program since; Undo would overwrite that change". Throws StreamError as any write does; the
  // step stays for another try.
  bool Undo(TVarConst& state, TFrontEnd& frontEnd);
  // How many recorded changes the last Undo that wrote put back (all of one command's).
  std::size_t LastUndoneSteps() const { return lastUndone_; }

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
    std::uint64_t command = 0;   // steps of one command share it
    std::string label;           // the command's
    bool counted = false;        // the label is followed by the command's count of entries
    bool named = false;          // the label was given with the change
    std::size_t entries = 0;
  };
  // The steps of the newest command, oldest first, as indices into steps_.
  std::size_t NewestCommandBegin() const;
  // Empty when the step may be put back now, else why not. `cut` is set when the history can no
  // longer be trusted from this step on.
  std::string StepRefusal(const TStep& step, const TWarFile& file, bool& cut) const;
  void DropOldest();
  void RemoveFolder();

  std::string cacheFolder_;
  std::uint64_t limitBytes_;
  std::string folder_;  // made on first use
  std::deque<TStep> steps_;
  std::uint64_t bytesKept_ = 0;
  std::uint64_t nextNumber_ = 1;
  bool cut_ = false;
  std::uint64_t nextCommand_ = 1;
  std::uint64_t openCommand_ = 0;  // 0: none
  std::string openLabel_;
  std::size_t lastUndone_ = 0;
};

// One command's changes, recorded as one step of the history while it lives (none without a
// history).
class TUndoCommand {
 public:
  TUndoCommand(TUndoHistory* history, std::string label) : history_(history) {
    if (history_) history_->BeginCommand(std::move(label));
  }
  TUndoCommand(const TUndoCommand&) = delete;
  TUndoCommand& operator=(const TUndoCommand&) = delete;
  ~TUndoCommand() {
    if (history_) history_->EndCommand();
  }

 private:
  TUndoHistory* history_;
};

// Removes the history folders in `cacheFolder` left by sessions that ended without closing
// their archive (a crash): those whose process is gone.
void RemoveAbandonedHistories(const std::string& cacheFolder);

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache, with "tarvanix-data-ex" inside.
std::string UserCacheFolder();

}  // namespace tarvex
