#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/archive_files.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// A journal that another user of the folder could have written is left alone by the open, and
// the window offers to set it aside so that changes can be written again.
class JournalWindowTest : public TWindowTest {
 protected:
  // Opens an archive beside which every user may write its journal.
  std::string OpenBesideAPlantedJournal(bool setAside) {
    const std::string path = temp.file("WAR1.DIR");
    WriteArchive(path, {{"NOTE.STR", BytesOf("abc")}});
    journal = path + "-journal";
    WriteFileBytes(journal, BytesOf("planted"));
    namespace fs = std::filesystem;
    fs::permissions(journal, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
    services->answer = setAside;
    services->openFiles.push_back(QString::fromStdString(path));
    window->Command([this] { window->OpenWarDIR(); });
    return path;
  }
  std::string journal;
};

TEST_F(JournalWindowTest, TheOpenAsksToSetAForeignJournalAsideAndDoesSoOnYes) {
  OpenBesideAPlantedJournal(true);
  ASSERT_EQ(services->questions.size(), 1);
  EXPECT_TRUE(services->questions[0].contains(
      QString::fromStdString(journal + " is not a journal to trust (other users may write it)")))
      << services->questions[0].toStdString();
  EXPECT_TRUE(services->questions[0].contains("Set it aside?"));
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(ReadFileBytes(journal + ".foreign-1"), BytesOf("planted"));
  EXPECT_EQ(Status().toStdString(), journal + " set aside as " + journal + ".foreign-1");
}

TEST_F(JournalWindowTest, NoLeavesTheJournalWhereItIsAndSaysWhy) {
  OpenBesideAPlantedJournal(false);
  EXPECT_EQ(services->questions.size(), 1);
  EXPECT_EQ(ReadFileBytes(journal), BytesOf("planted"));
  EXPECT_FALSE(std::filesystem::exists(journal + ".foreign-1"));
  EXPECT_TRUE(Status().startsWith(QString::fromStdString(
      "WAR1.DIR: " + journal + " is not a journal to trust (other users may write it)")))
      << Status().toStdString();
}

}  // namespace
}  // namespace tarvex::testing
