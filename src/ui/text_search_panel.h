#pragma once

#include <QDockWidget>
#include <QTimer>
#include <memory>
#include <set>
#include <vector>

#include "archive/entry_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvex {

class TF_Main;

// Edit > Find in Texts...: a panel at the bottom of the window that searches the text entries
// (or every entry's bytes) of the open archive for a text and lists the lines that hold it, as
// entry, line number and line. The search runs between the window's events, a piece of the
// archive at a time, and stops when the archive changes or another one is opened. A click on a
// line shows its entry with the match selected.
class TTextSearchPanel : public QDockWidget {
  Q_OBJECT

 public:
  // The most lines listed: a search that finds more stops there, saying so.
  static constexpr std::size_t MaxListedLines = 10000;

  explicit TTextSearchPanel(TF_Main& window);
  ~TTextSearchPanel() override;

  // Shows the panel with the text field focused.
  void Open();
  // Starts a search for the text in the field (a running one ends first).
  void StartSearch();
  // Ends a running search, the summary telling why.
  void StopSearch(const QString& why);
  // The archive's bytes changed (a running search cannot go on) or, with `anotherArchive`, it was
  // closed or another opened (the lines listed go too).
  void ArchiveChanged(bool anotherArchive);
  bool Searching() const { return search_ != nullptr; }
  // The hit listed in `row`.
  const TSearchHit& HitOfRow(int row) const { return hits_[static_cast<std::size_t>(row)]; }
  // Shows the hit of `row` in the window.
  void ShowRow(int row);

  QLineEdit* PatternField = nullptr;
  QCheckBox* MatchCase = nullptr;
  QCheckBox* AllEntries = nullptr;
  QPushButton* FindButton = nullptr;
  QPushButton* StopButton = nullptr;
  QLabel* Summary = nullptr;
  QTreeWidget* Hits = nullptr;

 private:
  void Step();
  void Finish(const QString& summary);
  void AddHits(std::vector<TSearchHit> hits);
  QString FoundText() const;

  TF_Main& window_;
  std::unique_ptr<TEntrySearch> search_;
  const void* archive_ = nullptr;  // the open archive the search reads
  QTimer timer_;
  std::vector<TSearchHit> hits_;  // one for each row
  std::set<std::int32_t> entriesHit_;
  std::size_t matchBytes_ = 0;
};

}  // namespace tarvex
