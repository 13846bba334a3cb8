#include "archive/undo_history.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "platform/platform.h"
#include "support/file_io.h"

namespace tarvex {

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
  for (std::filesystem::directory_iterator it(platform::Utf8Path(cacheFolder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = platform::Utf8Of(it->path().filename());
    // "undo-PID-XXXXXX"
    if (name.rfind("undo-", 0) != 0) continue;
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
    RemoveAbandonedHistories(cacheFolder_);
    folder_ = platform::MakeUniqueFolder(cacheFolder_ + "/undo-" +
                                         std::to_string(platform::ProcessId()) + "-");
    if (folder_.empty()) return {};
  }
  return folder_ + "/step-" + std::to_string(nextNumber_);
}

void TUndoHistory::Record(const std::string& entryName, bool kept) {
  const std::string path =
      folder_.empty() ? std::string() : folder_ + "/step-" + std::to_string(nextNumber_);
  ++nextNumber_;
  if (!kept) {
    if (!path.empty()) RemoveFileIfPresent(path);
    while (!steps_.empty()) DropOldest();
    cut_ = true;
    return;
  }
  const std::optional<std::uint64_t> size = RegularFileSize(path);
  steps_.push_back({path, entryName, size.value_or(0)});
  bytesKept_ += steps_.back().bytes;
  while (bytesKept_ > limitBytes_ && !steps_.empty()) DropOldest();
}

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
  const TStep step = steps_.back();
  const std::optional<TJournalContents> contents = ReadJournal(step.path);
  if (!contents || !(contents->identity == file.Identity()) ||
      contents->archiveSize > file.Size()) {
    // A step that cannot be trusted any more ends the history here.
    while (!steps_.empty()) DropOldest();
    frontEnd.SetStatusText("Undo can go back no further");
    return false;
  }
  std::vector<TByteRange> ranges;
  for (const TJournalContents::TSaved& saved : contents->ranges) {
    ranges.push_back({saved.offset, saved.length});
  }
  {
    TArchiveTransaction transaction(file, ranges);
    PutBackOldBytes(step.path, *contents, file, false);
    transaction.Commit();
  }
  RemoveFileIfPresent(step.path);
  bytesKept_ -= step.bytes;
  steps_.pop_back();
  state.EntryCount = ReadWarDirectory(state);
  frontEnd.EntryListReset();
  frontEnd.SetStatusText(step.entryName + " restored");
  return true;
}

void TUndoHistory::Clear() {
  while (!steps_.empty()) {
    RemoveFileIfPresent(steps_.front().path);
    steps_.pop_front();
  }
  bytesKept_ = 0;
  cut_ = false;
  RemoveFolder();
}

void TUndoHistory::RemoveFolder() {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  folder_.clear();
}

}  // namespace tarvex
