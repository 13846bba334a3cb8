/*
 * Keeps the journals of committed changes as step files and plays them back newest first. A writer
 * gets a path from NextStepPath, commits, then calls Record; both build the path from nextNumber_,
 * which only Record advances, so the calls must alternate. Record stores a checksum of what the
 * change wrote, and Undo compares it through StepRefusal before putting old bytes back. Steps
 * sharing a command number are undone together. Once steps are dropped or a change is not kept,
 * cut_ changes what an empty history answers.
 */
#include "archive/undo_history.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "platform/platform.h"
#include "support/file_io.h"
#include "support/page_buffer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Part of the checksum's definition as well as the buffer's limit: another chunk size gives
// another sum for the same bytes.
constexpr std::size_t SumChunk = std::size_t{1} << 20;

// A checksum of the bytes a change wrote: the ranges its journal saved, then what it appended
// past the archive's old end up to `sizeAfter`. Each chunk's checksum is folded in with where the
// chunk lies, so the same bytes in another place do not match. Throws StreamError when the bytes
// cannot be read.
std::uint64_t WrittenBytesSum(const TWarFile& file, const TJournalContents& contents,
                              std::int64_t sizeAfter) {
  // The order of the stretches counts, because each chunk's sum is chained onto the one before.
  std::vector<TByteRange> stretches;
  std::int64_t largest = 0;
  for (const TJournalContents::TSaved& saved : contents.ranges) {
    stretches.push_back({saved.offset, saved.length});
    largest = std::max(largest, saved.length);
  }
  // An archive grown from 1000 to 1300 bytes adds one stretch of 300 at offset 1000; one that did
  // not grow adds none.
  if (sizeAfter > contents.archiveSize) {
    stretches.push_back({contents.archiveSize, sizeAfter - contents.archiveSize});
    largest = std::max(largest, sizeAfter - contents.archiveSize);
  }
  TPageBuffer chunk(static_cast<std::size_t>(std::min<std::int64_t>(largest, SumChunk)));
  std::uint64_t sum = 0;
  for (const TByteRange& stretch : stretches) {
    for (std::int64_t done = 0; done < stretch.length;) {
      const auto take =
          static_cast<std::size_t>(std::min<std::int64_t>(stretch.length - done, SumChunk));
      const std::int64_t at = stretch.offset + done;
      file.ReadExactlyAt(at, chunk.first(take));
      // Three 8-byte words, low byte first: the sum so far, the chunk's offset and the chunk's own
      // checksum.
      std::array<std::uint8_t, 24> link{};
      const std::uint64_t words[3] = {sum, static_cast<std::uint64_t>(at),
                                      JournalChecksum(chunk.data(), take)};
      for (std::size_t w = 0; w < 3; ++w) {
        for (std::size_t i = 0; i < 8; ++i) {
          link[w * 8 + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
        }
      }
      sum = JournalChecksum(link.data(), link.size());
      done += static_cast<std::int64_t>(take);
    }
  }
  return sum;
}

}  // namespace

std::string UserCacheFolder() {
  return platform::UserCacheBase() + "/tarvanix-data-ex";
}

TUndoHistory::TUndoHistory(std::string cacheFolder, std::uint64_t limitBytes)
    : cacheFolder_(std::move(cacheFolder)), limitBytes_(limitBytes) {}

TUndoHistory::~TUndoHistory() {
  Clear();
}

void RemoveAbandonedHistories(const std::string& cacheFolder) {
  std::error_code error;
  // The error_code forms do not throw, so a cache folder that cannot be listed just ends the loop.
  for (std::filesystem::directory_iterator it(platform::Utf8Path(cacheFolder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = platform::Utf8Of(it->path().filename());
    // "undo-PID-XXXXXX"
    if (name.rfind("undo-", 0) != 0) continue;
    // strtol stops at the second dash: "undo-412-ab12cd" gives 412.
    const long pid = std::strtol(name.c_str() + 5, nullptr, 10);
    if (platform::ProcessIsGone(pid)) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

std::string TUndoHistory::NextStepPath(std::uint64_t journalBytes) {
  if (journalBytes > limitBytes_) return {};
  if (folder_.empty()) {
    std::error_code error;
    std::filesystem::create_directories(platform::Utf8Path(cacheFolder_), error);
    platform::MakeOwnerOnly(platform::Utf8Path(cacheFolder_));
    // Runs before this session's own folder exists, and only when one has to be made, not for
    // every step.
    RemoveAbandonedHistories(cacheFolder_);
    folder_ = platform::MakeUniqueFolder(cacheFolder_ + "/undo-" +
                                         std::to_string(platform::ProcessId()) + "-");
    if (folder_.empty()) return {};
  }
  // The number is not advanced here, so asking again before Record gives the same path.
  return folder_ + "/step-" + std::to_string(nextNumber_);
}

void TUndoHistory::Record(const std::string& entryName, bool kept, const TWarFile& file,
                          std::size_t entries, const std::string& label) {
  const std::string path =
      folder_.empty() ? std::string() : folder_ + "/step-" + std::to_string(nextNumber_);
  // Advances even for a change that is not kept, so no later step reuses its file name.
  ++nextNumber_;
  std::int64_t sizeAfter = 0;
  std::uint64_t written = 0;
  if (kept) {
    try {
      const std::optional<TJournalContents> contents = ReadJournal(path);
      if (contents) sizeAfter = file.Size();
      // A change never shortens the archive; a journal that says so is not of this change.
      kept = contents && contents->archiveSize <= sizeAfter;
      // Must be read now, while the file still holds exactly what this change left.
      if (kept) written = WrittenBytesSum(file, *contents, sizeAfter);
    } catch (const StreamError&) {
      kept = false;
    }
  }
  if (!kept) {
    // With the newest change not undoable, older journals would restore bytes beneath it, so all
    // of them go. DropOldest sets cut_ only if there was a step to drop, hence the assignment
    // after the loop.
    if (!path.empty()) RemoveFileIfPresent(path);
    while (!steps_.empty()) DropOldest();
    cut_ = true;
    return;
  }
  const std::optional<std::uint64_t> size = RegularFileSize(path);
  TStep step;
  step.path = path;
  step.entryName = entryName;
  step.bytes = size.value_or(0);
  step.sizeAfter = sizeAfter;
  step.written = written;
  step.entries = entries;
  // Inside a command the steps share its number and label, and `label` is ignored; outside, each
  // step takes a fresh number.
  if (openCommand_ != 0) {
    step.command = openCommand_;
    step.label = openLabel_;
    step.counted = true;
  } else {
    step.command = nextCommand_++;
    step.named = !label.empty();
    step.label = step.named ? label : "Update " + entryName;
  }
  steps_.push_back(std::move(step));
  // With a limit of 100, 80 kept and a new step of 30, the total of 110 drops steps from the front
  // until it fits. A step larger than the limit by itself is dropped too, leaving the history
  // empty.
  bytesKept_ += steps_.back().bytes;
  while (bytesKept_ > limitBytes_ && !steps_.empty()) DropOldest();
}

void TUndoHistory::BeginCommand(std::string label) {
  // Numbers start at 1, which leaves 0 free to mean no command. Commands do not nest: a second
  // call replaces the first.
  openCommand_ = nextCommand_++;
  openLabel_ = std::move(label);
}

void TUndoHistory::EndCommand() {
  openCommand_ = 0;
  openLabel_.clear();
}

std::size_t TUndoHistory::NewestCommandBegin() const {
  // Command numbers 3, 4, 4 give index 1. With no steps the result is 0 and back() is not reached.
  std::size_t begin = steps_.size();
  while (begin > 0 && steps_[begin - 1].command == steps_.back().command) --begin;
  return begin;
}

std::string TUndoHistory::NextUndoLabel() const {
  if (steps_.empty()) return {};
  const TStep& newest = steps_.back();
  if (!newest.counted) return newest.label;
  std::size_t entries = 0;
  // Steps of 100 and 200 entries in one command read "(300 entries)".
  for (std::size_t i = NewestCommandBegin(); i < steps_.size(); ++i) entries += steps_[i].entries;
  return newest.label + " (" + std::to_string(entries) + (entries == 1 ? " entry)" : " entries)");
}

std::string TUndoHistory::StepRefusal(const TStep& step, const TWarFile& file, bool& cut) const {
  cut = false;
  const std::optional<TJournalContents> contents = ReadJournal(step.path);
  // A journal that is unreadable, belongs to another file or claims a larger old size than the
  // step left cannot be used later either, so this sets `cut`, while changed bytes below do not.
  if (!contents || !(contents->identity == file.Identity()) ||
      contents->archiveSize > step.sizeAfter) {
    cut = true;
    return "Undo can go back no further";
  }
  // Appended bytes stay in the file after an undo, so a file longer than the step left it is
  // fine; a shorter one lost bytes the change wrote.
  if (file.Size() < step.sizeAfter ||
      WrittenBytesSum(file, *contents, step.sizeAfter) != step.written) {
    return step.entryName +
           " was changed by another program since; Undo would overwrite that change";
  }
  return {};
}

std::string TUndoHistory::UndoRefusal(const TVarConst& state, bool readBack) const {
  if (steps_.empty() || !state.WarStream) {
    return cut_ ? "Undo can go back no further" : "Nothing to undo";
  }
  if (!readBack) return {};
  try {
    // The flag is discarded: this const query leaves the history as it is, and only Undo drops
    // steps.
    bool cut = false;
    // The older steps of the command may have written what a newer one wrote over: only the
    // newest is known to hold its own bytes before anything is put back.
    return StepRefusal(steps_.back(), *state.WarStream, cut);
  } catch (const StreamError& failure) {
    return failure.what();
  }
}

// Needs at least one step; each caller tests for that first.
void TUndoHistory::DropOldest() {
  RemoveFileIfPresent(steps_.front().path);
  bytesKept_ -= steps_.front().bytes;
  steps_.pop_front();
  cut_ = true;
}

bool TUndoHistory::Undo(TVarConst& state, TFrontEnd& frontEnd) {
  if (steps_.empty() || !state.WarStream) {
    frontEnd.SetStatusText(cut_ ? "Undo can go back no further" : "Nothing to undo");
    return false;
  }
  TWarFile& file = *state.WarStream;
  const std::uint64_t command = steps_.back().command;
  // Taken before the loop, since the label is built from steps that the loop removes.
  const std::string label = NextUndoLabel();
  std::size_t undone = 0;
  std::string restored;
  bool named = false;
  std::string stoppedBy;
  // The command's steps go back newest first; each is checked just before it is put back, when
  // the bytes it wrote are again what it left.
  while (!steps_.empty() && steps_.back().command == command) {
    // A copy, because its fields are still used after pop_back or DropOldest has destroyed the
    // original.
    const TStep step = steps_.back();
    bool cut = false;
    const std::string refusal = StepRefusal(step, file, cut);
    if (!refusal.empty()) {
      // A step that cannot be trusted any more ends the history here.
      if (cut) {
        while (!steps_.empty()) DropOldest();
      }
      // With nothing put back yet the archive is unchanged and Undo can return at once. Otherwise
      // it breaks out, so that the directory is still read again below.
      if (undone == 0) {
        frontEnd.SetStatusText(refusal);
        return false;
      }
      stoppedBy = refusal;
      break;
    }
    const std::optional<TJournalContents> contents = ReadJournal(step.path);
    if (!contents) {
      while (!steps_.empty()) DropOldest();
      if (undone == 0) {
        frontEnd.SetStatusText("Undo can go back no further");
        return false;
      }
      stoppedBy = "Undo can go back no further";
      break;
    }
    std::vector<TByteRange> ranges;
    for (const TJournalContents::TSaved& saved : contents->ranges) {
      ranges.push_back({saved.offset, saved.length});
    }
    {
      // The transaction is told the very ranges that PutBackOldBytes is about to write over.
      TArchiveTransaction transaction(file, ranges);
      PutBackOldBytes(step.path, *contents, file, false);
      transaction.Commit();
    }
    // Only after Commit: if anything above throws, the step and its journal are still there.
    RemoveFileIfPresent(step.path);
    bytesKept_ -= step.bytes;
    steps_.pop_back();
    ++undone;
    restored = step.entryName;
    named = step.named;
  }
  lastUndone_ = undone;
  // The bytes put back may include directory records, so the table in memory is stale until read
  // again.
  state.EntryCount = ReadWarDirectory(state);
  frontEnd.EntryListReset();
  if (!stoppedBy.empty()) {
    frontEnd.SetStatusText(label + " partly undone: " + stoppedBy);
  } else {
    // A single step without a label of its own is told by its entry, even when it came from a
    // command; the rest use the label taken earlier.
    frontEnd.SetStatusText(undone == 1 && !named ? restored + " restored" : label + " undone");
  }
  return true;
}

void TUndoHistory::Clear() {
  // Otherwise changes to the next archive would still join the command that was open.
  EndCommand();
  while (!steps_.empty()) {
    RemoveFileIfPresent(steps_.front().path);
    steps_.pop_front();
  }
  bytesKept_ = 0;
  // A fresh history answers "Nothing to undo" rather than that it can go back no further.
  cut_ = false;
  RemoveFolder();
}

void TUndoHistory::RemoveFolder() {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  // Left empty so that the next NextStepPath makes a new folder.
  folder_.clear();
}

}  // namespace tarvex
