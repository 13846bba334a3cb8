/*
 * Looks for flaws in an open archive using its in-memory records and the file's size.
 * CheckArchiveLayout first compares the file with the directory, then tests each record alone,
 * gathering the byte ranges of usable entries on the way. Sorted by start, these ranges serve
 * twice: to find pairs that share bytes, and in a final sweep to find bytes that nothing covers.
 * The sweep is skipped when some records were not read.
 */
#include "archive/archive_check.h"

#include <algorithm>

#include "archive/open_archive.h"

namespace tarvex {

namespace {

std::string Decimal(std::int64_t value) {
  return std::to_string(value);
}

std::string EntryWord(const TVarConst& state, std::int32_t index) {
  return "entry " + Decimal(index) + " (" +
         state.WarEntries[static_cast<std::size_t>(index)].NameText() + ")";
}

// Bytes first to last - 1.
std::string Run(std::int64_t first, std::int64_t end) {
  // The end is exclusive but the text is inclusive: Run(48, 58) gives "bytes 48 to 57 (10)".
  return "bytes " + Decimal(first) + " to " + Decimal(end - 1) + " (" + Decimal(end - first) + ")";
}

}  // namespace

const char* ProblemKindWord(TProblemKind kind) {
  switch (kind) {
    case TProblemKind::CutShort:
      return "cut-short";
    case TProblemKind::NoArchive:
      return "no-archive";
    case TProblemKind::Negative:
      return "negative";
    case TProblemKind::PastEnd:
      return "past-end";
    case TProblemKind::OverDirectory:
      return "over-directory";
    case TProblemKind::Overlapping:
      return "overlapping";
    case TProblemKind::Twins:
      return "twins";
    case TProblemKind::Unused:
      return "unused";
    case TProblemKind::TableFull:
      return "table-full";
    case TProblemKind::PictureHeader:
      return "picture-header";
  }
  // Reached only by a value outside the enumeration; with no default case above, a compiler can
  // warn when a new kind has no word.
  return "unknown";
}

bool IsNote(TProblemKind kind) {
  return kind == TProblemKind::Twins || kind == TProblemKind::Unused ||
         kind == TProblemKind::TableFull;
}

std::int64_t DirectoryTableEnd(const TVarConst& state, std::int64_t fileSize) {
  return std::min(fileSize, DirectoryEnd(state));
}

bool IsNoArchive(const TVarConst& state, std::int64_t fileSize) {
  return state.EntryCount == 0 && fileSize != static_cast<std::int64_t>(WarRecordSize);
}

bool EntryReadable(const TWarDirEntry& record, std::int64_t fileSize) {
  // The sum is taken in 64 bits, since two large 32-bit fields could overflow. An empty entry
  // placed exactly at the end of the file passes.
  return record.Offset >= 0 && record.Size >= 0 &&
         static_cast<std::int64_t>(record.Offset) + record.Size <= fileSize;
}

std::vector<TArchiveProblem> CheckArchiveLayout(const TVarConst& state) {
  std::vector<TArchiveProblem> problems;
  // The archive must be open: WarStream is used without a test.
  const std::int64_t fileSize = state.WarStream->Size();
  const std::int64_t recordSize = static_cast<std::int64_t>(WarRecordSize);
  const std::int64_t tableEnd = DirectoryTableEnd(state, fileSize);
  const std::int64_t directoryEnd = DirectoryEnd(state);
  const std::int64_t lastRecord = directoryEnd - recordSize;
  // If directoryEnd is 144, the last record starts at 96, and a file of 100 bytes gives "record 2
  // is cut short: 4 of 48 bytes". A file that stops at 96 or before is not reported here.
  if (fileSize > lastRecord && fileSize < directoryEnd) {
    problems.push_back({TProblemKind::CutShort,
                        {},
                        "record " + Decimal(lastRecord / recordSize) +
                            " is cut short: " + Decimal(fileSize - lastRecord) + " of 48 bytes"});
  }
  if (IsNoArchive(state, fileSize)) {
    problems.push_back(
        {TProblemKind::NoArchive, {}, "no entry: this is not an archive of the game"});
  }

  struct TSpan {
    std::int64_t first, end;
    std::int32_t index;
  };
  std::vector<TSpan> spans;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(i)];
    // Size and Offset are tested separately, so a record with both negative yields two problems.
    if (record.Size < 0) {
      problems.push_back({TProblemKind::Negative,
                          {i},
                          EntryWord(state, i) + ": Size " + Decimal(record.Size) + " is negative"});
    }
    if (record.Offset < 0) {
      problems.push_back(
          {TProblemKind::Negative,
           {i},
           EntryWord(state, i) + ": Offset " + Decimal(record.Offset) + " is negative"});
    }
    // A negative field gives no usable range, so such an entry takes no part in the checks that
    // follow.
    if (record.Size < 0 || record.Offset < 0) continue;
    const std::int64_t first = record.Offset;
    const std::int64_t end = first + record.Size;
    if (end > fileSize) {
      problems.push_back({TProblemKind::PastEnd,
                          {i},
                          EntryWord(state, i) + ": " + Run(first, end) +
                              " run past the end of the file (" + Decimal(fileSize) + " bytes)"});
    }
    // The whole table, the record that ends it too where the file stops short of it: an entry
    // there could not be written without adding records.
    if (record.Size > 0 && first < directoryEnd) {
      problems.push_back({TProblemKind::OverDirectory,
                          {i},
                          EntryWord(state, i) + ": " + Run(first, end) +
                              " overlap the directory table (bytes 0 to " +
                              Decimal(directoryEnd - 1) + ")"});
    }
    // Empty entries cover nothing and cannot overlap. Ranges past the end of the file are kept, so
    // overlaps out there are still found.
    if (record.Size > 0) spans.push_back({first, end, i});
  }

  // The overlap search and the sweep for unused bytes both rely on this order by start; the index
  // breaks ties to keep the result the same from run to run.
  std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) {
    return a.first != b.first ? a.first < b.first : a.index < b.index;
  });
  std::vector<TArchiveProblem> shared;
  for (std::size_t a = 0; a < spans.size(); ++a) {
    // Starts only grow from here, so the first range that begins at or after this one's end rules
    // out all later ones. Problems are told per pair: three identical ranges give three twins.
    for (std::size_t b = a + 1; b < spans.size() && spans[b].first < spans[a].end; ++b) {
      // Ranges are ordered by place in the file, not by index, so the pair is put lowest first
      // here, as TArchiveProblem::entries requires.
      const auto low = std::min(spans[a].index, spans[b].index);
      const auto high = std::max(spans[a].index, spans[b].index);
      const bool twins = spans[a].first == spans[b].first && spans[a].end == spans[b].end;
      std::string text = EntryWord(state, low) + " and " + EntryWord(state, high);
      if (twins) {
        text += " are twins: the same " + Run(spans[a].first, spans[a].end);
      } else {
        // The later start is always that of b: 100 to 200 and 150 to 300, ends exclusive, share
        // bytes 150 to 199.
        text += " share " + Run(spans[b].first, std::min(spans[a].end, spans[b].end));
      }
      shared.push_back(
          {twins ? TProblemKind::Twins : TProblemKind::Overlapping, {low, high}, text});
    }
  }
  // Puts the pairs back into directory order. Each pair occurs once, so no two compare equal.
  std::sort(shared.begin(), shared.end(), [](const TArchiveProblem& a, const TArchiveProblem& b) {
    return a.entries < b.entries;
  });
  problems.insert(problems.end(), shared.begin(), shared.end());

  // What no record and no entry covers, up to the end of the file. Records the table had no room
  // for may describe any byte after them: none is called unused then.
  if (state.UnreadRecords > 0) {
    problems.push_back({TProblemKind::TableFull,
                        {},
                        "the directory goes on past the " + Decimal(MaxWarEntries - 1) +
                            " entries the table holds: " + UnreadRecordsText(state) +
                            ", nor checked"});
    return problems;
  }
  // Everything before covered is accounted for. With the table ending at 144, ranges 144 to 154
  // and 160 to 170 (ends exclusive) and a file of 180 bytes, the gaps are bytes 154 to 159 here
  // and 170 to 179 after the loop.
  std::int64_t covered = tableEnd;
  for (const TSpan& span : spans) {
    if (span.first > covered && covered < fileSize) {
      // A range may start past the end of the file, but the gap stops where the file does.
      const std::int64_t end = std::min(span.first, fileSize);
      problems.push_back(
          {TProblemKind::Unused, {}, Run(covered, end) + " are used by no entry", end - covered});
    }
    // A range nested in an earlier one ends sooner; moving back to its end would report used bytes
    // as unused.
    covered = std::max(covered, span.end);
  }
  if (covered < fileSize)
    problems.push_back({TProblemKind::Unused,
                        {},
                        Run(covered, fileSize) + " are used by no entry",
                        fileSize - covered});
  return problems;
}

}  // namespace tarvex
