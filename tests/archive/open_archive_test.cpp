#include "archive/open_archive.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <ostream>

#include "archive/war_file.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::RawRecord;
using testing::TFakeFrontEnd;
using testing::TTempDir;
using testing::WriteFileBytes;

class OpenArchiveTest : public ::testing::Test {
 protected:
  // An archive of raw records followed by `tail` bytes.
  std::string Write(const std::vector<std::vector<std::uint8_t>>& records, std::size_t tail = 0) {
    std::vector<std::uint8_t> bytes;
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    bytes.resize(bytes.size() + tail, 0xAA);
    const std::string path = dir.file("WARTEST.DIR");
    WriteFileBytes(path, bytes);
    return path;
  }

  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
};

TEST_F(OpenArchiveTest, ListsEntriesUntilTheRecordThatEndsTheRead) {
  testing::WriteArchive(dir.file("WAR1.DIR"),
                        {{"A.BMP", BytesOf("bmp")}, {"B.MIS", BytesOf("mission")}});
  OpenWarDIR(state, ui, dir.file("WAR1.DIR"));
  EXPECT_EQ(state.EntryCount, 2);
  EXPECT_EQ(ui.status(), "2 Entry Found");
  EXPECT_EQ(ui.caption, "WAR1.DIR - Tarvanix Data EX v0.97");
  EXPECT_EQ(ui.openFolder, dir.path() + "/");
  EXPECT_EQ(state.WarEntries[0].TextFlag, 0);
  EXPECT_EQ(state.WarEntries[1].TextFlag, 1);       // a text kind, whatever the file holds
  EXPECT_EQ(state.WarEntries[2].Size, 2147483647);  // the terminating record stays in the table
}

struct TStopCase {
  std::int32_t size, offset;
  int entries;
};

void PrintTo(const TStopCase& c, std::ostream* os) {
  *os << "Size " << c.size << ", Offset " << c.offset << ": " << c.entries << " entries";
}

// The stop test looks only at the record just read, comparing Offset and Size with the file size.
TEST_F(OpenArchiveTest, StopTest) {
  const std::int32_t fileSize = 3 * 48;
  const TStopCase cases[] = {
      {fileSize, fileSize, 1},  // both equal to the file's size: an entry
      {fileSize + 1, 0, 0},     // one byte more in Size ends the read
      {0, fileSize + 1, 0},     // one byte more in Offset ends the read
      {100, 100, 1},            // runs past the end, still an entry
      {-5, -1000, 1},           // negative values never stop
  };
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const std::string path = Write(
        {RawRecord("X", c.size, c.offset), RawRecord("", 1 << 30, 1 << 30), RawRecord("Z", 1, 1)});
    TVarConst fresh(dir.path());
    OpenWarDIR(fresh, ui, path);
    EXPECT_EQ(fresh.EntryCount, c.entries);
  }
}

TEST_F(OpenArchiveTest, ReadStopsAtAShortRecordAndWithinTheTable) {
  // 2 full records that pass, then 20 bytes: the short record ends the read.
  const std::string path = Write({RawRecord("A", 0, 0), RawRecord("B", 1, 1)}, 20);
  OpenWarDIR(state, ui, path);
  EXPECT_EQ(state.EntryCount, 2);

  // An empty file has no entries.
  const std::string empty = dir.file("EMPTY.DIR");
  WriteFileBytes(empty, {});
  OpenWarDIR(state, ui, empty);
  EXPECT_EQ(state.EntryCount, 0);
  EXPECT_EQ(ui.status(), "0 Entry Found");

  // Records that all pass the test: the table's last slot ends the read.
  std::vector<std::vector<std::uint8_t>> many(MaxWarEntries + 10, RawRecord("R", 0, 0));
  OpenWarDIR(state, ui, Write(many));
  EXPECT_EQ(state.EntryCount, MaxWarEntries - 1);
}

struct TLongCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::int64_t unread;
};

void PrintTo(const TLongCase& c, std::ostream* os) {
  *os << c.what;
}

// The records past the table's last slot that pass the stop test are counted, up to the one
// that fails it or the end of the file, and the open says how many were not read.
TEST_F(OpenArchiveTest, RecordsThatTheTableCannotHoldAreCountedAndSaid) {
  std::vector<std::uint8_t> cutShort;
  for (int i = 0; i < MaxWarEntries + 10; ++i) {
    const auto record = RawRecord("R", 0, 0);
    cutShort.insert(cutShort.end(), record.begin(), record.end());
  }
  cutShort.resize(cutShort.size() + 20, 0xAA);
  const TLongCase cases[] = {
      {"as many as the table holds", testing::LongDirectoryArchive(3000), 0},
      {"one more", testing::LongDirectoryArchive(3001), 1},
      {"a chunk's worth more", testing::LongDirectoryArchive(3000 + 1024), 1024},
      {"ten times as many", testing::LongDirectoryArchive(30000), 27000},
      {"up to a record cut short", cutShort, 11},
  };
  for (const TLongCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const std::string path = dir.file("WARLONG.DIR");
    state.WarStream.reset();  // Windows lets no one write a file held open
    WriteFileBytes(path, c.bytes);
    TFakeFrontEnd shown;
    OpenWarDIR(state, shown, path);
    EXPECT_EQ(state.EntryCount, MaxWarEntries - 1);
    EXPECT_EQ(state.UnreadRecords, c.unread);
    if (c.unread == 0) {
      EXPECT_EQ(shown.status(), "3000 Entry Found");
      EXPECT_TRUE(shown.messages.empty());
      continue;
    }
    const std::string count = std::to_string(c.unread);
    EXPECT_EQ(shown.status(), "3000 Entry Found - " + count +
                                  (c.unread == 1 ? " record not read" : " records not read"));
    EXPECT_EQ(shown.messages,
              std::vector<std::string>{
                  "WARLONG.DIR: the directory goes on past the 3000 entries the table holds; " +
                  count + (c.unread == 1 ? " more record was" : " more records were") +
                  " not read, and only the first 3000 entries are listed"});
  }
  // The next archive that fits says nothing of it.
  testing::WriteArchive(dir.file("WAR1.DIR"), {{"A", BytesOf("a")}});
  OpenWarDIR(state, ui, dir.file("WAR1.DIR"));
  EXPECT_EQ(state.UnreadRecords, 0);
  EXPECT_EQ(ui.status(), "1 Entry Found");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenArchiveTest, FirstRecordBeyondTheFileGivesAnEmptyOpenArchive) {
  const std::string path = Write({RawRecord("BIG", 1000, 0)});
  OpenWarDIR(state, ui, path);
  EXPECT_EQ(state.EntryCount, 0);
  EXPECT_EQ(ui.status(), "0 Entry Found");
  EXPECT_TRUE(state.WarStream);
  EXPECT_EQ(ui.caption, "WARTEST.DIR - Tarvanix Data EX v0.97");
}

TEST_F(OpenArchiveTest, MissingFileKeepsTheOpenArchive) {
  testing::WriteArchive(dir.file("WAR1.DIR"), {{"A", BytesOf("a")}});
  OpenWarDIR(state, ui, dir.file("WAR1.DIR"));
  OpenWarDIR(state, ui, dir.file("GONE.DIR"));
  EXPECT_EQ(ui.status(), "File " + dir.file("GONE.DIR") + " NOT FOUND!");
  EXPECT_EQ(state.EntryCount, 1);
  EXPECT_EQ(state.WarFileName, dir.file("WAR1.DIR"));
  // A folder is no file either.
  std::filesystem::create_directory(dir.file("FOLDER.DIR"));
  OpenWarDIR(state, ui, dir.file("FOLDER.DIR"));
  EXPECT_EQ(ui.status(), "File " + dir.file("FOLDER.DIR") + " NOT FOUND!");
  EXPECT_EQ(state.EntryCount, 1);
  EXPECT_TRUE(state.WarStream);
}

TEST_F(OpenArchiveTest, CancelledDialogChangesNothing) {
  OpenWarDIR(state, ui);
  EXPECT_EQ(ui.openFilters, std::vector<std::string>{"Tarvanix DIR Data File|*.dir"});
  EXPECT_TRUE(ui.statuses.empty());
  EXPECT_FALSE(state.WarStream);
}

TEST_F(OpenArchiveTest, OpeningIsExclusive) {
  const std::string path = dir.file("WAR1.DIR");
  testing::WriteArchive(path, {{"A", BytesOf("a")}});
  OpenWarDIR(state, ui, path);
  TVarConst other(dir.path());
  TFakeFrontEnd otherUi;
  try {
    OpenWarDIR(other, otherUi, path);
    FAIL() << "a second opener got the archive";
  } catch (const StreamError& error) {
    EXPECT_STREQ(error.what(), ("Cannot open file " + path + ": it is in use").c_str());
  }
  EXPECT_EQ(other.EntryCount, 0);
  // Reopening the same archive from the same state closes it first, so that works.
  OpenWarDIR(state, ui, path);
  EXPECT_EQ(state.EntryCount, 1);
}

// A Unix domain socket in the archive's place.
#ifndef _WIN32
TEST_F(OpenArchiveTest, FileThatCannotBeOpenedForWritingIsReported) {
  // A socket named like an archive exists but cannot be opened for reading and writing.
  const std::string socketPath = dir.file("SOCKET.DIR");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  try {
    OpenWarDIR(state, ui, socketPath);
    FAIL() << "a socket was opened as an archive";
  } catch (const StreamError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file " + socketPath + ": it is not a regular file");
  }
  ::close(listener);
  EXPECT_EQ(state.WarFileName, socketPath);
  EXPECT_FALSE(state.WarStream);
  EXPECT_EQ(state.EntryCount, 0);
}
#endif  // _WIN32

// What is no archive is refused at the open, before a journal could be made beside it, and
// without waiting for a writer at the other end of a FIFO.
TEST(WarFileOpen, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TTempDir dir;
  struct Case {
    const char* what;
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {{"a folder", dir.file("FOLDER.DIR"), ": it is a folder"}};
  std::filesystem::create_directory(cases.back().path);
#ifndef _WIN32
  cases.push_back({"a FIFO", dir.file("FIFO.DIR"), ": it is not a regular file"});
  ASSERT_EQ(::mkfifo(cases.back().path.c_str(), 0600), 0);
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool exclusive : {true, false}) {
      try {
        if (exclusive) {
          TWarFile::OpenExclusive(c.path);
        } else {
          TWarFile::OpenShared(c.path);
        }
        ADD_FAILURE() << "opened as an archive";
      } catch (const StreamError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + c.path + c.reason);
      }
      EXPECT_FALSE(std::filesystem::exists(c.path + "-journal"));
    }
  }
#ifndef _WIN32
  // A device, only ever read: its folder is not ours, so the journal's absence says nothing.
  try {
    TWarFile::OpenShared("/dev/zero");
    ADD_FAILURE() << "a device was opened as an archive";
  } catch (const StreamError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file /dev/zero: it is not a regular file");
  }
#endif
}

}  // namespace
}  // namespace tarvex
