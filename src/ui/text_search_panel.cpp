/*
 * Searches the open archive in slices on the window's own thread, so the window stays usable
 * without a second thread. StartSearch checks the input, builds the search and starts a timer;
 * each timeout runs Step, which searches one slice, lists its hits and shows the progress.
 * Whatever ends a search goes through Finish, which stops the timer and destroys it, so a non-null
 * search_ means one is running. hits_ and the rows of Hits are filled and cleared together, which
 * lets a row number index both.
 */
#include "ui/text_search_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "support/stream_error.h"
#include "text/text_codec.h"
#include "ui/main_window.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// The bytes searched between two looks at the window's events.
constexpr std::size_t StepBytes = 512 * 1024;

}  // namespace

TTextSearchPanel::TTextSearchPanel(TF_Main& window)
    : QDockWidget(tr("Find in Texts"), &window), window_(window) {
  setObjectName("TextSearchPanel");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  auto* bar = new QHBoxLayout;
  PatternField = new QLineEdit(body);
  PatternField->setObjectName("E_SearchText");
  PatternField->setPlaceholderText(tr("Text to find in the entries"));
  PatternField->setAccessibleName(tr("Text to find"));
  bar->addWidget(PatternField, 1);
  MatchCase = new QCheckBox(tr("&Match case"), body);
  MatchCase->setObjectName("C_MatchCase");
  bar->addWidget(MatchCase);
  AllEntries = new QCheckBox(tr("&Every entry's bytes"), body);
  AllEntries->setObjectName("C_AllEntries");
  bar->addWidget(AllEntries);
  FindButton = new QPushButton(tr("Fin&d"), body);
  FindButton->setObjectName("B_FindInTexts");
  FindButton->setDefault(true);
  bar->addWidget(FindButton);
  StopButton = new QPushButton(tr("S&top"), body);
  StopButton->setObjectName("B_StopFinding");
  StopButton->setEnabled(false);
  bar->addWidget(StopButton);
  layout->addLayout(bar);
  Summary = new QLabel(body);
  Summary->setObjectName("L_SearchSummary");
  layout->addWidget(Summary);
  Hits = new QTreeWidget(body);
  Hits->setObjectName("LV_SearchHits");
  Hits->setRootIsDecorated(false);
  Hits->setUniformRowHeights(true);
  Hits->setHeaderLabels({tr("Entry"), tr("Line"), tr("Text")});
  Hits->setAccessibleName(tr("Lines found"));
  Hits->header()->setStretchLastSection(true);
  layout->addWidget(Hits, 1);
  setWidget(body);

  connect(PatternField, &QLineEdit::returnPressed, this, [this] { StartSearch(); });
  connect(FindButton, &QPushButton::clicked, this, [this] { StartSearch(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopSearch(tr("Search stopped")); });
  // The row of the clicked item is also its index in hits_; -1 means the item is not a top-level
  // row.
  const auto show = [this](QTreeWidgetItem* item) {
    const int row = Hits->indexOfTopLevelItem(item);
    if (row >= 0) ShowRow(row);
  };
  connect(Hits, &QTreeWidget::itemClicked, this, show);
  connect(Hits, &QTreeWidget::itemActivated, this, show);
  // An interval of 0 fires whenever the event loop has handled what was pending, so clicks and
  // repaints get their turn between slices.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] { Step(); });

  window.addDockWidget(Qt::BottomDockWidgetArea, this);
}

TTextSearchPanel::~TTextSearchPanel() = default;

void TTextSearchPanel::Open() {
  show();
  raise();
  PatternField->setFocus(Qt::ShortcutFocusReason);
  PatternField->selectAll();
}

// The old search and its results go before any check, so a refused search leaves an empty list and
// the reason in the summary, never the lines of an earlier search.
void TTextSearchPanel::StartSearch() {
  if (search_) StopSearch({});
  Hits->clear();
  hits_.clear();
  entriesHit_.clear();
  const TVarConst& state = window_.State();
  if (!state.WarStream) {
    Summary->setText(tr("No archive is open"));
    return;
  }
  if (PatternField->text().isEmpty()) {
    Summary->setText(tr("Type the text to find"));
    return;
  }
  // The search compares bytes, so the typed text must first have a form in the 8-bit code page.
  const auto bytes = BytesOfEditorLines({PatternField->text()});
  if (!bytes) {
    Summary->setText(tr("The text holds characters outside the 8-bit code page"));
    return;
  }
  TSearchOptions options;
  options.pattern.assign(bytes->begin(), bytes->end());
  options.caseSensitive = MatchCase->isChecked();
  options.allEntries = AllEntries->isChecked();
  if (!PatternProblem(options.pattern).empty()) {
    Summary->setText(tr("The text to find cannot hold a line break"));
    return;
  }
  // The search gets its own list of directory entries, each with its index, which the hits later
  // name as their entry.
  std::vector<std::pair<std::int32_t, TWarDirEntry>> entries;
  for (const std::int32_t index :
       SearchedEntries(state.WarEntries, state.EntryCount, options.allEntries)) {
    entries.emplace_back(index, state.WarEntries[static_cast<std::size_t>(index)]);
  }
  // Taken before options is moved away below. ShowRow needs the length for as long as the lines
  // are listed, also after the search is gone.
  matchBytes_ = options.pattern.size();
  search_ =
      std::make_unique<TEntrySearch>(*state.WarStream, std::move(entries), std::move(options));
  // Kept only to compare addresses in Step; it is never read through.
  archive_ = state.WarStream.get();
  Summary->setText(tr("Searching..."));
  StopButton->setEnabled(true);
  timer_.start();
}

// Each path that ends the search destroys search_, so it must return at once without touching it
// again.
void TTextSearchPanel::Step() {
  if (!search_) {
    timer_.stop();
    return;
  }
  // A long command may be writing the archive; the search waits for it.
  if (window_.LongCommandRunning()) return;
  if (window_.State().WarStream.get() != archive_) {
    StopSearch(tr("Search stopped: the archive was closed"));
    return;
  }
  try {
    AddHits(search_->Step(StepBytes));
  } catch (const std::exception& failure) {
    StopSearch(tr("Search stopped: %1").arg(TextFromCore(failure.what())));
    return;
  }
  // Checked before Done, so a search that reaches the limit with its last slice still reports the
  // limit.
  if (hits_.size() >= MaxListedLines) {
    Finish(tr("%1; the first %2 lines are listed, the search stopped there")
               .arg(FoundText())
               .arg(MaxListedLines));
    return;
  }
  if (search_->Done()) {
    Finish(hits_.empty() ? tr("Not found") : FoundText());
    return;
  }
  // At least 1, so that an empty search cannot divide by zero. With 1,048,576 of 3,145,728 bytes
  // done, the summary shows 1,048,576 * 100 / 3,145,728 = 33 %.
  const std::int64_t total = std::max<std::int64_t>(search_->BytesTotal(), 1);
  Summary->setText(
      tr("Searching... %1 %, %2").arg(search_->BytesDone() * 100 / total).arg(FoundText()));
}

QString TTextSearchPanel::FoundText() const {
  return tr("Lines found: %1, entries: %2").arg(hits_.size()).arg(entriesHit_.size());
}

void TTextSearchPanel::AddHits(std::vector<TSearchHit> hits) {
  const TVarConst& state = window_.State();
  for (TSearchHit& hit : hits) {
    // The rest of the slice is dropped at the limit: with 9,998 lines listed and 5 arriving, 2 are
    // added and hits_ stops at exactly 10,000.
    if (hits_.size() >= MaxListedLines) break;
    QString text = EditorTextOfBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(hit.text.data()), hit.text.size()));
    // An ellipsis marks each side on which the line was cut short.
    if (hit.cutBefore) text.prepend(QChar(0x2026));
    if (hit.cutAfter) text.append(QChar(0x2026));
    auto* item = new QTreeWidgetItem(
        {TextOfEntryName(state.WarEntries[static_cast<std::size_t>(hit.entry)].NameText()),
         QString::number(hit.line), text});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    Hits->addTopLevelItem(item);
    // A set, so an entry with several matching lines counts once in FoundText.
    entriesHit_.insert(hit.entry);
    hits_.push_back(std::move(hit));
  }
}

// Leaves the listed lines and their hits in place, so they can still be clicked after the search
// has ended.
void TTextSearchPanel::Finish(const QString& summary) {
  timer_.stop();
  search_.reset();
  archive_ = nullptr;
  StopButton->setEnabled(false);
  Summary->setText(summary);
}

// Does nothing when no search runs, so a late call cannot overwrite the summary. A reason gets the
// counts added, as in "Search stopped. Lines found: 12, entries: 3"; an empty one blanks the
// summary.
void TTextSearchPanel::StopSearch(const QString& why) {
  if (!search_) return;
  Finish(why.isEmpty() ? QString() : why + u'.' + u' ' + FoundText());
}

void TTextSearchPanel::ArchiveChanged(bool anotherArchive) {
  if (!anotherArchive) {
    // The lines listed may have moved since; they stay listed until the next search.
    if (search_) StopSearch(tr("Search stopped: the archive changed"));
    return;
  }
  // The lines belong to the archive that went away, so they are cleared along with the search and
  // no counts are reported.
  if (search_) Finish({});
  Hits->clear();
  hits_.clear();
  entriesHit_.clear();
  Summary->clear();
}

void TTextSearchPanel::ShowRow(int row) {
  if (row < 0 || row >= static_cast<int>(hits_.size())) return;
  // The command carries copies of the hit and the length, so it does not depend on hits_, which a
  // new search clears.
  const TSearchHit hit = hits_[static_cast<std::size_t>(row)];
  const std::size_t bytes = matchBytes_;
  window_.Command([this, hit, bytes] { window_.ShowSearchHit(hit, bytes); });
}

}  // namespace tarvex
