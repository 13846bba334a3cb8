#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "archive/entry_data.h"
#include "archive/undo_history.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

using D = TEntryDifference;

class CompareWindowTest : public TWindowTest {
 protected:
  CompareWindowTest() { state.History = std::make_shared<TUndoHistory>(temp.file("cache")); }
  // The older archive, and the open one: B.DAT changed, NEW.WAV added, GONE.PCX removed.
  void SetUp() override {
    WriteArchive(older, {{"A.TXT", BytesOf("a")},
                         {"B.DAT", BytesOf("b")},
                         {"GONE.PCX", BytesOf("g")},
                         {"C.BMP", BytesOf("c")}});
    newer = OpenArchive({{"B.DAT", BytesOf("B")},
                         {"A.TXT", BytesOf("a")},
                         {"NEW.WAV", BytesOf("n")},
                         {"C.BMP", BytesOf("c")}},
                        "NEW.DIR");
  }
  void Compare(const std::string& with) {
    services->openFiles.push_back(QString::fromStdString(with));
    window->M_CompareWith->trigger();
  }
  D RowDifference(const std::string& name) const {
    return static_cast<D>(window->LV->item(RowOf(name))->data(EntryDifferenceRole).toInt());
  }
  QString Reading(const std::string& name) const {
    return window->LV->item(RowOf(name))->data(Qt::AccessibleTextRole).toString();
  }
  std::vector<D> Differences() const {
    std::vector<D> all;
    for (std::int32_t i = 0; i < state.EntryCount; ++i) all.push_back(window->DifferenceOf(i));
    return all;
  }

  const std::string older = temp.file("OLD.DIR");
  std::string newer;
};

TEST_F(CompareWindowTest, MarksRowsListsTheRemovedAndFilters) {
  EXPECT_FALSE(window->M_SelectChanged->isEnabled());
  EXPECT_FALSE(window->M_OnlyDifferences->isEnabled());
  Compare(older);
  ASSERT_TRUE(window->Comparing()) << Status().toStdString();
  EXPECT_EQ(Status(), "1 changed, 1 added, 1 removed since OLD.DIR");
  EXPECT_EQ(Differences(), (std::vector<D>{D::Changed, D::Same, D::Added, D::Same}));
  EXPECT_EQ(RowDifference("B.DAT"), D::Changed);
  EXPECT_EQ(RowDifference("NEW.WAV"), D::Added);
  EXPECT_EQ(RowDifference("A.TXT"), D::Same);
  // Not by colour alone: a mark of each, and what assistive tools read.
  EXPECT_EQ(DifferenceMark(static_cast<int>(D::Changed)), "*");
  EXPECT_EQ(DifferenceMark(static_cast<int>(D::Added)), "+");
  EXPECT_NE(DifferenceColour(static_cast<int>(D::Changed)),
            DifferenceColour(static_cast<int>(D::Added)));
  EXPECT_TRUE(Reading("B.DAT").endsWith(", changed")) << Reading("B.DAT").toStdString();
  EXPECT_TRUE(Reading("NEW.WAV").endsWith(", added"));
  EXPECT_FALSE(Reading("A.TXT").contains("changed"));
  // The changed row is drawn with its colour.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->LV->clearSelection();
  const QImage shot = window->grab().toImage();
  const QRect inList = window->LV->visualItemRect(window->LV->item(RowOf("B.DAT")));
  const QRect rect(window->LV->viewport()->mapTo(window.get(), inList.topLeft()), inList.size());
  const QColor changed = DifferenceColour(static_cast<int>(D::Changed));
  int near = 0;
  for (int y = rect.top(); y <= rect.bottom() && y < shot.height(); ++y) {
    for (int x = rect.left(); x <= rect.right() && x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (std::abs(pixel.red() - changed.red()) + std::abs(pixel.green() - changed.green()) +
              std::abs(pixel.blue() - changed.blue()) <
          60) {
        ++near;
      }
    }
  }
  EXPECT_GT(near, 0);

  EXPECT_EQ(window->RemovedEntryNames(), QStringList{"GONE.PCX"});
  EXPECT_TRUE(window->D_Removed->isVisibleTo(window.get()));
  ASSERT_EQ(window->L_Removed->count(), 1);
  EXPECT_EQ(window->L_Removed->item(0)->text(), "GONE.PCX");

  // Only Differences works within the find field and keeps to the sort order.
  window->M_OnlyDifferences->trigger();
  EXPECT_EQ(window->VisibleEntryCount(), 2);
  window->SetFilterText("*.WAV");
  EXPECT_EQ(window->VisibleEntryCount(), 1);
  window->SetSortOrder(TSortOrder::Name);
  EXPECT_EQ(window->VisibleEntryCount(), 1);
  EXPECT_FALSE(window->LV->item(RowOf("NEW.WAV"))->isHidden());
  window->SetFilterText("");
  EXPECT_EQ(window->VisibleEntryCount(), 2);
  window->M_OnlyDifferences->trigger();
  EXPECT_EQ(window->VisibleEntryCount(), 4);

  // Select Changed takes the changed and added rows in sight.
  window->M_SelectChanged->trigger();
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(Status(), "Changed or added entries selected: 2");
  window->SetFilterText("B.*");
  window->M_SelectChanged->trigger();
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(Status(),
            "Changed or added entries selected: 1 (not selected, hidden by the find field: 1)");
}

TEST_F(CompareWindowTest, WritesAndUndoRefreshTheMarksAndAnotherArchiveEndsThem) {
  Compare(older);
  ASSERT_TRUE(window->Comparing());
  // B.DAT gets its old bytes back, A.TXT new ones.
  for (const auto& [index, text] : {std::pair{0, "b"}, std::pair{1, "another a"}}) {
    window->Command([&, index = index, text = text] {
      const TUndoCommand command(state.History.get(), "Import");
      state.EntryBuffer = BytesOf(text);
      ASSERT_TRUE(UpdateWARfromStream(state, *window, static_cast<std::uint16_t>(index)));
    });
  }
  EXPECT_EQ(Differences(), (std::vector<D>{D::Same, D::Changed, D::Added, D::Same}));
  EXPECT_EQ(RowDifference("A.TXT"), D::Changed);
  EXPECT_EQ(RowDifference("B.DAT"), D::Same);

  window->RefreshUndoAction();
  window->Command([this] { window->M_Undo->trigger(); });
  EXPECT_EQ(Status(), "A.TXT restored");
  EXPECT_TRUE(window->Comparing());
  EXPECT_EQ(Differences(), (std::vector<D>{D::Same, D::Same, D::Added, D::Same}));
  EXPECT_EQ(RowDifference("A.TXT"), D::Same);

  // The open archive itself is no archive to compare with.
  Compare(newer);
  EXPECT_FALSE(window->Comparing());
  EXPECT_TRUE(Status().contains("is the open archive")) << Status().toStdString();

  Compare(older);
  window->M_OnlyDifferences->trigger();
  OpenArchive({{"X.DAT", BytesOf("x")}}, "OTHER.DIR");
  EXPECT_FALSE(window->Comparing());
  EXPECT_EQ(RowDifference("X.DAT"), D::Same);
  EXPECT_FALSE(window->D_Removed->isVisibleTo(window.get()));
  EXPECT_FALSE(window->M_OnlyDifferences->isChecked());
  EXPECT_FALSE(window->M_OnlyDifferences->isEnabled());
  EXPECT_EQ(window->VisibleEntryCount(), 1);
  window->M_SelectChanged->trigger();
  EXPECT_TRUE(window->SelectedEntries().empty());

  // A file that is no archive is said so, and nothing is compared.
  WriteFileBytes(temp.file("MISSING.DIR"), {});
  std::filesystem::remove(temp.file("MISSING.DIR"));
  Compare(temp.file("MISSING.DIR"));
  EXPECT_FALSE(window->Comparing());
  EXPECT_TRUE(Status().contains("NOT FOUND")) << Status().toStdString();
}

// A change of the directory's shape compares everything anew: a deleted entry that only this
// archive had leaves no mark, one that the other archive has is listed as removed.
TEST_F(CompareWindowTest, DeletingEntriesComparesAnew) {
  Compare(older);
  ASSERT_TRUE(window->Comparing());
  ClickRow(RowOf("NEW.WAV"));
  ClickRow(RowOf("C.BMP"), Qt::ControlModifier);
  window->M_Delete->trigger();
  ASSERT_EQ(state.EntryCount, 2) << Status().toStdString();
  EXPECT_TRUE(window->Comparing());
  EXPECT_EQ(Differences(), (std::vector<D>{D::Changed, D::Same}));
  EXPECT_EQ(window->RemovedEntryNames(), (QStringList{"GONE.PCX", "C.BMP"}));
  EXPECT_EQ(window->L_Removed->count(), 2);
  EXPECT_EQ(Status(), "2 entries deleted");
}

// A pack that adds entries reads the directory again: the comparison goes on, and the entry it
// adds with the other archive's bytes is no longer told removed.
TEST_F(CompareWindowTest, APackThatAddsEntriesKeepsTheComparison) {
  OpenArchive({{"GONE.PCX", BytesOf("g")}}, "SOURCE.DIR");
  ClickRow(0);
  const std::string pack = temp.file("GONE.QVK");
  services->saveFiles.push_back(QString::fromStdString(pack));
  window->M_SaveQVKUpdatePack->trigger();
  services->openFiles.push_back(QString::fromStdString(newer));
  window->M_OpenWarDir->trigger();
  Compare(older);
  services->openFiles.push_back(QString::fromStdString(pack));
  window->M_LoadQVKUpdatePack->trigger();
  ASSERT_EQ(state.EntryCount, 5) << Status().toStdString();
  ASSERT_TRUE(window->Comparing());
  EXPECT_EQ(Differences(), (std::vector<D>{D::Changed, D::Same, D::Added, D::Same, D::Same}));
  EXPECT_TRUE(window->RemovedEntryNames().isEmpty());
}

// Select Changed then Save QVK Update Pack builds the pack of differences: applied to a copy of
// the older archive, it makes every entry that archive has as in the open one.
TEST_F(CompareWindowTest, SelectChangedThenF6BuildsThePackOfDifferences) {
  Compare(older);
  window->M_SelectChanged->trigger();
  const std::string pack = temp.file("DIFF.QVK");
  services->saveFiles.push_back(QString::fromStdString(pack));
  window->M_SaveQVKUpdatePack->trigger();
  ASSERT_EQ(Status(), QString::fromStdString("Update Pack CREATED! - " + pack));

  const std::string copy = temp.file("COPY.DIR");
  std::filesystem::copy_file(older, copy);
  services->openFiles.push_back(QString::fromStdString(copy));
  window->M_OpenWarDir->trigger();
  services->openFiles.push_back(QString::fromStdString(pack));
  window->M_LoadQVKUpdatePack->trigger();
  // The pack's NEW.WAV, which the copy lacks, is added after the question.
  ASSERT_TRUE(Status().startsWith("Tarvanix WAR file Updated!")) << Status().toStdString();
  ASSERT_FALSE(services->questions.isEmpty());
  EXPECT_TRUE(services->questions.back().contains("is not in the archive: add it?"))
      << services->questions.back().toStdString();

  // The copy against the archive the pack came from: GONE.PCX, which no pack removes, is all
  // that is left.
  ASSERT_TRUE(window->CompareWithFile(newer));
  EXPECT_EQ(Differences(), (std::vector<D>{D::Same, D::Same, D::Added, D::Same, D::Same}));
  EXPECT_TRUE(window->RemovedEntryNames().isEmpty());
  EXPECT_EQ(EntryBytesOf(copy, 1), BytesOf("B"));
}

}  // namespace
}  // namespace tarvex::testing
