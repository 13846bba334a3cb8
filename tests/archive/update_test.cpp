#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <ostream>

#include "archive/entry_data.h"
#include "archive/entry_writes.h"
#include "archive/open_archive.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ArchiveBytes;
using testing::BytesOf;
using testing::ReadFileBytes;
using testing::RecordInFile;
using testing::TFakeFrontEnd;
using testing::TTempDir;

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("WARUPD.DIR");
    testing::WriteArchive(path,
                          {{"FIRST.STR", BytesOf("0123456789")}, {"SECOND.DAT", BytesOf("abc")}});
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, 2);
    originalSize = ArchiveBytes(state, path).size();
  }

  std::string Update(const std::string& bytes) {
    state.EntryBuffer = BytesOf(bytes);
    UpdateWARfromStream(state, ui, 0);
    return ui.status();
  }

  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
  std::string path;
  std::size_t originalSize = 0;
};

struct TInPlaceCase {
  std::string bytes;
  std::string expectedPrefix;
};

void PrintTo(const TInPlaceCase& c, std::ostream* os) {
  *os << '"' << c.bytes << "\" leaving \"" << c.expectedPrefix << '"';
}

TEST_F(UpdateTest, BytesThatFitAreWrittenInPlaceWithoutAQuestion) {
  const std::int32_t offset = state.WarEntries[0].Offset;
  const TInPlaceCase cases[] = {
      {"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"xyz", "xyzDEFGHIJ"}, {"", "xyzDEFGHIJ"}};
  for (const TInPlaceCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EXPECT_EQ(Update(c.bytes), "DONE! Tarvanix Data File Updated! - " +
                                   std::to_string(c.bytes.size()) + " bytes written.");
    const auto file = ArchiveBytes(state, path);
    EXPECT_EQ(file.size(), originalSize);
    EXPECT_EQ(std::string(file.begin() + offset, file.begin() + offset + 10), c.expectedPrefix);
    const TWarDirEntry record = RecordInFile(state, path, 0);
    EXPECT_EQ(record.Size, static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(record.Offset, offset);
    EXPECT_EQ(record.TextFlag, 1);  // written as held in memory
  }
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(UpdateTest, LongerBytesAreAppendedAfterYes) {
  EXPECT_EQ(Update("0123456789ABCDEF"), "DONE! Tarvanix Data File Updated! - 16 bytes written.");
  EXPECT_EQ(ui.statuses[1], "ERROR! Input file is bigger than the current entry");
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Do you want to continue?"});
  auto file = ArchiveBytes(state, path);
  EXPECT_EQ(file.size(), originalSize + 16);
  EXPECT_EQ(RecordInFile(state, path, 0).Offset, static_cast<std::int32_t>(originalSize));
  EXPECT_EQ(RecordInFile(state, path, 0).Size, 16);
  EXPECT_EQ(state.WarEntries[0], RecordInFile(state, path, 0));

  // Growing it again appends again, at the new end; the old bytes stay unreferenced.
  Update("0123456789ABCDEFGH");
  EXPECT_EQ(RecordInFile(state, path, 0).Offset, static_cast<std::int32_t>(originalSize + 16));
  EXPECT_EQ(ArchiveBytes(state, path).size(), originalSize + 16 + 18);

  // The next open finds the entry at its new place under the same index.
  TVarConst reopened(dir.path());
  state.WarStream.reset();
  OpenWarDIR(reopened, ui, path);
  ReadEntry(reopened, 0);
  EXPECT_EQ(reopened.EntryBuffer, BytesOf("0123456789ABCDEFGH"));
}

// A dry run: the writes are planned and told, one group after another, and nothing is written.
class TPlanningFrontEnd : public TFakeFrontEnd {
 public:
  struct TPlanned {
    std::int32_t index;
    std::int64_t offset, size;
    bool appended;
    bool operator==(const TPlanned&) const = default;
  };
  std::vector<TPlanned> planned;
  bool PlansOnly() const override { return true; }
  void PlannedWrite(std::int32_t index, std::int64_t offset, std::int64_t size,
                    bool appended) override {
    planned.push_back({index, offset, size, appended});
  }
};

TEST_F(UpdateTest, APlanningFrontEndIsToldEveryWriteAndNothingIsWritten) {
  // Through the open archive: Windows lets no other opener read it while it is held.
  const auto before = ArchiveBytes(state, path);
  const auto end = static_cast<std::int64_t>(originalSize);
  TPlanningFrontEnd planning;
  TEntryWrites writes(state, planning);
  const auto longer = BytesOf("0123456789ABCDEF");
  const auto shorter = BytesOf("x");
  ASSERT_TRUE(writes.Add(0, longer));
  writes.Flush();
  // The next group is planned as if the first were written: its append goes after the first.
  ASSERT_TRUE(writes.Add(1, longer));
  ASSERT_TRUE(writes.Add(0, shorter));
  writes.Flush();
  using TPlanned = TPlanningFrontEnd::TPlanned;
  EXPECT_EQ(
      planning.planned,
      (std::vector<TPlanned>{{0, end, 16, true}, {1, end + 16, 16, true}, {0, end, 1, false}}));
  EXPECT_EQ(ArchiveBytes(state, path), before);
  EXPECT_EQ(state.WarEntries[0].Offset, RecordInFile(state, path, 0).Offset);
  EXPECT_EQ(state.WarEntries[0].Size, 10);
  EXPECT_EQ(planning.statuses.size(), 2u);  // the two "bigger" notes, no "DONE!"
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(item.path().filename().string(), "WARUPD.DIR");
  }
}

TEST_F(UpdateTest, AppendRefusedWritesNothing) {
  const auto before = ArchiveBytes(state, path);
  ui.answer = false;
  EXPECT_EQ(Update("0123456789ABCDEF"), "ERROR! Input file is bigger than the current entry");
  EXPECT_EQ(ArchiveBytes(state, path), before);

  ui.answer = true;
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(15); };
  Update("0123456789ABCDEF");
  EXPECT_EQ(ui.errors.back(), "Error: ERROR! No free space on your disk\r\nUpdate Aborted!");
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(); };
  Update("0123456789ABCDEF");
  EXPECT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ArchiveBytes(state, path), before);
  EXPECT_EQ(state.WarEntries[0].Size, 10);
}

TEST_F(UpdateTest, AppendPastTheAddressableSizeIsRefused) {
  // A sparse archive just short of 2 GiB: 16 more bytes could not be addressed by the record.
  // Through the holder: Windows lets no other opener in.
  state.WarStream->Truncate(MaxArchiveBytes - 5);
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1ull << 40); };
  Update("0123456789ABCDEF");
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0],
            "Error: ERROR! The archive cannot grow past 2.147.483.647 bytes\r\nUpdate Aborted!");
  EXPECT_EQ(*RegularFileSize(path), static_cast<std::uint64_t>(MaxArchiveBytes - 5));
  EXPECT_EQ(RecordInFile(state, path, 0).Size, 10);
}

// The file size limit of a POSIX process.
#ifndef _WIN32
// With the process's file size limit at the archive's current size, appending fails while
// rewriting within the file still works: that shows which of the two writes comes first.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(UpdateTest, FailedAppendLeavesTheRecordInFileAndMemoryAsTheyWere) {
  const TWarDirEntry before = state.WarEntries[0];
  {
    FileSizeLimit limit(originalSize);
    state.EntryBuffer = BytesOf("0123456789ABCDEF");
    EXPECT_THROW(UpdateWARfromStream(state, ui, 0), StreamError);
  }
  EXPECT_EQ(state.WarEntries[0], before);
  EXPECT_EQ(RecordInFile(state, path, 0).Size, 10);
}

TEST_F(UpdateTest, FailedInPlaceWriteIsRolledBack) {
  // An entry that runs past the end of the file: its in-place bytes grow the file, which fails
  // after the record was written; the journal puts the record back.
  const auto before = ArchiveBytes(state, path);
  state.WarEntries[1].Size = 1000;
  {
    FileSizeLimit limit(originalSize);
    state.EntryBuffer.assign(500, 'z');
    EXPECT_THROW(UpdateWARfromStream(state, ui, 1), StreamError);
  }
  EXPECT_EQ(ArchiveBytes(state, path), before);
  EXPECT_EQ(state.WarEntries[1].Size, 1000);
  EXPECT_FALSE(FileExists(path + "-journal"));
}
#endif  // _WIN32

TEST_F(UpdateTest, ReadingAnEntryOutsideTheFileFailsAndLeavesNothing) {
  const std::pair<std::int32_t, std::int32_t> bad[] = {{-1, 100}, {10, -4}, {1000, 100}};
  for (auto [size, offset] : bad) {
    state.WarEntries[1].Size = size;
    state.WarEntries[1].Offset = offset;
    testing::RemoveWorkFile(state);
    EXPECT_THROW(ReadEntryToWorkFile(state, 1), StreamError) << size << " " << offset;
    EXPECT_TRUE(state.EntryBuffer.empty());
    EXPECT_FALSE(testing::WorkFileExists(state));
  }
}

}  // namespace
}  // namespace tarvex
