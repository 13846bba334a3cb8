#include "archive/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/fault_sweep.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

std::vector<TNewEntry> ThreeEntries() {
  return {{"FIRST.STR", BytesOf("0123456789")},
          {"TITLE.BMP", BytesOf("BMbitmap-bytes-here")},
          {"LAST.DAT", BytesOf("abc")}};
}

std::function<bool(TVarConst&, TFakeFrontEnd&)> Replace(std::uint16_t index, std::string bytes) {
  return [index, bytes](TVarConst& state, TFakeFrontEnd& frontEnd) {
    state.EntryBuffer = BytesOf(bytes);
    return UpdateWARfromStream(state, frontEnd, index);
  };
}

struct SweepCase {
  const char* what;
  std::uint16_t index;
  const char* bytes;
};

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryEntryHoldsItsOldOrItsNewBytes) {
  TTempDir dir;
  const SweepCase& c = GetParam();
  const std::uint64_t points =
      SweepFaults(dir.file("WARX.DIR"), BuildWarArchive(ThreeEntries()), Replace(c.index, c.bytes));
  // Journal, its sync and its folder's, the archive's writes and sync, the removal and its sync.
  EXPECT_GE(points, 8u);
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultSweep,
                         ::testing::Values(SweepCase{"InPlace", 1, "BMBITMAP-BYTES-HERE"},
                                           SweepCase{"Shrink", 1, "BMsmall"},
                                           SweepCase{"Empty", 0, ""},
                                           SweepCase{"Append", 0, "a text longer than the old one"},
                                           SweepCase{"AppendLastEntry", 2, "abcdefgh"}),
                         [](const auto& info) { return std::string(info.param.what); });

// With an undo history the commit moves the journal into the cache instead of deleting it; and
// Undo is a write of its own.
TEST(FaultSweepUndo, KeepingTheJournalAndPuttingItBack) {
  TTempDir dir;
  const std::string cache = dir.file("cache");
  auto withHistory = [cache](std::uint16_t index, std::string bytes) {
    return [cache, index, bytes](TVarConst& state, TFakeFrontEnd& frontEnd) {
      state.History = std::make_shared<TUndoHistory>(cache);
      return Replace(index, bytes)(state, frontEnd);
    };
  };
  auto undo = [](TVarConst& state, TFakeFrontEnd& frontEnd) {
    return state.History->Undo(state, frontEnd);
  };
  const auto archive = BuildWarArchive(ThreeEntries());
  const std::string path = dir.file("WARU.DIR");
  {
    SCOPED_TRACE("kept for undo");
    SweepFaults(path, archive, withHistory(1, "BMBITMAP-BYTES-HERE"));
  }
  {
    SCOPED_TRACE("undo in place");
    SweepFaults(path, archive, undo, TSweepCheck::WholeArchive,
                withHistory(1, "BMBITMAP-BYTES-HERE"));
  }
  {
    SCOPED_TRACE("undo of an append");
    SweepFaults(path, archive, undo, TSweepCheck::WholeArchive,
                withHistory(0, "a text longer than the old one"));
  }
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("WARJ.DIR");
    WriteArchive(path, ThreeEntries());
    original = ReadFileBytes(path);
    journal = path + "-journal";
  }

  // Leaves a journal behind as a crash would: the disk fails for good at the `step`th write or
  // sync of replacing entry 1, so the rollback cannot run either.
  void InterruptAt(std::uint64_t step) {
    TVarConst state(dir.path());
    OpenWarDIR(state, ui, path);
    state.EntryBuffer = BytesOf("BMshort");
    faults::Arm(step, faults::TFault::FailFromHere);
    EXPECT_THROW(UpdateWARfromStream(state, ui, 1), StreamError);
    faults::Disarm();
  }

  std::string OpenStatus() {
    TVarConst state(dir.path());
    TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, path);
    return frontEnd.status();
  }

  TTempDir dir;
  TFakeFrontEnd ui;
  std::string path;
  std::string journal;
  std::vector<std::uint8_t> original;
};

TEST_F(JournalTest, OpenRollsBackAnInterruptedWrite) {
  // Eight writes and syncs make the journal; 9 writes the record, 10 the bytes, 11 syncs them.
  for (std::uint64_t step : {9u, 10u, 11u}) {
    SCOPED_TRACE(step);
    InterruptAt(step);
    ASSERT_TRUE(FileExists(journal));
    // Half a record changes only its name half, which stays the same here.
    if (step > 9) {
      EXPECT_NE(ReadFileBytes(path), original);
    }
    EXPECT_EQ(OpenStatus(), "WARJ.DIR restored after an interrupted write - 3 Entry Found");
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_FALSE(FileExists(journal));
  }
}

TEST_F(JournalTest, NextWriteOfTheSessionFirstPutsBackOneThatCouldNotRollBack) {
  TVarConst state(dir.path());
  OpenWarDIR(state, ui, path);
  state.EntryBuffer = BytesOf("BMshort");
  faults::Arm(10, faults::TFault::FailFromHere);
  EXPECT_THROW(UpdateWARfromStream(state, ui, 1), StreamError);
  faults::Disarm();
  ASSERT_TRUE(FileExists(journal));
  EXPECT_EQ(state.WarEntries[1].Size, 19);

  state.EntryBuffer = BytesOf("abc");
  ASSERT_TRUE(UpdateWARfromStream(state, ui, 0));
  EXPECT_FALSE(FileExists(journal));
  state.WarStream.reset();
  std::vector<std::uint8_t> expected = original;
  const TWarDirEntry first = RecordInFile(state, path, 0);
  EXPECT_EQ(first.Size, 3);
  TWarDirEntry shrunk = TWarDirEntry::FromBytes(original.data());
  shrunk.Size = 3;
  shrunk.TextFlag = 1;
  const auto bytes = shrunk.ToBytes();
  std::copy(bytes.begin(), bytes.end(), expected.begin());
  std::copy_n("abc", 3, expected.begin() + first.Offset);
  EXPECT_EQ(ArchiveBytes(state, path), expected);
}

TEST_F(JournalTest, DamagedJournalIsRemovedAndTheArchiveLeftAsItIs) {
  InterruptAt(9);
  const std::vector<std::uint8_t> whole = ReadFileBytes(journal);
  const std::vector<std::uint8_t> torn = ReadFileBytes(path);
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  } damages[] = {
      {"cut short by one byte", [](auto& j) { j.pop_back(); }},
      {"cut after the header", [](auto& j) { j.resize(40); }},
      {"empty", [](auto& j) { j.clear(); }},
      {"an old byte changed", [](auto& j) { j[j.size() - 12] ^= 0x40; }},
      {"the checksum changed", [](auto& j) { j.back() ^= 1; }},
      {"a range past the archive's size", [](auto& j) { j[47] = 0x7F; }},
      {"one byte too many", [](auto& j) { j.push_back(0); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<std::uint8_t> bytes = whole;
    d.apply(bytes);
    WriteFileBytes(journal, bytes);
    EXPECT_EQ(OpenStatus(), "3 Entry Found");
    EXPECT_FALSE(FileExists(journal));
    EXPECT_EQ(ReadFileBytes(path), torn);
  }
}

TEST_F(JournalTest, JournalOfAnotherFileIsLeftAloneAndBlocksWrites) {
  InterruptAt(9);
  // The same name, but another file: a copy has another inode.
  const std::string copy = dir.file("COPY.DIR");
  std::filesystem::copy_file(path, copy);
  std::filesystem::rename(journal, copy + "-journal");
  const auto copyBytes = ReadFileBytes(copy);

  TVarConst state(dir.path());
  OpenWarDIR(state, ui, copy);
  EXPECT_EQ(ui.status(), "COPY.DIR: " + copy +
                             "-journal is not the journal of this archive; it was left alone, "
                             "and no change can be written until it is removed - 3 Entry Found");
  EXPECT_EQ(state.OpenNotice.rfind("COPY.DIR: ", 0), 0u);
  EXPECT_TRUE(FileExists(copy + "-journal"));
  state.EntryBuffer = BytesOf("x");
  try {
    UpdateWARfromStream(state, ui, 0);
    ADD_FAILURE() << "written despite the journal in the way";
  } catch (const StreamError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file " + copy + "-journal: the archive was not changed");
  }
  EXPECT_EQ(ArchiveBytes(state, copy), copyBytes);
}

TEST_F(JournalTest, NoJournalNoWrite) {
  // Something in the journal's place that cannot be replaced: every kind of write is refused
  // before the archive changes.
  std::filesystem::create_directory(journal);
  for (const char* bytes : {"BMother-bytes-here!", "BM", "a much longer picture than before"}) {
    SCOPED_TRACE(bytes);
    TVarConst state(dir.path());
    OpenWarDIR(state, ui, path);
    state.EntryBuffer = BytesOf(bytes);
    EXPECT_THROW(UpdateWARfromStream(state, ui, 1), StreamError);
    EXPECT_EQ(state.WarEntries[1].Size, 19);
    EXPECT_EQ(ArchiveBytes(state, path), original);
  }
}

TEST(ReadJournal, RejectsWhatIsNotAWholeJournal) {
  TTempDir dir;
  const std::string file = dir.file("X-journal");
  EXPECT_FALSE(ReadJournal(file));  // missing
  for (const std::string& text :
       {std::string(), std::string(47, 'x'), std::string("TVXJRNL\x01") + std::string(40, '\0')}) {
    WriteFileBytes(file, BytesOf(text));
    EXPECT_FALSE(ReadJournal(file)) << text.size();
  }
#ifndef _WIN32
  // Windows lets only the privileged make symbolic links.
  std::filesystem::remove(file);
  std::filesystem::create_symlink(dir.file("elsewhere"), file);
  EXPECT_FALSE(ReadJournal(file));
#endif
}

// The records of the directory: a write that would land on them is refused.
TEST(JournalChecksum, StaysWhatEarlierJournalsWereWrittenWith) {
  // A journal left by a crash is read back by whichever build runs next.
  std::vector<std::uint8_t> bytes(1003);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  EXPECT_EQ(JournalChecksum(bytes.data(), bytes.size()), 0x7b15b36e8d416863ULL);
  EXPECT_EQ(JournalChecksum(bytes.data() + 1, 5), 0x8af757d4ab444e70ULL);
}

struct TDirectoryCase {
  const char* what;
  std::vector<std::vector<std::uint8_t>> parts;  // the file, record by record
  std::uint16_t entry;                           // the entry imported into
};

// An import that fits in place but lands on the directory, the record that ends it too, would
// change the table or add records to it: it is refused, and the archive stays as it was. The
// bytes imported are a record that would pass the stop test.
TEST(DirectoryTable, AnImportOntoTheRecordsIsRefused) {
  const std::int32_t past = 0x7FFFFFFF;
  const TDirectoryCase cases[] = {
      {"on its own record",
       {RawRecord("A.DAT", 4, 144), RawRecord("B.DAT", 48, 60), RawRecord("", past, past),
        BytesOf("aaaa")},
       1},
      {"on the record that ends the table",
       {RawRecord("A.DAT", 4, 144), RawRecord("B.DAT", 48, 96), RawRecord("", past, past),
        BytesOf("aaaa")},
       1},
      {"where that record would be, past the end of the file",
       {RawRecord("A.DAT", 48, 96), RawRecord("B.DAT", 0, 0)},
       0},
  };
  for (const TDirectoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    const std::string path = dir.file("WART.DIR");
    std::vector<std::uint8_t> bytes;
    for (const auto& part : c.parts) bytes.insert(bytes.end(), part.begin(), part.end());
    WriteFileBytes(path, bytes);
    TVarConst state(dir.path());
    TFakeFrontEnd ui;
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, 2);
    const std::vector<TWarDirEntry> entries(state.WarEntries.begin(), state.WarEntries.begin() + 2);
    const std::string name = state.WarEntries[c.entry].NameText();
    WriteFileBytes(dir.file("record.dat"), RawRecord("NEW.DAT", 1, 1));
    ui.openFiles.push_back(dir.file("record.dat"));
    EXPECT_FALSE(ImportEntry(state, ui, c.entry, ImportSource::AskForFile));
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Error: ERROR! " + name +
                                                  " lies on the directory records\r\n"
                                                  "Update Aborted!"});
    EXPECT_EQ(ArchiveBytes(state, path), bytes);
    OpenWarDIR(state, ui, path);
    EXPECT_EQ(state.EntryCount, 2);
    EXPECT_EQ(std::vector<TWarDirEntry>(state.WarEntries.begin(), state.WarEntries.begin() + 2),
              entries);
  }
}

TEST(DirectoryTable, EmptyingAnEntryOnTheRecordsIsAllowed) {
  TTempDir dir;
  const std::string path = dir.file("WART.DIR");
  std::vector<std::uint8_t> bytes;
  for (const auto& r : {RawRecord("A.DAT", 4, 144), RawRecord("B.DAT", 40, 60),
                        RawRecord("", 0x7FFFFFFF, 0x7FFFFFFF)}) {
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.insert(bytes.end(), {'a', 'a', 'a', 'a'});
  WriteFileBytes(path, bytes);
  TVarConst state(dir.path());
  TFakeFrontEnd ui;
  OpenWarDIR(state, ui, path);
  ASSERT_EQ(state.EntryCount, 2);
  // No bytes go over the table.
  state.EntryBuffer.clear();
  EXPECT_TRUE(UpdateWARfromStream(state, ui, 1));
  EXPECT_EQ(RecordInFile(state, path, 1).Size, 0);
}

class SharedBytes : public ::testing::Test {
 protected:
  // Entry 0 holds 8 bytes, entry 1 the last 4 of them, entry 2 is the exact twin of entry 0.
  void SetUp() override {
    for (const auto& r : {RawRecord("WHOLE.DAT", 8, 192), RawRecord("TAIL.DAT", 4, 196),
                          RawRecord("TWIN.DAT", 8, 192), RawRecord("", 0x7FFFFFFF, 0)}) {
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    for (char c : std::string("01234567")) bytes.push_back(static_cast<std::uint8_t>(c));
    path = dir.file("WARS.DIR");
    WriteFileBytes(path, bytes);
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, 3);
  }
  std::string EntryText(std::int32_t index) {
    ReadEntry(state, index);
    return {state.EntryBuffer.begin(), state.EntryBuffer.end()};
  }

  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
  std::string path;
  std::vector<std::uint8_t> bytes;
};

TEST_F(SharedBytes, WriteIntoAnotherEntrysBytesAsksAndAppends) {
  ui.answer = false;
  state.EntryBuffer = BytesOf("ABCDEF");
  EXPECT_FALSE(UpdateWARfromStream(state, ui, 0));
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Do you want to continue?"});
  EXPECT_EQ(ui.status(), "ERROR! WHOLE.DAT shares its bytes with another entry");
  EXPECT_EQ(ArchiveBytes(state, path), bytes);

  ui.answer = true;
  state.EntryBuffer = BytesOf("ABCDEF");
  EXPECT_TRUE(UpdateWARfromStream(state, ui, 0));
  EXPECT_EQ(RecordInFile(state, path, 0).Offset, static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(EntryText(0), "ABCDEF");
  EXPECT_EQ(EntryText(1), "4567");
  EXPECT_EQ(EntryText(2), "01234567");
}

TEST_F(SharedBytes, ExactTwinChangesWithIt) {
  // Writing only the first 3 bytes of TWIN.DAT touches neither TAIL.DAT nor anything but its twin.
  state.EntryBuffer = BytesOf("xyz");
  EXPECT_TRUE(UpdateWARfromStream(state, ui, 2));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(EntryText(2), "xyz");
  EXPECT_EQ(EntryText(0), "xyz34567");
  EXPECT_EQ(EntryText(1), "4567");
  EXPECT_EQ(RecordInFile(state, path, 2).Size, 3);
}

}  // namespace
}  // namespace tarvex
