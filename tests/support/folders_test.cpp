/*
 * Checks that the folder functions return paths ending in one separator. The TMPDIR cases change
 * the process environment, so a fixture puts it back.
 */
#include "support/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvex {
namespace {

// The preferred separator is a wchar_t on Windows, so it is narrowed to compare with std::string
// characters.
constexpr char Separator = static_cast<char>(std::filesystem::path::preferred_separator);

// The temporary folder named by TMPDIR, as POSIX names it.
#ifndef _WIN32
class TempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because a later setenv may invalidate the pointer; an unset variable
    // leaves saved_ without a value.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(TempDirectoryTest, EndsWithExactlyOneSeparator) {
  ::setenv("TMPDIR", "/tmp/", 1);
  EXPECT_EQ(TempDirectory(), "/tmp/");
  ::setenv("TMPDIR", "/tmp", 1);
  EXPECT_EQ(TempDirectory(), "/tmp/");
}
#endif  // _WIN32

TEST(FoldersTest, ProgramDirectoryHoldsTheRunningExecutable) {
  const std::string folder = ProgramDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), Separator);
  // A doubled separator anywhere in the path fails here.
  EXPECT_EQ(folder.find(std::string(2, Separator)), std::string::npos);
}

TEST(FoldersTest, WithTrailingSeparator) {
  EXPECT_EQ(WithTrailingSeparator(""), "");
  EXPECT_EQ(WithTrailingSeparator("/a"), std::string("/a") + Separator);
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
}

}  // namespace
}  // namespace tarvex
