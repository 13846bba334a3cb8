#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/text_editor.h"
#include "widgets/mru_file_list.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

constexpr const char* SaveQuestion = "Tarvanix Data EX v0.97: Save changes to NOTE.STR?";

// A window with NOTE.STR ("abc") shown in the editor, one recent file listed, and an archive and
// a pack file at hand for the commands that would drop the editor's changes.
class UnsavedTextTest : public TWindowTest {
 protected:
  void Start(int run) {
    const std::string tag = std::to_string(run);
    recent = temp.file("RECENT" + tag + ".DIR");
    WriteArchive(recent, {{"R.DAT", BytesOf("r")}});
    other = temp.file("OTHER" + tag + ".DIR");
    WriteArchive(other, {{"O.DAT", BytesOf("o")}});
    ReplaceSettingValues(RecentFilesKey(), {{"F0", recent}});
    MakeWindow<TF_Main>();
    exitCodes.clear();
    archive = OpenArchive({{"NOTE.STR", BytesOf("abc")}, {"MAP.DAT", BytesOf("x")}},
                          "WAR" + tag + ".DIR");
    ClickRow(0);
    ASSERT_EQ(Status(), "NOTE.STR Text Entry");
    dialogsBefore = services->opened.size();
  }
  // Deletes the first character: the text becomes "bc", which fits in place.
  void Edit() {
    window->M->moveCursor(QTextCursor::Start);
    QTest::keyClick(window->M, Qt::Key_Delete);
    ASSERT_TRUE(window->B_UpdateTxt->isEnabled());
  }
  QAction* RecentItem() const {
    for (QAction* item : window->M_File->actions()) {
      if (!item->menu()) continue;
      for (QAction* inner : item->menu()->actions()) {
        auto* recentItem = dynamic_cast<TMRUMenuItem*>(inner);
        if (recentItem && recentItem->ItemNumber == 1) return recentItem;
      }
    }
    return nullptr;
  }
  bool DialogShown() const { return services->opened.size() > dialogsBefore; }

  std::string archive;
  std::string recent;
  std::string other;
  std::size_t dialogsBefore = 0;
};

// Each way of leaving the edited text asks first. Yes writes the text and goes on, No drops it and
// goes on, Cancel stays where the text is, with nothing changed.
TEST_F(UnsavedTextTest, EveryWayOfLeavingTheTextAsksFirst) {
  struct Trigger {
    const char* what;
    std::function<void()> act;
    std::function<bool()> wentOn;
  };
  const Trigger triggers[] = {
      {"click on another entry", [this] { ClickRow(1); },
       [this] { return Status() == "MAP.DAT Unknown File Type"; }},
      {"key to another entry",
       [this] {
         window->LV->setFocus();
         QTest::keyClick(window->LV, Qt::Key_Down);
       },
       [this] { return Status() == "MAP.DAT Unknown File Type"; }},
      {"Open",
       [this] {
         services->openFiles.push_back(QString::fromStdString(other));
         window->M_OpenWarDir->trigger();
       },
       [this] { return state.WarFileName == other; }},
      {"recent file", [this] { RecentItem()->trigger(); },
       [this] { return state.WarFileName == recent; }},
      {"Load QVK Update Pack", [this] { window->M_LoadQVKUpdatePack->trigger(); },
       [this] { return DialogShown(); }},
      {"closing the window", [this] { window->close(); },
       [this] { return !window->isVisible() && exitCodes.size() == 1; }},
      {"Exit", [this] { window->M_Exit->trigger(); }, [this] { return exitCodes.size() == 1; }},
  };
  struct Outcome {
    TAnswer answer;
    bool goesOn;
    const char* stored;
  };
  const Outcome outcomes[] = {
      {TAnswer::Yes, true, "bc"}, {TAnswer::No, true, "abc"}, {TAnswer::Cancel, false, "abc"}};

  int run = 0;
  for (const Trigger& trigger : triggers) {
    for (const Outcome& outcome : outcomes) {
      SCOPED_TRACE(std::string(trigger.what) + ", answer " +
                   std::to_string(static_cast<int>(outcome.answer)));
      Start(++run);
      Edit();
      services->threeWayAnswers = {outcome.answer};
      trigger.act();
      EXPECT_EQ(services->questions, QStringList{SaveQuestion});
      EXPECT_EQ(trigger.wentOn(), outcome.goesOn);
      EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf(outcome.stored));
      if (outcome.goesOn) continue;
      // Stayed: the edited entry is current and alone selected, its changes still in the editor.
      EXPECT_EQ(state.WarFileName, archive);
      EXPECT_EQ(window->LV->currentRow(), 0);
      EXPECT_EQ(window->SelectedEntries(), std::vector<std::int32_t>{0});
      EXPECT_TRUE(window->isVisible());
      EXPECT_TRUE(exitCodes.empty());
      EXPECT_FALSE(DialogShown());
      EXPECT_EQ(window->MRU->Files, QStringList{QString::fromStdString(recent)});
      EXPECT_EQ(window->M->toPlainText(), "bc");
      EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
    }
  }
}

TEST_F(UnsavedTextTest, NoChangesNoQuestion) {
  Start(1);
  ClickRow(1);
  ClickRow(0);
  services->openFiles.push_back(QString::fromStdString(other));
  window->M_OpenWarDir->trigger();
  EXPECT_EQ(state.WarFileName, other);
  EXPECT_TRUE(services->questions.isEmpty());
}

// Discarded changes are gone from the editor too: a later Update cannot write them after all.
TEST_F(UnsavedTextTest, NoShowsTheStoredTextAgain) {
  Start(1);
  Edit();
  services->threeWayAnswers = {TAnswer::No};
  window->M_LoadQVKUpdatePack->trigger();
  EXPECT_EQ(window->M->toPlainText(), "abc");
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled());
}

// A longer text is appended only after "Do you want to continue?"; declined, nothing is written
// and the changes stay in the editor, whether Update was clicked or the save question said Yes.
TEST_F(UnsavedTextTest, AnUpdateThatDoesNotWriteKeepsTheChanges) {
  struct Row {
    const char* what;
    std::function<void()> act;
  };
  const Row rows[] = {
      {"Update", [this] { QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton); }},
      {"Yes, then a click on another entry",
       [this] {
         services->threeWayAnswers = {TAnswer::Yes};
         ClickRow(1);
       }},
      {"Yes, then closing the window",
       [this] {
         services->threeWayAnswers = {TAnswer::Yes};
         EXPECT_FALSE(window->close());
       }},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Start(++run);
    QTest::keyClicks(window->M, "XY");
    services->answer = false;
    row.act();
    EXPECT_TRUE(services->questions.endsWith("Tarvanix Data EX v0.97: Do you want to continue?"));
    EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("abc"));
    EXPECT_EQ(window->M->toPlainText(), "XYabc");
    EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
    EXPECT_EQ(window->LV->currentRow(), 0);
    EXPECT_TRUE(exitCodes.empty());
  }
}

}  // namespace
}  // namespace tarvex::testing
