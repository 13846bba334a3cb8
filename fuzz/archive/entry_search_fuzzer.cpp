// Searches the entries of a fuzzed archive for a fuzzed pattern, in one go and a piece at a time,
// and checks both against a plain search of each entry's bytes split at CR LF: the same lines,
// at the same columns, each line's text holding the match.
// Input: flags (1 byte: bit 0 case sensitive, bit 1 every entry), the pattern's length (1 byte),
// the pattern, then the archive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "../seed_writing.h"
#include "archive/archive_builder.h"
#include "archive/entry_data.h"
#include "archive/entry_search.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

// Turns each input into a pattern and an archive file in the scratch folder, opens that file read
// only and passes the open state to SearchAndCompare. There PlainSearch builds the expected hits
// from what ReadEntry leaves in state.EntryBuffer, and two TEntrySearch objects then run over the
// same stream and entry list. A failed Check aborts, which libFuzzer reports as a crash, while a
// StreamError ends the run quietly.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Replaces byte for byte, so the length stays the same and a column found in folded text is also
// the column in the original.
std::string Folded(std::string text, bool caseSensitive) {
  if (!caseSensitive) {
    for (char& c : text) c = static_cast<char>(tarvex::FoldedByte(static_cast<std::uint8_t>(c)));
  }
  return text;
}

// Lines count from 1 and columns from 0. The defaulted comparison covers all three fields, so a
// match on the right line at the wrong column still fails the check.
struct TLineHit {
  std::int32_t entry;
  std::int64_t line;
  std::int64_t column;
  bool operator==(const TLineHit&) const = default;
};

// The lines of the entry's bytes that hold the pattern, by a search of each line alone.
void PlainSearch(std::int32_t entry, const std::vector<std::uint8_t>& bytes,
                 const std::string& needle, bool caseSensitive, std::vector<TLineHit>& hits) {
  // Must stay a named local: each line below is a view into it, not a copy.
  const std::string text = Folded(std::string(bytes.begin(), bytes.end()), caseSensitive);
  std::int64_t line = 1;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    const std::string_view current = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // Takes the first match only, so a line gives at most one hit. The needle must arrive already
    // folded the same way as the text.
    const std::size_t at = current.find(needle);
    if (at != std::string_view::npos) hits.push_back({entry, line, static_cast<std::int64_t>(at)});
    // Tested after the search, so the piece behind the last CR LF counts as a line too, even when
    // empty.
    if (end == std::string::npos) break;
    start = end + 2;
    ++line;
  }
}

std::vector<std::uint8_t> Seed(std::uint8_t flags, const std::string& pattern,
                               const std::vector<tarvex::TNewEntry>& entries) {
  // The length has to fit in one byte, as the seed patterns of 1 and 6 characters do.
  std::vector<std::uint8_t> seed = {flags, static_cast<std::uint8_t>(pattern.size())};
  seed.insert(seed.end(), pattern.begin(), pattern.end());
  const std::vector<std::uint8_t> archive = tarvex::BuildWarArchive(entries);
  seed.insert(seed.end(), archive.begin(), archive.end());
  return seed;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Declared ahead for the entry point below; the later unnamed namespace is the same one within
// this source file, so the definition there matches.
int SearchAndCompare(tarvex::TVarConst& state, const std::string& pattern, bool caseSensitive,
                     bool allEntries);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tarvex::fuzzing::WriteSeedsIfAsked(*argc, *argv, [](const std::string& folder) {
    const std::vector<tarvex::TNewEntry> entries = {
        {"UNITS.STR", Bytes("Knight\r\nthe knight\r\n\rknight\n")},
        {"MAP.DAT", Bytes("knight in data")},
        {"HINTS.TIP", Bytes(std::string(70000, 'k') + "knight\r")}};
    tarvex::fuzzing::WriteSeed(folder, "case", Seed(1, "knight", entries));
    tarvex::fuzzing::WriteSeed(folder, "nocase_all", Seed(2, "KNIGHT", entries));
    tarvex::fuzzing::WriteSeed(folder, "one_byte", Seed(0, "k", entries));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without both header bytes, size - 2 below would wrap round to a huge value.
  if (size < 2) return 0;
  const bool caseSensitive = (data[0] & 1) != 0;
  const bool allEntries = (data[0] & 2) != 0;
  // Cuts the length to what is left: a length byte of 200 in a 50-byte input gives a 48-byte
  // pattern and an empty archive.
  const std::size_t length = std::min<std::size_t>(data[1], size - 2);
  const std::string pattern(reinterpret_cast<const char*>(data + 2), length);
  if (!tarvex::PatternProblem(pattern).empty()) return 0;

  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARSEARCH.DIR";
  tarvex::WriteWholeFile(path, {data + 2 + length, size - 2 - length});
  // A journal lying at this path would not belong to the bytes just written, so it goes before the
  // open can see it.
  tarvex::RemoveFileIfPresent(tarvex::JournalPathFor(path));
  tarvex::TVarConst state(folder);
  tarvex::TQuietFrontEnd frontEnd(true);
  try {
    tarvex::OpenWarDIR(state, frontEnd, path, tarvex::TOpenMode::ReadOnly);
  } catch (const tarvex::StreamError&) {
    return 0;
  }
  // The open can also end without a stream and without throwing, and SearchAndCompare dereferences
  // the stream.
  if (!state.WarStream) return 0;

  try {
    return SearchAndCompare(state, pattern, caseSensitive, allEntries);
  } catch (const tarvex::StreamError&) {
    // An entry the archive cannot give: both searches and the plain one stop at it alike.
    return 0;
  }
}

namespace {

int SearchAndCompare(tarvex::TVarConst& state, const std::string& pattern, bool caseSensitive,
                     bool allEntries) {
  std::vector<std::pair<std::int32_t, tarvex::TWarDirEntry>> entries;
  std::vector<TLineHit> expected;
  const std::string needle = Folded(pattern, caseSensitive);
  for (const std::int32_t index :
       tarvex::SearchedEntries(state.WarEntries, state.EntryCount, allEntries)) {
    entries.emplace_back(index, state.WarEntries[static_cast<std::size_t>(index)]);
    // Each read fills the shared EntryBuffer, so the plain search has to use it before the next
    // one.
    tarvex::ReadEntry(state, index);
    PlainSearch(index, state.EntryBuffer, needle, caseSensitive, expected);
  }
  const tarvex::TSearchOptions options{pattern, caseSensitive, allEntries};
  tarvex::TEntrySearch whole(*state.WarStream, entries, options);
  tarvex::TEntrySearch stepped(*state.WarStream, entries, options);
  std::vector<tarvex::TSearchHit> hits = whole.All();
  std::vector<tarvex::TSearchHit> steps;
  while (!stepped.Done()) {
    for (auto& hit : stepped.Step(1)) steps.push_back(std::move(hit));
  }
  // Equal counts come first, since the loop indexes all three lists with the same i.
  Check(hits.size() == expected.size() && steps.size() == expected.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const tarvex::TSearchHit& hit = hits[i];
    Check((TLineHit{hit.entry, hit.line, hit.column}) == expected[i]);
    Check(steps[i].offset == hit.offset && steps[i].text == hit.text);
    Check(hit.text.size() <= tarvex::HitLineBytes);
    Check(hit.text.find("\r\n") == std::string::npos);
    // The text of a hit marked cutAfter may lack part of the match, so the needle is demanded only
    // of the others.
    Check(hit.cutAfter || Folded(hit.text, caseSensitive).find(needle) != std::string::npos);
  }
  return 0;
}

}  // namespace
