/*
 * Checks the copying of a stretch of one file into another at a given offset, and which files may
 * serve as a source. Each copy case runs through both CopyStretchAt and CopyStretchThroughBuffer,
 * which must agree on the result and on the bytes written. The fixture keeps the files in a unique
 * folder that lives as long as one test.
 */
#include "support/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/stream_error.h"

namespace tarvex {
namespace {

class FileCopyTest : public ::testing::Test {
 protected:
  FileCopyTest() {
    folder = platform::MakeUniqueFolder(
        (std::filesystem::temp_directory_path() / "tarvex-copy-").string());
    // With an empty folder name, Write would put its files in the root folder. ASSERT cannot be
    // used in a constructor, so the program stops here.
    if (folder.empty()) std::abort();
  }
  ~FileCopyTest() override { std::filesystem::remove_all(folder); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string folder;
};

TEST_F(FileCopyTest, CopiesAStretchToAnOffsetAndFailsWhenTheSourceEndsEarly) {
  struct Case {
    std::uint64_t from;
    std::uint64_t count;
    std::uint64_t to;
    bool copied;
    const char* after;
  };
  // The second case puts "234" over "efg" at offset 4; the fourth writes at the target's end and
  // makes it longer. The last two ask for more than the ten source bytes hold. After a failure the
  // target's contents are not checked, hence the null.
  const Case cases[] = {
      {0, 10, 0, true, "0123456789"}, {2, 3, 4, true, "abcd234hij"},
      {0, 0, 3, true, "abcdefghij"},  {8, 2, 10, true, "abcdefghij89"},
      {5, 6, 0, false, nullptr},      {11, 1, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    const std::string source = Write("source", "0123456789");
    const std::string target = Write("target", "abcdefghij");
    const TSourceFile from(source, std::nullopt);
    platform::TFile to = platform::OpenFile(platform::Utf8Path(target), platform::WriteOnly);
    ASSERT_TRUE(to.IsOpen());
    for (const bool kernel : {true, false}) {
      // Undoes the copy of the round before. The stream empties the file in place and does not
      // replace it, so the open handle `to` still refers to it.
      Write("target", "abcdefghij");
      const TFileStretch stretch{from.Whole().file, c.from, c.count};
      EXPECT_EQ(
          kernel ? CopyStretchAt(stretch, to, c.to) : CopyStretchThroughBuffer(stretch, to, c.to),
          c.copied)
          << c.from << " kernel " << kernel;
      if (c.after) {
        EXPECT_EQ(Read(target), c.after) << c.from << " " << c.count << " kernel " << kernel;
      }
    }
  }
}

TEST_F(FileCopyTest, ASourceMustBeARegularFileOtherThanTheRefusedOne) {
  const std::string file = Write("file", "bytes");
  const TSourceFile source(file, std::nullopt);
  EXPECT_EQ(source.Size(), 5u);
  EXPECT_EQ(source.Whole().count, 5u);

  // A regular file that could be opened, refused purely for being the one whose id is passed in.
  const std::optional<TFileId> self =
      FileIdOf(platform::OpenFile(platform::Utf8Path(file), platform::ReadOnly));
  ASSERT_TRUE(self);
  std::vector<std::pair<std::string, std::optional<TFileId>>> refused = {
      {file, self}, {folder, std::nullopt}, {folder + "/missing", std::nullopt}};
#ifndef _WIN32
  // A plain open of a FIFO for reading waits for a writer, and there is none, so a source that
  // opened it that way would hang the test.
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  refused.push_back({fifo, std::nullopt});
#endif
  for (const auto& [path, id] : refused) {
    try {
      TSourceFile opened(path, id);
      ADD_FAILURE() << path;
    } catch (const StreamError& error) {
      EXPECT_EQ(error.Text(), "Cannot open file " + path);
    }
  }
}

}  // namespace
}  // namespace tarvex
