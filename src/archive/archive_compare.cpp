/*
 * Compares two open archives entry by entry. CompareArchives groups the older archive's entries by
 * name, walks the newer archive and looks for the older entry of the same name and occurrence;
 * SameEntryBytes then decides whether such a pair is Same or Changed. Older entries left without a
 * partner come last, as Removed. The bytes are read through each archive's WarStream, so both must
 * stay open during the call.
 */
#include "archive/archive_compare.h"

#include <algorithm>
#include <map>

#include "archive/archive_check.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

using TName = std::array<std::uint8_t, WarNameSize>;

constexpr std::size_t ChunkBytes = std::size_t{1} << 16;

const TWarDirEntry& RecordOf(const TVarConst& state, std::int32_t index) {
  return state.WarEntries[static_cast<std::size_t>(index)];
}

// The record of an entry that can be read, or StreamError naming it.
const TWarDirEntry& ReadableRecord(const TVarConst& state, std::int32_t index) {
  const TWarDirEntry& record = RecordOf(state, index);
  // Judged against the file's size before a byte is read, so a bad record is reported by entry and
  // name and not as a failed read.
  if (!EntryReadable(record, state.WarStream->Size())) {
    throw StreamError("Stream read error", "entry " + std::to_string(index) + " of " +
                                               state.WarStream->Path() + " (" + record.NameText() +
                                               ") lies outside the file");
  }
  return record;
}

}  // namespace

const char* DifferenceWord(TEntryDifference difference) {
  switch (difference) {
    case TEntryDifference::Same:
      return "same";
    case TEntryDifference::Changed:
      return "changed";
    case TEntryDifference::Added:
      return "added";
    case TEntryDifference::Removed:
      return "removed";
  }
  return "same";
}

bool TArchiveComparison::Differ() const {
  return std::any_of(entries.begin(), entries.end(), [](const TEntryComparison& entry) {
    return entry.difference != TEntryDifference::Same;
  });
}

std::vector<std::int32_t> TArchiveComparison::ChangedOrAdded() const {
  std::vector<std::int32_t> indexes;
  for (const TEntryComparison& entry : entries) {
    // Both kinds taken here carry a newerIndex; a Removed entry has -1 there and is passed over.
    if (entry.difference == TEntryDifference::Changed ||
        entry.difference == TEntryDifference::Added) {
      indexes.push_back(entry.newerIndex);
    }
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

bool SameEntryBytes(const TVarConst& one, std::int32_t oneIndex, const TVarConst& other,
                    std::int32_t otherIndex) {
  // Both records are checked before the sizes are compared, so an unreadable entry throws even
  // when the sizes alone would tell the two apart.
  const TWarDirEntry& first = ReadableRecord(one, oneIndex);
  const TWarDirEntry& second = ReadableRecord(other, otherIndex);
  if (first.Size != second.Size) return false;
  // The buffers are no longer than the entry. With a Size of zero they are empty and the loop does
  // not run, so two empty entries are the same. An entry of 100,000 bytes is read as 65,536 and
  // then 34,464.
  std::vector<std::uint8_t> firstChunk(
      std::min<std::size_t>(ChunkBytes, first.Size > 0 ? static_cast<std::size_t>(first.Size) : 0));
  std::vector<std::uint8_t> secondChunk(firstChunk.size());
  const std::int64_t size = first.Size;
  for (std::int64_t done = 0; done < size;) {
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(size - done, static_cast<std::int64_t>(firstChunk.size())));
    const std::span<std::uint8_t> a(firstChunk.data(), count);
    const std::span<std::uint8_t> b(secondChunk.data(), count);
    one.WarStream->ReadExactlyAt(first.Offset + done, a);
    other.WarStream->ReadExactlyAt(second.Offset + done, b);
    if (!std::equal(a.begin(), a.end(), b.begin())) return false;
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

TArchiveComparison CompareArchives(const TVarConst& older, const TVarConst& newer) {
  // The older archive's entries of each name, in their order.
  std::map<TName, std::vector<std::int32_t>> olderOf;
  for (std::int32_t i = 0; i < older.EntryCount; ++i) olderOf[RecordOf(older, i).Name].push_back(i);
  std::map<TName, std::size_t> seen;  // how many of each name the newer archive has had so far
  std::vector<bool> matched(static_cast<std::size_t>(std::max(older.EntryCount, 0)), false);

  TArchiveComparison result;
  for (std::int32_t i = 0; i < newer.EntryCount; ++i) {
    const TName& name = RecordOf(newer, i).Name;
    // k is how many entries of this name the newer archive had before this one. If it has the name
    // twice and the older archive once, the first gets k = 0 and a partner; the second gets k = 1,
    // which is not below 1, and stays Added.
    const std::size_t k = seen[name]++;
    const auto found = olderOf.find(name);
    TEntryComparison entry{TEntryDifference::Added, -1, i};
    if (found != olderOf.end() && k < found->second.size()) {
      entry.olderIndex = found->second[k];
      matched[static_cast<std::size_t>(entry.olderIndex)] = true;
      entry.difference = SameEntryBytes(older, entry.olderIndex, newer, i)
                             ? TEntryDifference::Same
                             : TEntryDifference::Changed;
    }
    result.entries.push_back(entry);
  }
  for (std::int32_t i = 0; i < older.EntryCount; ++i) {
    if (!matched[static_cast<std::size_t>(i)]) {
      result.entries.push_back({TEntryDifference::Removed, i, -1});
    }
  }
  return result;
}

}  // namespace tarvex
