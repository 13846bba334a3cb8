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

constexpr std::size_t SumChunk = std::size_t{1} << 20;

// A checksum of the bytes a change wrote: the ranges its journal saved, then what it appended
// past the archive's old end up to `sizeAfter`. Each chunk's checksum is folded in with where the
// chunk lies, so the same bytes in another place do not match. Throws StreamError when the bytes
// cannot be read.
std::uint64_t WrittenBytesSum(const TWarFile& file, const TJournalContents& contents,
                              std::int64_t sizeAfter) {
  std::vector<TByteRange> stretches;
  std::int64_t largest = 0;
  for (const TJournalContents::TSaved& saved : contents.ranges) {
    stretches.push_back({saved.offset, saved.length});
    largest = std::max(largest, saved.length);
  }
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

void TUndoHistory::Record(const std::string& entryName, bool kept, const TWarFile& file) {
  const std::string path =
      folder_.empty() ? std::string() : folder_ + "/step-" + std::to_string(nextNumber_);
  ++nextNumber_;
  std::int64_t sizeAfter = 0;
  std::uint64_t written = 0;
  if (kept) {
    try {
      const std::optional<TJournalContents> contents = ReadJournal(path);
      if (contents) sizeAfter = file.Size();
      // A change never shortens the archive; a journal that says so is not of this change.
      kept = contents && contents->archiveSize <= sizeAfter;
      if (kept) written = WrittenBytesSum(file, *contents, sizeAfter);
    } catch (const StreamError&) {
      kept = false;
    }
  }
  if (!kept) {
    if (!path.empty()) RemoveFileIfPresent(path);
    while (!steps_.empty()) DropOldest();
    cut_ = true;
    return;
  }
  const std::optional<std::uint64_t> size = RegularFileSize(path);
  steps_.push_back({path, entryName, size.value_or(0), sizeAfter, written});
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
      contents->archiveSize > step.sizeAfter) {
    // A step that cannot be trusted any more ends the history here.
    while (!steps_.empty()) DropOldest();
    frontEnd.SetStatusText("Undo can go back no further");
    return false;
  }
  // Appended bytes stay in the file after an undo, so a file longer than the step left it is
  // fine; a shorter one lost bytes the change wrote.
  if (file.Size() < step.sizeAfter ||
      WrittenBytesSum(file, *contents, step.sizeAfter) != step.written) {
    frontEnd.SetStatusText(
        step.entryName + " was changed by another program since; Undo would overwrite that change");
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
