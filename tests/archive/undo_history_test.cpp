#include "archive/undo_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
    std::filesystem::create_directory(dir.file("game"));
    path = dir.file("game/WARU.DIR");
    WriteArchive(path, {{"FIRST.STR", BytesOf("0123456789")},
                        {"TITLE.BMP", BytesOf("BMold-picture")},
                        {"LAST.DAT", BytesOf("abc")}});
    original = ArchiveBytes(state, path);
    Open(std::uint64_t{1} << 20);
  }

  void Open(std::uint64_t limit) {
    state.History = std::make_shared<TUndoHistory>(dir.file("cache"), limit);
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, 3);
  }

  void Change(std::uint16_t index, const std::string& bytes) {
    state.EntryBuffer = BytesOf(bytes);
    ASSERT_TRUE(UpdateWARfromStream(state, ui, index));
  }

  std::string Undo() {
    state.History->Undo(state, ui);
    return ui.status();
  }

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
  EXPECT_TRUE(std::equal(original.begin(), original.end(), file.begin()));
  EXPECT_EQ(Names(dir.file("game")), std::vector<std::string>{"WARU.DIR"});
}

TEST_F(UndoTest, TheHistoryEndsWhenTheArchiveIsClosed) {
  Change(1, "BMnew-picture");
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
  EXPECT_EQ(Undo(), "FIRST.STR restored");
  EXPECT_EQ(Undo(), "FIRST.STR restored");
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("AAAAAAAAAA"));
  EXPECT_EQ(Undo(), "Undo can go back no further");
}

TEST_F(UndoTest, AStepLargerThanTheLimitCutsTheHistory) {
  // An append keeps only the old record (112 bytes of journal); overwriting the 13 bytes of
  // TITLE.BMP keeps them too (141 bytes).
  state.History.reset();
  Open(120);
  Change(0, "appended: longer than before");
  EXPECT_EQ(state.History->Steps(), 1u);
  Change(1, "BMnew-picture");
  EXPECT_EQ(state.History->Steps(), 0u);
  EXPECT_EQ(Undo(), "Undo can go back no further");
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("appended: longer than before"));
}

TEST_F(UndoTest, HistoriesOfSessionsThatAreGoneAreRemoved) {
  const std::string cache = dir.file("cache");
  std::filesystem::create_directories(cache + "/undo-999999999-dead");
  const std::string alive = cache + "/undo-" + std::to_string(::getpid()) + "-other";
  std::filesystem::create_directories(alive);
  Change(0, "AAAAAAAAAA");
  EXPECT_FALSE(std::filesystem::exists(cache + "/undo-999999999-dead"));
  EXPECT_TRUE(std::filesystem::exists(alive));
}

TEST_F(UndoTest, ADamagedStepEndsTheHistoryWithoutWriting) {
  Change(0, "AAAAAAAAAA");
  Change(0, "BBBBBBBBBB");
  const std::string newest = dir.file("cache");
  for (const auto& item : std::filesystem::recursive_directory_iterator(newest)) {
    if (item.is_regular_file() && item.path().filename() == "step-2") {
      std::filesystem::resize_file(item.path(), 20);
    }
  }
  const auto before = ArchiveBytes(state, path);
  EXPECT_EQ(Undo(), "Undo can go back no further");
  EXPECT_EQ(ArchiveBytes(state, path), before);
  EXPECT_EQ(state.History->Steps(), 0u);
}

}  // namespace
}  // namespace tarvex
