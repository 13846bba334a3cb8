#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/war_dir_entry.h"
#include "archive/war_file.h"

namespace tarvex {

// What a search inside entries looks for, and where.
struct TSearchOptions {
  std::string pattern;  // the bytes looked for, as they stand in an entry
  bool caseSensitive = true;
  bool allEntries = false;  // every entry's bytes, not only the text entries'
};

// One line that holds the pattern. Lines are what the text editor shows: an entry's bytes
// between CR LF pairs (a lone CR or LF is part of its line).
struct TSearchHit {
  std::int32_t entry = 0;   // index in the directory
  std::int64_t line = 1;    // 1 for the first line
  std::int64_t column = 0;  // bytes from the line's start to the first match in it
  std::int64_t offset = 0;  // the first match's position in the entry
  // The line's bytes without its CR LF; of a line longer than HitLineBytes only the part around
  // the match, with cutBefore and cutAfter telling which ends are missing.
  std::string text;
  bool cutBefore = false;
  bool cutAfter = false;
};

inline constexpr std::size_t HitLineBytes = 400;

// Why a pattern cannot be searched for ("The pattern is empty", "The pattern cannot hold a line
// break"); empty when it can.
std::string PatternProblem(std::string_view pattern);

// Whether the search looks into this entry: a text entry by its kind, or any with allEntries.
bool IsSearchedEntry(const TWarDirEntry& record, bool allEntries);

// The searched entries among the first `count` of `entries`, in directory order.
std::vector<std::int32_t> SearchedEntries(const std::vector<TWarDirEntry>& entries,
                                          std::int32_t count, bool allEntries);

// A search through entries of an open archive that goes on a step at a time, so that a window
// can search between its events. Each entry is read from the archive a piece at a time: the
// search never holds more of it than one piece and the pattern. The archive must stay open and
// unchanged while the search goes on. Read failures throw StreamError.
class TEntrySearch {
 public:
  // `entries`: the directory indices to search and their records. Throws std::invalid_argument
  // for a pattern that PatternProblem refuses.
  TEntrySearch(const TWarFile& file, std::vector<std::pair<std::int32_t, TWarDirEntry>> entries,
               TSearchOptions options);

  // Searches about `budget` bytes further (at least one piece) and returns the hits found on
  // the way, in the order of the entries and their lines.
  std::vector<TSearchHit> Step(std::size_t budget);
  bool Done() const { return next_ >= entries_.size(); }

  // How far the search got: entries searched and bytes read of all that are to be read.
  std::size_t EntriesDone() const { return next_; }
  std::size_t EntryCount() const { return entries_.size(); }
  std::int64_t BytesDone() const { return bytesDone_; }
  std::int64_t BytesTotal() const { return bytesTotal_; }

  // Every hit in one go, for a caller that need not wait between steps.
  std::vector<TSearchHit> All();

 private:
  void SearchPiece(std::vector<TSearchHit>& hits);
  TSearchHit HitAt(std::int64_t offset) const;
  void NextEntry();

  const TWarFile& file_;
  std::vector<std::pair<std::int32_t, TWarDirEntry>> entries_;
  TSearchOptions options_;
  std::string needle_;  // the pattern, folded when case does not count
  std::size_t next_ = 0;
  std::int64_t bytesDone_ = 0;
  std::int64_t bytesTotal_ = 0;

  // Within the entry being searched.
  std::int64_t read_ = 0;  // bytes of it read so far
  std::string carry_;      // its last bytes before read_, for a match or CR LF across pieces
  std::int64_t line_ = 1;
  std::int64_t lineStart_ = 0;
  std::int64_t lastHitLine_ = 0;
};

// A byte in the lower case of the 8-bit code page (Latin-1): A-Z and the accented capitals.
std::uint8_t FoldedByte(std::uint8_t byte);

}  // namespace tarvex
