/*
 * Searches archive entries for a byte pattern in bounded pieces and reports the first match of
 * each line that holds it. Step and All drive SearchPiece, which reads one piece of the current
 * entry, matches it together with bytes carried over from the piece before, and moves the line
 * count along. HitAt reads the line's text from the archive again, since its start may lie in a
 * piece already dropped. NextEntry resets the state that belongs to a single entry.
 */
#include "archive/entry_search.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace tarvex {

namespace {

constexpr std::size_t PieceBytes = 64 * 1024;
// Of a long line the bytes shown before the match.
constexpr std::int64_t BytesBeforeMatch = 120;

// Bytes are replaced one for one, so a position in folded text is the same position in the
// original.
void Fold(std::string& bytes) {
  for (char& c : bytes) c = static_cast<char>(FoldedByte(static_cast<std::uint8_t>(c)));
}

}  // namespace

std::uint8_t FoldedByte(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte + 32);
  // 0xC4 becomes 0xE4; 0xD7 is the multiplication sign and has no lower case, and 0xDF, the sharp
  // s, lies just past the range.
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<std::uint8_t>(byte + 32);
  return byte;
}

std::string PatternProblem(std::string_view pattern) {
  if (pattern.empty()) return "The pattern is empty";
  if (pattern.find_first_of("\r\n") != std::string_view::npos) {
    return "The pattern cannot hold a line break";
  }
  return {};
}

bool IsSearchedEntry(const TWarDirEntry& record, bool allEntries) {
  return allEntries || EntryKindOf(record.NameText()) == TEntryKind::ekText;
}

std::vector<std::int32_t> SearchedEntries(const std::vector<TWarDirEntry>& entries,
                                          std::int32_t count, bool allEntries) {
  std::vector<std::int32_t> searched;
  // A negative count searches nothing, and one beyond the vector stops at its end.
  const auto last =
      std::min<std::size_t>(entries.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < last; ++i) {
    if (IsSearchedEntry(entries[i], allEntries)) searched.push_back(static_cast<std::int32_t>(i));
  }
  return searched;
}

TEntrySearch::TEntrySearch(const TWarFile& file,
                           std::vector<std::pair<std::int32_t, TWarDirEntry>> entries,
                           TSearchOptions options)
    : file_(file), entries_(std::move(entries)), options_(std::move(options)) {
  if (const std::string problem = PatternProblem(options_.pattern); !problem.empty()) {
    throw std::invalid_argument(problem);
  }
  needle_ = options_.pattern;
  if (!options_.caseSensitive) Fold(needle_);
  // Negative sizes count as 0 here and in SearchPiece, so bytesDone_ reaches bytesTotal_ at the
  // end.
  for (const auto& [index, record] : entries_) bytesTotal_ += std::max(record.Size, 0);
}

std::vector<TSearchHit> TEntrySearch::Step(std::size_t budget) {
  std::vector<TSearchHit> hits;
  std::int64_t spent = 0;
  // The budget is tested after each piece, so a step can overrun it by up to a piece; empty
  // entries cost nothing.
  do {
    const std::int64_t before = bytesDone_;
    SearchPiece(hits);
    spent += bytesDone_ - before;
  } while (!Done() && spent < static_cast<std::int64_t>(budget));
  return hits;
}

std::vector<TSearchHit> TEntrySearch::All() {
  std::vector<TSearchHit> hits;
  while (!Done()) SearchPiece(hits);
  return hits;
}

void TEntrySearch::NextEntry() {
  ++next_;
  read_ = 0;
  carry_.clear();
  line_ = 1;
  lineStart_ = 0;
  lastHitLine_ = 0;
}

void TEntrySearch::SearchPiece(std::vector<TSearchHit>& hits) {
  if (Done()) return;
  const TWarDirEntry& record = entries_[next_].second;
  const std::int64_t size = std::max(record.Size, 0);
  const std::int64_t count = std::min<std::int64_t>(size - read_, PieceBytes);
  if (count <= 0) {
    NextEntry();
    return;
  }
  // The piece follows the bytes carried over from the one before; `base` is the entry's
  // position of buffer[0].
  std::string buffer = carry_;
  const std::size_t fresh = buffer.size();
  buffer.resize(fresh + static_cast<std::size_t>(count));
  file_.ReadExactlyAt(std::int64_t{record.Offset} + read_,
                      std::span(reinterpret_cast<std::uint8_t*>(buffer.data()) + fresh,
                                static_cast<std::size_t>(count)));
  const std::int64_t base = read_ - static_cast<std::int64_t>(fresh);

  std::vector<std::int64_t> breaks;  // entry positions of the CR of each CR LF that ends here
  // The CR may be the last carried byte, but the LF must be new, so each break is counted once.
  for (std::size_t j = std::max<std::size_t>(fresh, 1); j < buffer.size(); ++j) {
    if (buffer[j] == '\n' && buffer[j - 1] == '\r') {
      breaks.push_back(base + static_cast<std::int64_t>(j) - 1);
    }
  }
  std::string folded;
  if (!options_.caseSensitive) {
    folded = buffer;
    Fold(folded);
  }
  const std::string_view hay = options_.caseSensitive ? std::string_view(buffer) : folded;

  // Matches that end among the new bytes; the pattern holds no CR or LF, so none spans a break.
  std::size_t from = fresh >= needle_.size() ? fresh - needle_.size() + 1 : 0;
  // A one-byte pattern has one carried byte, so from is 1 and that byte is not matched twice; a
  // five-byte pattern carries four, too few for a whole match, so from is 0.
  std::size_t nextBreak = 0;
  for (std::size_t at = hay.find(needle_, from); at != std::string_view::npos;
       at = hay.find(needle_, at + 1)) {
    const std::int64_t offset = base + static_cast<std::int64_t>(at);
    while (nextBreak < breaks.size() && breaks[nextBreak] < offset) {
      ++line_;
      lineStart_ = breaks[nextBreak++] + 2;
    }
    if (line_ == lastHitLine_) continue;
    lastHitLine_ = line_;
    hits.push_back(HitAt(offset));
  }
  // Breaks after the last match still count for the next piece.
  for (; nextBreak < breaks.size(); ++nextBreak) {
    ++line_;
    lineStart_ = breaks[nextBreak] + 2;
  }

  read_ += count;
  bytesDone_ += count;
  // The last needle_.size() - 1 bytes can begin a match that ends in the next piece; at least one
  // is kept, as it may be the CR of a split break.
  const std::size_t keep = std::max<std::size_t>(needle_.size() - 1, 1);
  carry_ = buffer.substr(buffer.size() - std::min(keep, buffer.size()));
  if (read_ >= size) NextEntry();
}

TSearchHit TEntrySearch::HitAt(std::int64_t offset) const {
  const auto& [index, record] = entries_[next_];
  const std::int64_t size = std::max(record.Size, 0);
  TSearchHit hit;
  hit.entry = index;
  hit.line = line_;
  hit.column = offset - lineStart_;
  hit.offset = offset;
  const std::int64_t start = std::max(lineStart_, offset - BytesBeforeMatch);
  // One byte more than HitLineBytes is read to notice longer text: for a line starting at 1000 and
  // a match at 1500, start is 1380 and end at most 1781.
  const std::int64_t end = std::min(size, start + static_cast<std::int64_t>(HitLineBytes) + 1);
  std::string text(static_cast<std::size_t>(end - start), '\0');
  file_.ReadExactlyAt(std::int64_t{record.Offset} + start,
                      std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  hit.cutBefore = start > lineStart_;
  const std::size_t lineEnd = text.find("\r\n", static_cast<std::size_t>(offset - start));
  if (lineEnd != std::string::npos) {
    text.resize(lineEnd);
  } else if (end < size || text.size() > HitLineBytes) {
    hit.cutAfter = true;
  }
  if (text.size() > HitLineBytes) {
    text.resize(HitLineBytes);
    hit.cutAfter = true;
  }
  hit.text = std::move(text);
  return hit;
}

}  // namespace tarvex
