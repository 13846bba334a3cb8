#include "archive/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <ostream>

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

// The case's name, not a dump of its bytes, in the test's name.
void PrintTo(const SweepCase& c, std::ostream* out) {
  *out << c.what;
}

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
    // The journal's writes and syncs, the archive's, and the move into the cache.
    EXPECT_GE(SweepFaults(path, archive, withHistory(1, "BMBITMAP-BYTES-HERE")), 8u);
  }
  {
    SCOPED_TRACE("undo in place");
    EXPECT_GE(SweepFaults(path, archive, undo, TSweepCheck::WholeArchive,
                          withHistory(1, "BMBITMAP-BYTES-HERE")),
              8u);
  }
  {
    SCOPED_TRACE("undo of an append");
    EXPECT_GE(SweepFaults(path, archive, undo, TSweepCheck::WholeArchive,
                          withHistory(0, "a text longer than the old one")),
              8u);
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
  void InterruptAt(std::uint64_t step) { InterruptAt(step, path); }
  void InterruptAt(std::uint64_t step, const std::string& through) {
    TVarConst state(dir.path());
    OpenWarDIR(state, ui, through);
    state.EntryBuffer = BytesOf("BMshort");
    faults::Arm(step, faults::TFault::FailFromHere);
    EXPECT_THROW(UpdateWARfromStream(state, ui, 1), StreamError);
    faults::Disarm();
  }

  std::string OpenStatus() { return OpenStatus(path); }
  std::string OpenStatus(const std::string& through) {
    TVarConst state(dir.path());
    TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, through);
    return frontEnd.status();
  }

  // The message of the write of entry 0 refused, or empty when it was written.
  std::string RefusedWrite() {
    TVarConst state(dir.path());
    OpenWarDIR(state, ui, path);
    state.EntryBuffer = BytesOf("x");
    try {
      UpdateWARfromStream(state, ui, 0);
    } catch (const StreamError& error) {
      return error.what();
    }
    return {};
  }

  // A whole journal of this archive that would put its original bytes back, beside an archive
  // changed since by the very write it was made for: played back, it changes the archive back.
  std::vector<std::uint8_t> StaleJournal() {
    InterruptAt(9);
    std::vector<std::uint8_t> bytes = ReadFileBytes(journal);
    std::filesystem::remove(journal);
    TVarConst state(dir.path());
    OpenWarDIR(state, ui, path);
    state.EntryBuffer = BytesOf("BMshort");
    EXPECT_TRUE(UpdateWARfromStream(state, ui, 1));
    return bytes;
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
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + copy +
                                             "-journal: a file of that name is not the journal "
                                             "of this archive; the archive was not changed");
  }
  EXPECT_EQ(ArchiveBytes(state, copy), copyBytes);
}

std::string LeftAlone(const std::string& name, const std::string& journal,
                      const std::string& reason) {
  return name + ": " + journal + " is not a journal to trust (" + reason +
         "); it was left alone, and no change can be written until it is removed - 3 Entry Found";
}

std::string Blocked(const std::string& journal, const std::string& reason) {
  return "Cannot create file " + journal + ": a file of that name is not a journal to trust (" +
         reason + "); the archive was not changed";
}

// A journal that another user of a shared folder could have put there, or could still change, is
// never played back: its bytes would go into the archive.
TEST_F(JournalTest, OnlyAJournalOfOneNameOnlyItsOwnerMayWriteIsPlayedBack) {
  const std::vector<std::uint8_t> stale = StaleJournal();
  const std::vector<std::uint8_t> changed = ReadFileBytes(path);
  ASSERT_NE(changed, original);
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const std::string& journal, const std::string& elsewhere)> plant;
    const char* reason;
  } cases[] = {
#ifndef _WIN32
      {"writable by all",
       [&](const std::string& j, const std::string&) {
         WriteFileBytes(j, stale);
         fs::permissions(j, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
       },
       "other users may write it"},
      {"writable by the group",
       [&](const std::string& j, const std::string&) {
         WriteFileBytes(j, stale);
         fs::permissions(j,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
       },
       "other users may write it"},
      {"a symbolic link",
       [&](const std::string& j, const std::string& elsewhere) {
         WriteFileBytes(elsewhere, stale);
         fs::create_symlink(elsewhere, j);
       },
       "it is a symbolic link"},
      {"a FIFO", [&](const std::string& j, const std::string&) { ::mkfifo(j.c_str(), 0600); },
       "it is not a regular file"},
#endif
      {"two names",
       [&](const std::string& j, const std::string& elsewhere) {
         WriteFileBytes(j, stale);
         fs::create_hard_link(j, elsewhere);
       },
       "it has more than one name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string elsewhere = dir.file("planted");
    c.plant(journal, elsewhere);
    EXPECT_EQ(OpenStatus(), LeftAlone("WARJ.DIR", journal, c.reason));
    EXPECT_EQ(ReadFileBytes(path), changed);
    EXPECT_EQ(RefusedWrite(), Blocked(journal, c.reason));
    EXPECT_EQ(ReadFileBytes(path), changed);
    EXPECT_TRUE(fs::exists(fs::symlink_status(journal)));
    fs::remove(journal);
    fs::remove(elsewhere);
  }
}

#ifndef _WIN32
TEST_F(JournalTest, AJournalOfAnotherUserIsLeftAloneAndOneOfTheArchivesOwnerPlayedBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to plant the journal as";
  const std::vector<std::uint8_t> stale = StaleJournal();
  const std::vector<std::uint8_t> changed = ReadFileBytes(path);
  WriteFileBytes(journal, stale);
  ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
  ASSERT_EQ(::chown(journal.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(OpenStatus(), LeftAlone("WARJ.DIR", journal, "it belongs to another user"));
  EXPECT_EQ(ReadFileBytes(path), changed);
  EXPECT_EQ(RefusedWrite(), Blocked(journal, "it belongs to another user"));
  EXPECT_EQ(ReadFileBytes(path), changed);

  // The archive's own owner wrote it: the write it undoes is one that owner could make anyway.
  ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(OpenStatus(), "WARJ.DIR restored after an interrupted write - 3 Entry Found");
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_FALSE(FileExists(journal));
}
#endif

// Whatever name the archive is opened by, its journal lies beside the file itself.
#ifndef _WIN32
TEST_F(JournalTest, OneJournalWhateverTheSpellingThatOpenedTheArchive) {
  std::filesystem::create_directory(dir.file("elsewhere"));
  const std::string link = dir.file("elsewhere") + Separator + "LINK.DIR";
  std::filesystem::create_symlink(path, link);
  {
    SCOPED_TRACE("a write through the link, then an open by the real name");
    InterruptAt(10, link);
    EXPECT_FALSE(std::filesystem::exists(link + "-journal"));
    ASSERT_TRUE(FileExists(journal));
    EXPECT_NE(ReadFileBytes(path), original);
    EXPECT_EQ(OpenStatus(path), "WARJ.DIR restored after an interrupted write - 3 Entry Found");
    EXPECT_EQ(ReadFileBytes(path), original);
  }
  {
    SCOPED_TRACE("a write by the real name, then an open through the link");
    InterruptAt(10, path);
    EXPECT_NE(ReadFileBytes(path), original);
    EXPECT_EQ(OpenStatus(link), "LINK.DIR restored after an interrupted write - 3 Entry Found");
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_FALSE(FileExists(journal));
  }
}
#endif

// A file of several names has no one place for its journal: it is read, never written.
TEST_F(JournalTest, AnArchiveOfSeveralNamesIsNotChanged) {
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::filesystem::create_hard_link(path, dir.file("elsewhere") + Separator + "WARJ.DIR");
  EXPECT_EQ(OpenStatus(),
            "WARJ.DIR: it has 2 names (hard links), so no change can be written: "
            "an open by another name would not find its journal - 3 Entry Found");
  EXPECT_EQ(RefusedWrite(), "Cannot change file " + path +
                                ": it has 2 names (hard links), and an open by another name would "
                                "not find its journal; the archive was not changed");
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_FALSE(FileExists(journal));
}

TEST_F(JournalTest, AJournalLeftAloneIsSetAsideOnlyWhenTheUserSaysSo) {
  const std::vector<std::uint8_t> stale = StaleJournal();
  const std::vector<std::uint8_t> changed = ReadFileBytes(path);
  std::filesystem::create_directory(journal + ".foreign-1");  // a name already taken
  WriteFileBytes(journal, stale);
  std::filesystem::create_hard_link(journal, dir.file("planted"));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TVarConst state(dir.path());
    TFakeFrontEnd frontEnd;
    frontEnd.answer = yes;
    OpenWarDIR(state, frontEnd, path);
    ASSERT_TRUE(state.ForeignJournal);
    EXPECT_EQ(OfferToSetJournalAside(state, frontEnd), yes);
    EXPECT_EQ(
        frontEnd.questions,
        std::vector<std::string>{journal +
                                 " is not a journal to trust (it has more than one name), and no "
                                 "change can be written while it is there.\r\nSet it aside? It is "
                                 "renamed to " +
                                 journal + ".foreign-1 (or the next free number), not deleted."});
    EXPECT_EQ(FileExists(journal), !yes);
    // Asked once per open: a later command that opens nothing (a cancelled dialog) asks no more.
    EXPECT_FALSE(OfferToSetJournalAside(state, frontEnd));
    EXPECT_EQ(frontEnd.questions.size(), 1u);
    if (yes) {
      EXPECT_EQ(frontEnd.status(), journal + " set aside as " + journal + ".foreign-2");
      EXPECT_EQ(ReadFileBytes(journal + ".foreign-2"), stale);
      EXPECT_TRUE(std::filesystem::is_directory(journal + ".foreign-1"));
      state.EntryBuffer = BytesOf("x");
      EXPECT_TRUE(UpdateWARfromStream(state, frontEnd, 0));
    }
  }
  EXPECT_NE(ReadFileBytes(path), changed);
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
