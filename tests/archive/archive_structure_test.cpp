/*
 * Tests the changes to an archive's directory: adding, deleting, renaming and moving entries, and
 * undoing them. A change is a function value, so the same Add, Delete, Rename and Move serve the
 * tables of successes and refusals and the fault sweep. Results are read back from the file's
 * bytes by a small parser that shares no code with the core, so that a mistake in the core's
 * reader cannot hide the same mistake in its writer. Plain helpers on entry lists work out what
 * should be there, and further tests cover limits, hard links, twins and dry runs.
 */
#include "archive/archive_structure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "archive/archive_builder.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/fault_sweep.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

// The directory as a reader of the game's format reads it, written here apart from the core:
// 48-byte records from offset 0, read up to the first whose Offset or Size exceeds the file's
// size (signed), or one cut short.
struct TParsedEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
  // Needed for comparing whole vectors of entries with EXPECT_EQ: names, bytes and order in one
  // step.
  bool operator==(const TParsedEntry&) const = default;
};

struct TParsed {
  std::vector<TParsedEntry> entries;
  bool explicitEnd = false;  // the record that ended the read fails the test at any size
};

// Reads four bytes, lowest first: FF FF FF 7F gives 0x7FFFFFFF. They are widened to unsigned
// before the shift, so that a top byte of 0x80 or more is not shifted into the sign of an int. The
// caller must see to it that at + 3 lies inside the file.
std::int32_t Le32(const std::vector<std::uint8_t>& file, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(file[at]) |
                                   static_cast<std::uint32_t>(file[at + 1]) << 8 |
                                   static_cast<std::uint32_t>(file[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(file[at + 3]) << 24);
}

TParsed Parse(const std::vector<std::uint8_t>& file) {
  TParsed parsed;
  const auto size = static_cast<std::int64_t>(file.size());
  // The condition lets in whole records and nothing less, which also keeps the reads at + 36 and
  // at + 40 in range. Running out of file here leaves explicitEnd false.
  for (std::size_t at = 0; at + 48 <= file.size(); at += 48) {
    const std::int32_t length = Le32(file, at + 36);
    const std::int32_t offset = Le32(file, at + 40);
    // The comparison is strict: an empty entry whose Offset equals the file's size still counts as
    // an entry. A negative value does not end the directory either.
    if (size < offset || size < length) {
      parsed.explicitEnd = offset == 0x7fffffff && length == 0x7fffffff;
      return parsed;
    }
    TParsedEntry entry;
    // A name of the full 36 bytes has no zero after it, so the field's length has to stop the loop
    // as well.
    for (std::size_t i = 0; i < 36 && file[at + i] != 0; ++i) {
      entry.name.push_back(static_cast<char>(file[at + i]));
    }
    // The sum is taken in 64 bits because two large 32-bit values could overflow. An entry that
    // does not fit the file stays in the list without bytes, so that the entries after it keep
    // their indexes.
    if (offset >= 0 && length >= 0 && offset + static_cast<std::int64_t>(length) <= size) {
      entry.bytes.assign(file.begin() + offset, file.begin() + offset + length);
    }
    parsed.entries.push_back(std::move(entry));
  }
  return parsed;
}

// The sizes are 10, 19, 1 and 52 bytes, which the dry run test expects by number. The first three
// come to 30 bytes, less than the 48 of one more record, so lengthening the directory by one
// reaches past them into the fourth.
std::vector<TNewEntry> FourEntries() {
  return {{"FIRST.STR", BytesOf("0123456789")},
          {"TITLE.BMP", BytesOf("BMbitmap-bytes-here")},
          {"TINY.DAT", BytesOf("t")},
          {"LAST.DAT", BytesOf("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnop")}};
}

std::vector<TParsedEntry> AsParsed(const std::vector<TNewEntry>& entries) {
  std::vector<TParsedEntry> parsed;
  for (const TNewEntry& entry : entries) parsed.push_back({entry.name, entry.bytes});
  return parsed;
}

using TChange = std::function<bool(TVarConst&, TFakeFrontEnd&)>;

// The name and bytes are captured by copy, since the function returned is run long after these
// parameters are gone. The same holds for the three makers below.
TChange Add(std::string name, std::string bytes) {
  return [name, bytes](TVarConst& state, TFakeFrontEnd& frontEnd) {
    const std::vector<std::uint8_t> held = BytesOf(bytes);
    return AddEntries(state, frontEnd, {{name, NewEntryRecord(name), held, std::nullopt}});
  };
}

// The indices are positions before the deletion, and may come in any order, as in {3, 0}.
TChange Delete(std::vector<std::int32_t> indices) {
  return [indices](TVarConst& state, TFakeFrontEnd& frontEnd) {
    return DeleteEntries(state, frontEnd, indices);
  };
}

TChange Rename(std::int32_t index, std::string name) {
  return [index, name](TVarConst& state, TFakeFrontEnd& frontEnd) {
    return RenameEntry(state, frontEnd, index, name);
  };
}

// The target is the entry's index once the move is done: Move(0, 2) on A, B, C, D gives B, C, A,
// D. With four entries it can therefore be 0 to 3, and 4 is refused.
TChange Move(std::int32_t index, std::int32_t to) {
  return [index, to](TVarConst& state, TFakeFrontEnd& frontEnd) {
    return MoveEntry(state, frontEnd, index, to);
  };
}

// A change on a fresh archive, with the entries and the status line it must lead to. The list
// before is also what Undo must bring back.
struct ShapeCase {
  const char* what;
  std::vector<TNewEntry> before;
  TChange change;
  std::vector<TNewEntry> after;  // the entries expected, in order
  const char* status;
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.what;
}

// Sorting through the reverse iterators puts the highest index first, so an erase does not shift
// the entries still to go. With {0, 3} in rising order, index 3 would lie past the end after the
// first erase. An index must not be given twice.
std::vector<TNewEntry> Without(std::vector<TNewEntry> entries, std::vector<std::size_t> gone) {
  std::sort(gone.rbegin(), gone.rend());
  for (std::size_t i : gone) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
  return entries;
}

// A new entry is expected at the end of the directory, with the old entries keeping their indexes.
std::vector<TNewEntry> With(std::vector<TNewEntry> entries, TNewEntry added) {
  entries.push_back(std::move(added));
  return entries;
}

std::vector<TNewEntry> Renamed(std::vector<TNewEntry> entries, std::size_t i, std::string name) {
  entries[i].name = std::move(name);
  return entries;
}

// The insert counts positions in the list that already lacks the entry, which makes "to" its final
// index. From 3 to 0, the last entry ends up first and the others move down by one.
std::vector<TNewEntry> Moved(std::vector<TNewEntry> entries, std::size_t from, std::size_t to) {
  TNewEntry entry = entries[from];
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(from));
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(to), entry);
  return entries;
}

// The list is built at the first call and lives until the program ends, so the reference returned
// stays valid.
const std::vector<ShapeCase>& ShapeCases() {
  static const std::vector<ShapeCase> cases = {
      {"AddMovesTheFirstEntryOutOfTheWay", FourEntries(), Add("NEW.WAV", "RIFFwave"),
       With(FourEntries(), {"NEW.WAV", BytesOf("RIFFwave")}), "NEW.WAV added"},
      {"AddEmptyEntry", FourEntries(), Add("EMPTY.DAT", ""), With(FourEntries(), {"EMPTY.DAT", {}}),
       "EMPTY.DAT added"},
      {"AddToAnEmptyArchive",
       {},
       Add("ONLY.STR", "text"),
       {{"ONLY.STR", BytesOf("text")}},
       "ONLY.STR added"},
      {"AddNameOf36Bytes", FourEntries(), Add(std::string(36, 'N'), "x"),
       With(FourEntries(), {std::string(36, 'N'), BytesOf("x")}),
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN added"},
      {"DeleteMiddle", FourEntries(), Delete({1}), Without(FourEntries(), {1}),
       "TITLE.BMP deleted"},
      {"DeleteFirstAndLast", FourEntries(), Delete({3, 0}), Without(FourEntries(), {0, 3}),
       "2 entries deleted"},
      {"DeleteAll", FourEntries(), Delete({0, 1, 2, 3}), {}, "4 entries deleted"},
      {"Rename", FourEntries(), Rename(2, "SMALL.DAT"), Renamed(FourEntries(), 2, "SMALL.DAT"),
       "TINY.DAT renamed to SMALL.DAT"},
      {"RenameShorter", FourEntries(), Rename(0, "F.STR"), Renamed(FourEntries(), 0, "F.STR"),
       "FIRST.STR renamed to F.STR"},
      {"MoveDown", FourEntries(), Move(0, 2), Moved(FourEntries(), 0, 2),
       "FIRST.STR moved to entry 2"},
      {"MoveUp", FourEntries(), Move(3, 0), Moved(FourEntries(), 3, 0),
       "LAST.DAT moved to entry 0"},
  };
  return cases;
}

class ShapeChange : public ::testing::TestWithParam<ShapeCase> {};

// Read back by the parser above: exactly the entries intended, each with its bytes, and a
// directory ended by an explicit end record; reopened, the core agrees; Undo brings back the
// archive as it was, byte for byte where the directory and the old entries lie.
TEST_P(ShapeChange, ReadsBackAsIntendedAndUndoes) {
  const ShapeCase& c = GetParam();
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  const std::vector<std::uint8_t> original = BuildWarArchive(c.before);
  WriteFileBytes(path, original);
  TVarConst state(dir.path());
  // Changes also work without a history, as other tests here show; this one is set for the Undo at
  // the end.
  state.History = std::make_shared<TUndoHistory>(dir.file("cache"));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(c.change(state, frontEnd)) << frontEnd.status();
  EXPECT_EQ(frontEnd.status(), c.status);
  EXPECT_TRUE(frontEnd.errors.empty());

  const std::vector<std::uint8_t> changed = ArchiveBytes(state, path);
  const TParsed parsed = Parse(changed);
  EXPECT_EQ(parsed.entries, AsParsed(c.after));
  // Parse also accepts a directory that ends because the file does, so equal entries alone would
  // not prove that an end record was written.
  EXPECT_TRUE(parsed.explicitEnd);
  EXPECT_EQ(state.EntryCount, static_cast<std::int32_t>(c.after.size()));
  // The old entries' bytes are never overwritten: only the directory and what lies past the end.
  ASSERT_GE(changed.size(), original.size());
  // The directory may be rewritten up to the longer of its two lengths, end record included.
  // Adding to four entries allows (5 + 1) * 48 = 288 bytes, deleting from four allows (4 + 1) * 48
  // = 240; from there on the old bytes must be unchanged.
  const std::size_t directory = (std::max(c.before.size(), c.after.size()) + 1) * WarRecordSize;
  for (std::size_t at = directory; at < original.size(); ++at) {
    ASSERT_EQ(changed[at], original[at]) << "byte " << at;
  }

  EXPECT_TRUE(state.History->Undo(state, frontEnd));
  const TParsed undone = Parse(ArchiveBytes(state, path));
  EXPECT_EQ(undone.entries, AsParsed(c.before));
  EXPECT_EQ(state.EntryCount, static_cast<std::int32_t>(c.before.size()));
  const std::vector<std::uint8_t> back = ArchiveBytes(state, path);
  // The comparison covers the length of the original and no more, because the archive may stay
  // longer after Undo than it was before the change.
  EXPECT_TRUE(std::equal(original.begin(), original.end(), back.begin()));
}

// The case's text becomes the test's name, so it can hold only letters and digits and must not
// repeat.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeChange, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.what); });

// Undo takes the latest step first: after the rename is undone, the label goes back to the
// deletion made before it. The labels use the name an entry had before the change.
TEST(ShapeChange, UndoNamesTheStep) {
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  WriteArchive(path, FourEntries());
  TVarConst state(dir.path());
  state.History = std::make_shared<TUndoHistory>(dir.file("cache"));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(DeleteEntries(state, frontEnd, {1}));
  EXPECT_EQ(state.History->NextUndoLabel(), "Delete TITLE.BMP");
  ASSERT_TRUE(RenameEntry(state, frontEnd, 0, "A.STR"));
  EXPECT_EQ(state.History->NextUndoLabel(), "Rename FIRST.STR");
  EXPECT_TRUE(state.History->Undo(state, frontEnd));
  EXPECT_EQ(frontEnd.status(), "Rename FIRST.STR undone");
  EXPECT_EQ(state.History->NextUndoLabel(), "Delete TITLE.BMP");
}

// The record of a renamed entry keeps every byte but its name: TextFlag as the file holds it (the
// open sets it in memory only), Reserved, Size and Offset; and only the name field is written.
TEST(ShapeChange, RenameWritesTheNameFieldOnly) {
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  std::vector<std::uint8_t> archive = BuildWarArchive(FourEntries());
  // The first record starts at byte 0, so 46 is its own offset in the record. A value other than
  // zero makes a record rebuilt from scratch show up as a difference.
  archive[46] = 0xAB;  // Reserved of FIRST.STR; its TextFlag stays 0 in the file
  WriteFileBytes(path, archive);
  TVarConst state(dir.path());
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(RenameEntry(state, frontEnd, 0, "OTHER.STR"));
  const std::vector<std::uint8_t> after = ArchiveBytes(state, path);
  ASSERT_EQ(after.size(), archive.size());
  std::vector<std::uint8_t> expected = archive;
  // The whole field is cleared before the copy: the nine letters of the new name must be followed
  // by 27 zero bytes. The rest of the file is expected as it was.
  std::fill_n(expected.begin(), 36, std::uint8_t{0});
  const std::string name = "OTHER.STR";
  std::copy(name.begin(), name.end(), expected.begin());
  EXPECT_EQ(after, expected);
}

// Twins stay twins when they move out of the way of a longer directory.
TEST(ShapeChange, AddKeepsTwinsTwins) {
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  std::vector<std::uint8_t> archive;
  // The data starts right after two records and the end record, at 144. A third entry makes the
  // directory 4 * 48 = 192 bytes long, so the shared bytes at 144 to 147 have to move.
  const std::int32_t data = 3 * 48;
  for (auto bytes : {RawRecord("A.DAT", 4, data), RawRecord("B.DAT", 4, data)}) {
    archive.insert(archive.end(), bytes.begin(), bytes.end());
  }
  const auto end = EndRecord().ToBytes();
  archive.insert(archive.end(), end.begin(), end.end());
  for (char c : std::string("WXYZ")) archive.push_back(static_cast<std::uint8_t>(c));
  WriteFileBytes(path, archive);
  TVarConst state(dir.path());
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(Add("C.DAT", "c")(state, frontEnd)) << frontEnd.status();
  // Equal contents would not show that the bytes are still shared, as two copies would read the
  // same; the equal offsets do.
  EXPECT_EQ(state.WarEntries[0].Offset, state.WarEntries[1].Offset);
  EXPECT_EQ(Parse(ArchiveBytes(state, path)).entries,
            (std::vector<TParsedEntry>{
                {"A.DAT", BytesOf("WXYZ")}, {"B.DAT", BytesOf("WXYZ")}, {"C.DAT", BytesOf("c")}}));
}

// A change that must fail on the archive of FourEntries. Just a telling part of the message is
// compared, so the rest of its wording may change.
struct RefusalCase {
  const char* what;
  TChange change;
  const char* says;  // part of the error shown
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class ShapeRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal has to come before anything is written: the change returns false, one error is shown,
// the file keeps its bytes, and no journal is left beside it.
TEST_P(ShapeRefusal, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  const std::vector<std::uint8_t> original = BuildWarArchive(FourEntries());
  WriteFileBytes(path, original);
  TVarConst state(dir.path());
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  EXPECT_FALSE(c.change(state, frontEnd));
  ASSERT_EQ(frontEnd.errors.size(), 1u);
  EXPECT_NE(frontEnd.errors[0].find(c.says), std::string::npos) << frontEnd.errors[0];
  EXPECT_EQ(ArchiveBytes(state, path), original);
  EXPECT_FALSE(FileExists(JournalPathFor(path)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeRefusal,
    ::testing::Values(
        RefusalCase{"NameThere", Add("TINY.DAT", "x"), "import the file into it"},
        RefusalCase{"NameTooLong", Add(std::string(37, 'L'), "x"), "longer than the 36 bytes"},
        RefusalCase{"NameEmpty", Add("", "x"), "cannot be empty"},
        RefusalCase{"RenameToAnother", Rename(0, "LAST.DAT"), "already has an entry named"},
        RefusalCase{"RenameTooLong", Rename(0, std::string(37, 'L')), "longer than"},
        RefusalCase{"RenameNoEntry", Rename(4, "X"), "There is no entry 4"},
        RefusalCase{"DeleteNoEntry", Delete({1, 9}), "There is no entry 9"},
        RefusalCase{"MovePastTheEnd", Move(0, 4), "positions 0 to 3, not 4"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ShapeRefusal, AnArchiveHoldsAtMost3000Entries) {
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  std::vector<TNewEntry> entries;
  // The archive starts one entry short of the limit, so that the same test sees the last add that
  // fits and the first that does not.
  for (int i = 0; i < MaxEntries - 1; ++i) entries.push_back({"E" + std::to_string(i), {}});
  WriteArchive(path, entries);
  TVarConst state(dir.path());
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(Add("LAST", "x")(state, frontEnd));
  EXPECT_EQ(state.EntryCount, MaxEntries);
  EXPECT_FALSE(Add("ONE.MORE", "x")(state, frontEnd));
  EXPECT_NE(frontEnd.errors.back().find("at most 3000 entries"), std::string::npos);
  // The full table still reads whole: its last slot is the end record.
  TVarConst again(dir.path());
  // The first state gives up its stream before the second opens the same file.
  state.WarStream.reset();
  OpenWarDIR(again, frontEnd, path);
  EXPECT_EQ(again.EntryCount, MaxEntries);
  // The end record behind entry 2999 must not be counted as a record left unread.
  EXPECT_EQ(again.UnreadRecords, 0);
}

TEST(ShapeRefusal, ReadOnlyAndHardLinkedArchives) {
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  WriteArchive(path, FourEntries());
  {
    // The block closes the read-only state before the file is linked and opened again for writing.
    TVarConst state(dir.path());
    TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, path, TOpenMode::ReadOnly);
    EXPECT_EQ(StructureRefusal(state), "WARS.DIR was opened read-only: no change can be written");
    EXPECT_FALSE(Delete({0})(state, frontEnd));
  }
  // The second name makes the link count 2, the number in the message. The new entry name is a
  // valid one, so the rename fails because of the link.
  std::filesystem::create_hard_link(path, dir.file("OTHER.DIR"));
  TVarConst state(dir.path());
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  EXPECT_FALSE(Rename(0, "X.STR")(state, frontEnd));
  EXPECT_NE(frontEnd.errors.back().find("2 names (hard links)"), std::string::npos);
}

TEST(ShapeChange, DryRunWritesNothing) {
  // A front end that asks for plans in place of writes and notes what it is told. It keeps the
  // index and size of a planned write and drops the offset and the flag.
  class TPlanning : public TFakeFrontEnd {
   public:
    bool PlansOnly() const override { return true; }
    void PlannedWrite(std::int32_t index, std::int64_t, std::int64_t size, bool) override {
      planned.emplace_back(index, size);
    }
    std::vector<std::pair<std::int32_t, std::int64_t>> planned;
  };
  TTempDir dir;
  const std::string path = dir.file("WARS.DIR");
  const std::vector<std::uint8_t> original = BuildWarArchive(FourEntries());
  WriteFileBytes(path, original);
  TVarConst state(dir.path());
  TPlanning frontEnd;
  OpenWarDIR(state, frontEnd, path);
  ASSERT_TRUE(Add("NEW.DAT", "12345")(state, frontEnd));
  EXPECT_EQ(frontEnd.status(), "NEW.DAT added");
  // All four lie within the six records the longer directory needs: they move out of the way,
  // and the new entry's bytes follow.
  EXPECT_EQ(frontEnd.planned, (std::vector<std::pair<std::int32_t, std::int64_t>>{
                                  {0, 10}, {1, 19}, {2, 1}, {3, 52}, {4, 5}}));
  EXPECT_EQ(ArchiveBytes(state, path), original);
  // The count in memory stays at 4 as well, although the change returned true and the status reads
  // as if the entry had been added.
  EXPECT_EQ(state.EntryCount, 4);
}

// A failure or a crash at any write or sync leaves the old archive or the new one, with every
// record and byte in place; the same for Undo of each.
TEST(ShapeFaultSweep, EachChangeAndItsUndoIsWholeOrNothing) {
  TTempDir dir;
  const std::string path = dir.file("WARF.DIR");
  const std::string cache = dir.file("cache");
  const std::vector<std::uint8_t> archive = BuildWarArchive(FourEntries());
  const std::vector<std::pair<const char*, TChange>> changes = {
      {"add", Add("NEW.WAV", "RIFFwave")},
      {"delete", Delete({0, 2})},
      {"rename", Rename(1, "PICTURE.BMP")},
      {"move", Move(3, 1)}};
  for (const auto& named : changes) {
    SCOPED_TRACE(named.first);
    const TChange change = named.second;
    // The history is made anew for the state of each run, on the same cache folder. Copies are
    // captured, so the function does not depend on the loop's variables.
    auto withHistory = [cache, change](TVarConst& state, TFakeFrontEnd& frontEnd) {
      state.History = std::make_shared<TUndoHistory>(cache);
      return change(state, frontEnd);
    };
    // The floor of 6 makes the test fail when a sweep returns a low count, where passing would
    // prove little. The change is swept both without and with a history.
    EXPECT_GE(SweepFaults(path, archive, change), 6u);
    EXPECT_GE(SweepFaults(path, archive, withHistory), 6u);
    auto undo = [](TVarConst& state, TFakeFrontEnd& frontEnd) {
      return state.History->Undo(state, frontEnd);
    };
    // Here the undo is what the sweep tests, and withHistory is passed along to make the change
    // first. It has to run on the same state, because undo reads state.History, which nothing else
    // in this test sets.
    EXPECT_GE(SweepFaults(path, archive, undo, TSweepCheck::WholeArchive, withHistory), 6u);
  }
}

}  // namespace
}  // namespace tarvex
