/*
 * Exercises the way TPackFile replaces a pack on disk. Writes are begun, made and committed one
 * pass at a time, and can be read back between passes, but the pack's own path changes hands only
 * when Place is called. The tests compare the final bytes and check that no temporary file stays
 * beside the pack.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "packs/pack_file.h"
#include "support/file_io.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::ReadFileBytes;
using testing::TTempDir;
using testing::WriteFileBytes;

// Writes `passes` versions of the pack, as the zip writer commits each addition, and places the
// last one.
void BuildPack(const std::string& packPath, const std::vector<std::string>& passes) {
  TPackFile pack(packPath);
  // A pass writes its whole text from offset 0 and reads it back after the commit, before the next
  // one begins. A failed ASSERT leaves this helper but not the test that called it.
  for (const std::string& pass : passes) {
    ASSERT_EQ(pack.BeginWrite(), 0);
    const std::vector<std::uint8_t> bytes = BytesOf(pass);
    ASSERT_EQ(pack.WriteAt(0, bytes), 0);
    ASSERT_EQ(pack.CommitWrite(), 0);
    std::vector<std::uint8_t> back(bytes.size());
    ASSERT_EQ(pack.ReadAt(0, back), 0);
    EXPECT_EQ(back, bytes);
  }
  pack.Place();
}

TEST(PackReplaceTest, ANewPackTakesThePlaceOfAnOldOneAndLeavesNothingBeside) {
  TTempDir dir;
  const struct {
    const char* what;
    bool oldPack;
    std::vector<std::string> passes;
  } cases[] = {
      {"a new name", false, {"PK one pass\x0A\x1A"}},
      {"over an old pack", true, {"PK one pass\x0D\x0A"}},
      {"over an old pack, written in three passes", true, {"PK 1", "PK 1 2\x1A", "PK 1 2 3\x0A"}},
  };
  for (const auto& c : cases) {
    const std::string packPath = dir.file("UPDATE.QVK");
    RemoveFileIfPresent(packPath);
    // The old text is longer than any new one, so a tail left over from writing in place would
    // show up in the comparison.
    if (c.oldPack) WriteFileBytes(packPath, BytesOf("the old pack, longer than the new"));
    BuildPack(packPath, c.passes);
    EXPECT_EQ(ReadFileBytes(packPath), BytesOf(c.passes.back())) << c.what;
    EXPECT_FALSE(FileExists(TemporaryPackPath(packPath))) << c.what;
  }
}

TEST(PackReplaceTest, ABuildThatIsNotPlacedLeavesTheOldPackAsItWas) {
  TTempDir dir;
  const std::string packPath = dir.file("UPDATE.QVK");
  WriteFileBytes(packPath, BytesOf("old"));
  {
    // The inner block destroys the pack after a commit but without Place, so the checks below see
    // what the destructor leaves.
    TPackFile pack(packPath);
    ASSERT_EQ(pack.BeginWrite(), 0);
    ASSERT_EQ(pack.WriteAt(0, BytesOf("half a new pack")), 0);
    ASSERT_EQ(pack.CommitWrite(), 0);
  }
  EXPECT_EQ(ReadFileBytes(packPath), BytesOf("old"));
  EXPECT_FALSE(FileExists(TemporaryPackPath(packPath)));
}

}  // namespace
}  // namespace tarvex
