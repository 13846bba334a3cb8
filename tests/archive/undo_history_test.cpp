/*
 * Changes the entries of a small three-entry archive through UpdateWARfromStream and takes the
 * changes back with TUndoHistory::Undo, comparing the file's bytes, the records in memory, the
 * step count and the last status text. Updates and undos share one TVarConst, which holds the open
 * stream, the records and the history. The history goes into it before OpenWarDIR, and steps are
 * undone from the newest to the oldest. Later tests squeeze the history's byte limit, cut a kept
 * step short, or alter the archive through its own stream between a change and its undo.
 */
#include "archive/undo_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "support/file_io.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The archive gets a folder to itself, apart from the cache folder, so that listing it shows
    // whether a change or an undo left something beside the archive.
    std::filesystem::create_directory(dir.file("game"));
    path = dir.file("game/WARU.DIR");
    WriteArchive(path, {{"FIRST.STR", BytesOf("0123456789")},
                        {"TITLE.BMP", BytesOf("BMold-picture")},
                        {"LAST.DAT", BytesOf("abc")}});
    original = ArchiveBytes(state, path);
    Open(std::uint64_t{1} << 20);
  }

  // A test that wants another limit resets state.History before calling this: make_shared builds
  // the new history before the assignment lets go of the old one, and the two would otherwise
  // exist together over one cache folder.
  void Open(std::uint64_t limit) {
    state.History = std::make_shared<TUndoHistory>(dir.file("cache"), limit);
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, 3);
  }

  void Change(std::uint16_t index, const std::string& bytes) {
    state.EntryBuffer = BytesOf(bytes);
    ASSERT_TRUE(UpdateWARfromStream(state, ui, index));
  }

  // Returns the last status instead of Undo's bool, because the text tells an undone step from an
  // empty history and from one that was cut.
  std::string Undo() {
    state.History->Undo(state, ui);
    return ui.status();
  }

  // Goes into subfolders, since a history keeps its step files in a folder of its own under the
  // cache. Empty folders do not count, the order is whatever the file system gives, and the folder
  // has to exist or the iterator throws.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
      if (item.is_regular_file()) names.push_back(item.path().filename().string());
    }
    return names;
  }

  // What the archive lists and holds, read back from the file.
  std::vector<std::vector<std::uint8_t>> Entries() {
    TVarConst reader(dir.path());
    TFakeFrontEnd quiet;
    state.WarStream.reset();
    OpenWarDIR(reader, quiet, path);
    std::vector<std::vector<std::uint8_t>> entries;
    for (std::int32_t i = 0; i < reader.EntryCount; ++i) {
      ReadEntry(reader, i);
      entries.push_back(reader.EntryBuffer);
    }
    return entries;
  }

  // Declared before state, which is built from its path and is destroyed first, so the archive's
  // stream is let go before the folder's own destructor runs.
  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
  std::string path;
  std::vector<std::uint8_t> original;
};

TEST_F(UndoTest, UndoGoesBackChangeByChangeToTheArchiveAsOpened) {
  Change(1, "BMnew-picture");                // in place
  Change(0, "short");                        // shrink
  Change(1, "BMa-much-larger-new-picture");  // appended
  Change(2, "xyz");
  EXPECT_EQ(state.History->Steps(), 4u);
  // The old bytes are kept in the cache folder, never beside the archive.
  EXPECT_EQ(Names(dir.file("game")), std::vector<std::string>{"WARU.DIR"});
  EXPECT_EQ(Names(dir.file("cache")).size(), 4u);

  EXPECT_EQ(Undo(), "LAST.DAT restored");
  EXPECT_EQ(Undo(), "TITLE.BMP restored");
  // Entry 1 was changed twice. This undo takes back the append alone, so the bytes of the first
  // change show again, not those of the archive as opened.
  ReadEntry(state, 1);
  EXPECT_EQ(state.EntryBuffer, BytesOf("BMnew-picture"));
  EXPECT_EQ(Undo(), "FIRST.STR restored");
  EXPECT_EQ(state.WarEntries[0].Size, 10);
  EXPECT_EQ(Undo(), "TITLE.BMP restored");
  EXPECT_FALSE(state.History->Undo(state, ui));
  EXPECT_EQ(ui.status(), "Nothing to undo");
  EXPECT_GE(ui.listResets, 4);

  const std::vector<std::uint8_t> file = ArchiveBytes(state, path);
  // Appended bytes stay in the file; everything the old archive had is as it was.
  EXPECT_GT(file.size(), original.size());
  // std::equal with three iterators compares original.size() bytes and stops, which leaves the
  // appended tail out.
  EXPECT_TRUE(std::equal(original.begin(), original.end(), file.begin()));
  EXPECT_EQ(Names(dir.file("game")), std::vector<std::string>{"WARU.DIR"});
}

TEST_F(UndoTest, TheHistoryEndsWhenTheArchiveIsClosed) {
  Change(1, "BMnew-picture");
  // Opening an archive in the same state closes the one that was open, even if it is the same
  // file, and the steps go with their files in the cache. The change itself stays in the archive.
  OpenWarDIR(state, ui, path);
  EXPECT_EQ(state.History->Steps(), 0u);
  EXPECT_TRUE(Names(dir.file("cache")).empty());
  EXPECT_EQ(Undo(), "Nothing to undo");
  ReadEntry(state, 1);
  EXPECT_EQ(state.EntryBuffer, BytesOf("BMnew-picture"));
}

TEST_F(UndoTest, OldestStepsGoFirstPastTheLimit) {
  // Each journal here is a little over 100 bytes: two fit under 300, three do not.
  state.History.reset();
  Open(300);
  Change(0, "AAAAAAAAAA");
  Change(0, "BBBBBBBBBB");
  Change(0, "CCCCCCCCCC");
  EXPECT_EQ(state.History->Steps(), 2u);
  EXPECT_LE(state.History->BytesKept(), 300u);
  // The two undos bring back the B bytes and then the A bytes. The dropped step was the one
  // leading from the original digits to A, so the digits are out of reach.
  EXPECT_EQ(Undo(), "FIRST.STR restored");
  EXPECT_EQ(Undo(), "FIRST.STR restored");
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("AAAAAAAAAA"));
  // A history that has lost steps answers differently from one with no steps to lose, which says
  // "Nothing to undo".
  EXPECT_EQ(Undo(), "Undo can go back no further");
}

TEST_F(UndoTest, AStepLargerThanTheLimitCutsTheHistory) {
  // An append keeps only the old record (112 bytes of journal); overwriting the 13 bytes of
  // TITLE.BMP keeps them too (141 bytes).
  state.History.reset();
  Open(120);
  // 28 bytes against the 10 of FIRST.STR make this an append, and its 112 bytes of journal fit
  // under 120.
  Change(0, "appended: longer than before");
  EXPECT_EQ(state.History->Steps(), 1u);
  Change(1, "BMnew-picture");
  // The 141-byte step does not fit even alone. The older step goes too, although it would fit,
  // because undo works backwards and could not get past the change that was not kept.
  EXPECT_EQ(state.History->Steps(), 0u);
  EXPECT_EQ(Undo(), "Undo can go back no further");
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("appended: longer than before"));
}

TEST_F(UndoTest, HistoriesOfSessionsThatAreGoneAreRemoved) {
  const std::string cache = dir.file("cache");
  // The number in the folder's name is a process id. Linux gives out none above 4194304, so no
  // running process can own this one.
  std::filesystem::create_directories(cache + "/undo-999999999-dead");
  const std::string alive = cache + "/undo-" + std::to_string(::getpid()) + "-other";
  std::filesystem::create_directories(alive);
  // Both folders were made after SetUp had opened the archive, so it is this first change that has
  // to clear the dead one away.
  Change(0, "AAAAAAAAAA");
  EXPECT_FALSE(std::filesystem::exists(cache + "/undo-999999999-dead"));
  EXPECT_TRUE(std::filesystem::exists(alive));
}

TEST_F(UndoTest, ADamagedStepEndsTheHistoryWithoutWriting) {
  Change(0, "AAAAAAAAAA");
  Change(0, "BBBBBBBBBB");
  // Holds the cache folder, not a step. The loop looks below it for the second change's journal
  // and cuts it to 20 bytes, less than a single 48-byte record.
  const std::string newest = dir.file("cache");
  for (const auto& item : std::filesystem::recursive_directory_iterator(newest)) {
    if (item.is_regular_file() && item.path().filename() == "step-2") {
      std::filesystem::resize_file(item.path(), 20);
    }
  }
  const auto before = ArchiveBytes(state, path);
  // The newest step is tried first and found damaged. The older, undamaged one is dropped with it,
  // since it can only be reached through the newer.
  EXPECT_EQ(Undo(), "Undo can go back no further");
  EXPECT_EQ(ArchiveBytes(state, path), before);
  EXPECT_EQ(state.History->Steps(), 0u);
}

// Another program writes the archive after a change. Where it touched bytes the change wrote, Undo
// would put the old bytes over its work: it refuses, writes nothing and keeps the step, which
// goes back once those bytes are as the change left them again.
struct TBehindTheBackCase {
  // Also becomes the end of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* what;
  const char* newBytes;  // for TITLE.BMP
  // What the other program does, given the entry's record after the change.
  std::function<void(TWarFile&, const TWarDirEntry&)> meddle;
  bool refused;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TBehindTheBackCase& c, std::ostream* out) {
  *out << c.what;
}

class UndoBehindTheBack : public UndoTest,
                          public ::testing::WithParamInterface<TBehindTheBackCase> {};

TEST_P(UndoBehindTheBack, UndoNeverOverwritesAChangeItDidNotMake) {
  const TBehindTheBackCase& c = GetParam();
  Change(1, c.newBytes);
  const std::vector<std::uint8_t> changed = ArchiveBytes(state, path);
  c.meddle(*state.WarStream, state.WarEntries[1]);
  const std::vector<std::uint8_t> meddled = ArchiveBytes(state, path);
  ASSERT_NE(meddled, changed);

  const bool undone = state.History->Undo(state, ui);
  if (!c.refused) {
    EXPECT_TRUE(undone);
    EXPECT_EQ(ui.status(), "TITLE.BMP restored");
    return;
  }
  EXPECT_FALSE(undone);
  EXPECT_EQ(ui.status(),
            "TITLE.BMP was changed by another program since; Undo would overwrite that change");
  EXPECT_EQ(ArchiveBytes(state, path), meddled);
  EXPECT_EQ(state.History->Steps(), 1u);
  EXPECT_EQ(Names(dir.file("game")), std::vector<std::string>{"WARU.DIR"});

  // The bytes are put back as the change left them: the step still goes back.
  state.WarStream->WriteAt(0, changed);
  EXPECT_TRUE(state.History->Undo(state, ui));
  EXPECT_EQ(ui.status(), "TITLE.BMP restored");
  const std::vector<std::uint8_t> file = ArchiveBytes(state, path);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), file.begin()));
}

void FlipByte(TWarFile& file, std::int64_t at) {
  std::uint8_t byte = 0;
  file.ReadExactlyAt(at, {&byte, 1});
  // Flipping one bit gives a different byte whatever was there; on an ASCII letter it switches the
  // case.
  byte ^= 0x20;
  file.WriteAt(at, {&byte, 1});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoBehindTheBack,
    ::testing::Values(TBehindTheBackCase{"InPlaceBytes", "BMnew-picture",
                                         [](TWarFile& file, const TWarDirEntry& entry) {
                                           FlipByte(file, entry.Offset + 4);
                                         },
                                         true},
                      TBehindTheBackCase{"InPlaceRecord", "BMnew-picture",
                                         [](TWarFile& file, const TWarDirEntry&) {
                                           // Record 1 starts one record length into the file, so
                                           // TITLE.BMP becomes TiTLE.BMP there. The refusal still
                                           // says TITLE.BMP, so it does not take the name from the
                                           // altered record.
                                           FlipByte(file, WarRecordSize + 1);  // the name
                                         },
                                         true},
                      TBehindTheBackCase{"AppendedBytes", "BMa-much-larger-new-picture",
                                         [](TWarFile& file, const TWarDirEntry& entry) {
                                           FlipByte(file, entry.Offset + entry.Size - 1);
                                         },
                                         true},
                      TBehindTheBackCase{"AppendedBytesCutOff", "BMa-much-larger-new-picture",
                                         [](TWarFile& file, const TWarDirEntry& entry) {
                                           // Two of the 27 appended bytes remain, so the
                                           // comparison has to cope with a file that ends inside
                                           // the range it looks at.
                                           file.Truncate(entry.Offset + 2);
                                         },
                                         true},
                      // Bytes the change did not write are no reason to refuse.
                      TBehindTheBackCase{"AnotherEntry", "BMnew-picture",
                                         [](TWarFile& file, const TWarDirEntry& entry) {
                                           FlipByte(file, entry.Offset + entry.Size);  // LAST.DAT
                                         },
                                         false},
                      TBehindTheBackCase{"AppendedAfterTheChange", "BMa-much-larger-new-picture",
                                         [](TWarFile& file, const TWarDirEntry&) {
                                           const std::uint8_t more[] = {'x', 'y'};
                                           file.WriteAt(file.Size(), more);
                                         },
                                         false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tarvex
