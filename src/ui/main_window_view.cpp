// The View menu and the list around the command map: the filter field, the sort orders, the
// rows' facts and the marks of this session's writes, the picture zoom and the hex view.

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <exception>
#include <span>

#include "archive/entry_data.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"
#include "ui/text_search_panel.h"
#include "ui/thumbnail_view.h"

namespace tarvex {

namespace {

// Zoom factors that Ctrl++ and Ctrl+- step through.
constexpr double ZoomSteps[] = {0.25, 0.5, 1, 2, 4, 8};

}  // namespace

// M_File and M_About must exist before this runs: the new items go to the end of the one, and the
// View menu is inserted in front of the other. sortOrder_ and zoom_ are read here for the first
// check marks, so they need their starting values by now.
void TF_Main::BuildWorkbenchMenus() {
  auto action = [this](QMenu* menu, const char* name, const QString& text,
                       const QList<QKeySequence>& keys, std::function<void()> handler) {
    auto* item = new QAction(text, this);
    item->setObjectName(name);
    item->setShortcuts(keys);
    // The handler is captured by value because the action outlives this lambda and its arguments.
    // Running it through Command gives menu items and shortcuts one common way in.
    connect(item, &QAction::triggered, this, [this, handler] { Command(handler); });
    menu->addAction(item);
    return item;
  };

  M_N6 = M_File->addSeparator();
  M_N6->setObjectName("M_N6");
  M_ExportPng = action(M_File, "M_ExportPng", tr("Export Pictures as &PNG..."),
                       {QKeySequence("Ctrl+Shift+E")}, [this] { ExportPicturesAsPng(); });
  M_ImportPicture = action(M_File, "M_ImportPicture", tr("Import &Picture to Selected Entry..."),
                           {QKeySequence("Ctrl+Shift+I")}, [this] { ImportPictureToEntry(); });
  M_EditExternally = action(M_File, "M_EditExternally", tr("Edit Ex&ternally"),
                            {QKeySequence("Ctrl+Shift+X")}, [this] { EditExternally(); });

  M_View = new QMenu(tr("&View"), this);
  M_View->setObjectName("M_View");
  menuBar()->insertMenu(M_About, M_View);
  M_Find = action(M_View, "M_Find", tr("&Find..."), {QKeySequence("Ctrl+F")}, [this] {
    E_Filter->setFocus(Qt::ShortcutFocusReason);
    E_Filter->selectAll();
  });

  M_SortBy = M_View->addMenu(tr("&Sort by"));
  M_SortBy->setObjectName("M_SortBy");
  SortGroup = new QActionGroup(this);
  // Capturing by reference is enough here, since the lambda is called only while this method runs.
  // The order goes into the inner handler by value, as that one is called long after.
  auto sortItem = [&](const char* name, const QString& text, TSortOrder order) {
    QAction* item = action(M_SortBy, name, text, {}, [this, order] { SetSortOrder(order); });
    item->setCheckable(true);
    item->setChecked(order == sortOrder_);
    SortGroup->addAction(item);
    return item;
  };
  M_SortArchive = sortItem("M_SortArchive", tr("&Archive Order"), TSortOrder::Archive);
  M_SortName = sortItem("M_SortName", tr("&Name"), TSortOrder::Name);
  M_SortSize = sortItem("M_SortSize", tr("&Size"), TSortOrder::Size);
  M_SortKind = sortItem("M_SortKind", tr("&Kind"), TSortOrder::Kind);
  M_SortOffset = sortItem("M_SortOffset", tr("&Offset"), TSortOrder::Offset);
  M_SortWritten = sortItem("M_SortWritten", tr("&Written"), TSortOrder::Written);
  M_SortBy->addSeparator();
  // Kept out of SortGroup, which is exclusive, so that it can be ticked along with whichever order
  // is chosen. Qt flips a checkable action before it emits triggered, so the handler reads the
  // state the user has just asked for.
  M_SortReverse = action(M_SortBy, "M_SortReverse", tr("&Reverse Order"), {},
                         [this] { SetSortReversed(M_SortReverse->isChecked()); });
  M_SortReverse->setCheckable(true);

  M_View->addSeparator();
  ZoomGroup = new QActionGroup(this);
  auto zoomItem = [&](const char* name, const QString& text, double zoom,
                      const QList<QKeySequence>& keys) {
    QAction* item = action(M_View, name, text, keys, [this, zoom] { SetZoom(zoom); });
    item->setCheckable(true);
    item->setChecked(zoom == zoom_);
    ZoomGroup->addAction(item);
    return item;
  };
  // A zoom of 0 stands for fitting the window; the real factor is worked out in ApplyZoom and
  // zoom_ stays 0. The exact comparison with zoom_ works because these same constants are what
  // SetZoom stores.
  M_ZoomFit = zoomItem("M_ZoomFit", tr("&Fit to Window"), 0, {});
  M_Zoom100 = zoomItem("M_Zoom100", tr("&100 %"), 1, {QKeySequence("Ctrl+0")});
  M_Zoom200 = zoomItem("M_Zoom200", tr("&200 %"), 2, {});
  M_Zoom400 = zoomItem("M_Zoom400", tr("&400 %"), 4, {});
  M_Zoom800 = zoomItem("M_Zoom800", tr("&800 %"), 8, {});
  // Two shortcuts, because plus is the shifted equals key on many keyboards. Zooming in and out
  // are steps and not states, so these two items are neither checkable nor in ZoomGroup.
  M_ZoomIn = action(M_View, "M_ZoomIn", tr("Zoom &In"),
                    {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}, [this] { ZoomStep(1); });
  M_ZoomOut = action(M_View, "M_ZoomOut", tr("Zoom &Out"), {QKeySequence("Ctrl+-")},
                     [this] { ZoomStep(-1); });

  M_View->addSeparator();
  M_Hex = action(M_View, "M_Hex", tr("&Hex"), {QKeySequence("Ctrl+H")},
                 [this] { SetHexView(M_Hex->isChecked()); });
  M_Hex->setCheckable(true);
  M_Details = action(M_View, "M_Details", tr("&Details"), {},
                     [this] { SetDetailsView(M_Details->isChecked()); });
  M_Details->setCheckable(true);
  M_Thumbnails = action(M_View, "M_Thumbnails", tr("&Thumbnails"), {QKeySequence("Ctrl+T")},
                        [this] { SetThumbnailsView(M_Thumbnails->isChecked()); });
  M_Thumbnails->setCheckable(true);
}

QWidget* TF_Main::BuildFilterField(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("FilterBar");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 2);
  layout->setSpacing(4);
  E_Filter = new QLineEdit(bar);
  E_Filter->setObjectName("E_Filter");
  E_Filter->setPlaceholderText(tr("Find (Ctrl+F): TITLE, *.PCX, UNIT?.STR"));
  // The window sees the field's events first, in its own eventFilter.
  E_Filter->installEventFilter(this);
  connect(E_Filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The clear button shows only over a text; its icon is looked up in the icon theme, which
    // the start would otherwise wait for.
    if (!text.isEmpty() && !E_Filter->isClearButtonEnabled()) E_Filter->setClearButtonEnabled(true);
    Command([this] { ApplyFilter(); });
  });
  layout->addWidget(E_Filter, 1);
  L_FilterCount = new QLabel(bar);
  L_FilterCount->setObjectName("L_FilterCount");
  L_FilterCount->hide();
  layout->addWidget(L_FilterCount);
  return bar;
}

void TF_Main::SetFilterText(const QString& text) {
  // setText emits textChanged when the text differs, and that connection runs ApplyFilter. Setting
  // the text the field already holds filters nothing again.
  E_Filter->setText(text);
}

QString TF_Main::FilterText() const {
  return E_Filter->text();
}

int TF_Main::VisibleEntryCount() const {
  int visible = 0;
  for (int row = 0; row < LV->count(); ++row) {
    if (!LV->item(row)->isHidden()) ++visible;
  }
  return visible;
}

// The rows' hidden flags are set first, because VisibleEntryCount counts from them. SetSortOrder
// calls this as well, so it must also work when the filter has not changed.
void TF_Main::ApplyFilter() {
  const QString filter = E_Filter->text();
  // View > Only Differences narrows what the find field lets through.
  const bool onlyDifferences = M_OnlyDifferences != nullptr && M_OnlyDifferences->isChecked();
  for (int row = 0; row < LV->count(); ++row) {
    QListWidgetItem* item = LV->item(row);
    const bool differs = DifferenceOf(item->data(EntryIndexRole).toInt()) != TEntryDifference::Same;
    item->setHidden(!EntryNameMatches(item->text(), filter) || (onlyDifferences && !differs));
  }
  // True only when a text has just been removed. With an empty field before and after, as when the
  // list is merely sorted, the status line keeps what it says. The comparison has to come before
  // appliedFilter_ takes the new text.
  const bool cleared = filter.isEmpty() && !appliedFilter_.isEmpty();
  appliedFilter_ = filter;
  if (onlyDifferences) {
    const QString count = tr("%1 of %2 entries").arg(VisibleEntryCount()).arg(LV->count());
    L_FilterCount->setText(count);
    L_FilterCount->show();
  } else if (filter.isEmpty()) {
    L_FilterCount->hide();
    L_FilterCount->clear();
    // The count of what was found goes; the archive's own count comes back.
    if (cleared) SetStatus(QString::number(state_.EntryCount) + tr(" Entry Found"));
  } else {
    const QString count = tr("%1 of %2 entries").arg(VisibleEntryCount()).arg(LV->count());
    L_FilterCount->setText(count);
    L_FilterCount->show();
    SetStatus(count);
  }
  // The total counts the selected rows in sight.
  if (LV->count() > 0) ShowSelectionTotal();
  RefreshThumbnails();
}

// Each entry's place in the new order is written into its row as a rank, then the list is sorted
// once. The order is stored before ShowSortInHeader and ListOrder are called, as neither gets it
// as an argument.
void TF_Main::SetSortOrder(TSortOrder order) {
  sortOrder_ = order;
  for (QAction* item : SortGroup->actions()) {
    item->setChecked((item == M_SortArchive && order == TSortOrder::Archive) ||
                     (item == M_SortName && order == TSortOrder::Name) ||
                     (item == M_SortSize && order == TSortOrder::Size) ||
                     (item == M_SortKind && order == TSortOrder::Kind) ||
                     (item == M_SortOffset && order == TSortOrder::Offset) ||
                     (item == M_SortWritten && order == TSortOrder::Written));
  }
  ShowSortInHeader();
  std::vector<int> rankOf(std::size_t(std::max(0, state_.EntryCount)), 0);
  const std::vector<std::int32_t> sorted = ListOrder();
  // Turns the list of entries by place into a list of places by entry: sorted {2, 0, 1} gives
  // entry 2 rank 0, entry 0 rank 1 and entry 1 rank 2.
  for (std::size_t rank = 0; rank < sorted.size(); ++rank) {
    rankOf[std::size_t(sorted[rank])] = int(rank);
  }
  // Taking the rows out and putting them back one by one costs, for each, a pass over the rows
  // the filter hides: one sort of the model moves them all at once.
  for (int row = 0; row < LV->count(); ++row) {
    auto* item = dynamic_cast<TEntryRow*>(LV->item(row));
    if (item == nullptr) continue;
    const int index = item->data(EntryIndexRole).toInt();
    // A row whose index is not in the directory gets a rank behind all real ones and keeps its
    // order among its like. With 10 entries the real ranks end at 9, and such a row at position 3
    // gets 13.
    item->rank = index >= 0 && std::size_t(index) < rankOf.size() ? rankOf[std::size_t(index)]
                                                                  : int(rankOf.size()) + row;
  }
  // Only the signals of LV itself are held back, not those of its model, so the view still follows
  // the sort while the window's handlers stay quiet. The former state is put back rather than
  // false, in case a caller had blocked them already.
  const bool blocked = LV->blockSignals(true);
  LV->sortItems(Qt::AscendingOrder);
  LV->blockSignals(blocked);
  // Hidden rows are a place in the view, not a mark of the item: the filter is applied again.
  ApplyFilter();
  LV->viewport()->update();
}

void TF_Main::RefreshListFacts() {
  // The facts are looked up when a tooltip is asked for, and the row is turned into an entry at
  // that moment, so the function stays right after a sort or a write.
  LV->TooltipOf = [this](int row) -> QString {
    const auto index = EntryOfRow(row);
    if (!index || !state_.WarStream) return {};
    std::int64_t fileSize = 0;
    try {
      fileSize = state_.WarStream->Size();
    } catch (const std::exception&) {
      // A stream that cannot tell its size means no tooltip; the exception must not travel out
      // into Qt's event handling.
      return {};
    }
    QString tip = EntryTooltip(state_, *index, fileSize);
    if (written_.count(*index) != 0) tip += tr("\nWritten in this session");
    if (DifferenceOf(*index) == TEntryDifference::Changed) {
      tip += tr("\nChanged: its bytes differ from the compared archive's");
    } else if (DifferenceOf(*index) == TEntryDifference::Added) {
      tip += tr("\nAdded: the compared archive has no such entry");
    }
    return tip;
  };
  // The delegate is given the address of written_, the same set EntriesWritten adds to, so a write
  // needs no second call here, only a repaint.
  delegate_->SetWrittenEntries(&written_);
  RefreshAccessibleRows();
  LV->viewport()->update();
}

// writes_ keeps one batch for each call, in order and with repeats, while written_ holds an entry
// once. After {3, 4} and then {4}, writes_ has two batches and written_ has 3 and 4.
void TF_Main::EntriesWritten(const std::vector<std::int32_t>& indices) {
  writes_.push_back(indices);
  written_.insert(indices.begin(), indices.end());
  if (TextSearch) TextSearch->ArchiveChanged(false);
  if (Thumbs) Thumbs->Model().EntriesWritten(indices);
  // A written entry may now be the same as in the compared archive, or no longer.
  CompareEntriesAgain(indices);
  RefreshAccessibleRows();
  LV->viewport()->update();
}

// ---- Zoom ----

void TF_Main::SetZoom(double zoom) {
  // The point in the middle of the view stays in the middle.
  QScrollBar* const bars[] = {ScrollImg->horizontalScrollBar(), ScrollImg->verticalScrollBar()};
  // The middle is kept as a fraction of the whole length, which is maximum plus one page. With
  // maximum 600, page 400 and value 100 it is (100 + 200) / 1000 = 0.3. A bar with nothing to
  // scroll keeps 0.5, so a picture that fitted grows from its centre.
  double middle[2] = {0.5, 0.5};
  for (int i = 0; i < 2; ++i) {
    const int span = bars[i]->maximum() + bars[i]->pageStep();
    if (bars[i]->maximum() > 0 && span > 0) {
      middle[i] = (bars[i]->value() + bars[i]->pageStep() / 2.0) / span;
    }
  }
  zoom_ = zoom;
  ApplyZoom();
  UpdateForm();
  // The bars are read again because the new zoom has changed their ranges. In the example above,
  // doubling the length to 2000 gives 0.3 * 2000 - 200 = 400. setValue itself limits results
  // beyond either end.
  for (int i = 0; i < 2; ++i) {
    const int span = bars[i]->maximum() + bars[i]->pageStep();
    bars[i]->setValue(int(std::lround(middle[i] * span - bars[i]->pageStep() / 2.0)));
  }
}

// Only the sign of steps matters: one call moves by one entry of ZoomSteps. Past either end of the
// table next stays at the factor in use.
void TF_Main::ZoomStep(int steps) {
  // With a fitted picture zoom_ is 0 and says nothing of the size on screen, so the factor is
  // taken from the view. Fitted at 0.7, zooming in gives 1 and zooming out 0.5.
  const double now = zoom_ == 0 ? img->Zoom() : zoom_;
  // The next step above (or below) the factor in use, fitted pictures included.
  double next = now;
  if (steps > 0) {
    for (const double step : ZoomSteps) {
      // The small margin keeps a computed factor that misses a step by a rounding error from being
      // moved onto that same step, which would look like a key press without effect.
      if (step > now + 1e-9) {
        next = step;
        break;
      }
    }
  } else {
    // The table rises, so without a break the last match is the largest step below: from 2 the
    // loop passes 0.25 and 0.5 and ends with 1.
    for (const double step : ZoomSteps) {
      if (step < now - 1e-9) next = step;
    }
  }
  SetZoom(next);
}

void TF_Main::ApplyZoom() {
  double factor = zoom_;
  const QSize shown = img->PictureSize();
  if (zoom_ == 0 && !shown.isEmpty()) {
    // The size the viewport would have without scroll bars, so the result does not depend on
    // whether bars are showing now. A box of 800 by 600 and a picture of 320 by 200 give min(2.5,
    // 3) = 2.5, and the whole picture fits.
    const QSize box = ScrollImg->maximumViewportSize();
    factor = std::min(double(box.width()) / shown.width(), double(box.height()) / shown.height());
    if (factor <= 0) factor = 1;
  }
  // Still 0 when fitting is on but there is no picture to fit; the view then gets plain 1.
  if (factor == 0) factor = 1;
  img->SetZoom(factor);
  for (QAction* item : ZoomGroup->actions()) {
    // Factors without an item of their own, such as 0.5 or 0.25, leave the whole group unticked.
    item->setChecked((item == M_ZoomFit && zoom_ == 0) || (item == M_Zoom100 && zoom_ == 1) ||
                     (item == M_Zoom200 && zoom_ == 2) || (item == M_Zoom400 && zoom_ == 4) ||
                     (item == M_Zoom800 && zoom_ == 8));
  }
}

// ---- Hex view ----

void TF_Main::SetHexView(bool on) {
  const bool shown = AnyEntrySelected() && CurrentEntry();
  // Staying with the editor's changes stays in the view they were typed in.
  if (shown && TextEdited() && !SettleTextEdits()) {
    // Qt has already flipped the item by the time this runs, so it is set back to hexAlways_,
    // which still holds the old state.
    M_Hex->setChecked(hexAlways_);
    return;
  }
  hexAlways_ = on;
  M_Hex->setChecked(on);
  if (shown) ShowCurrentEntry();
}

void TF_Main::ShowHexEntry(std::int32_t index) {
  // The bytes are read as their rows come into sight. An entry that runs past the end of the
  // file shows the part the file holds.
  std::uint64_t size = 0;
  std::int64_t begin = 0;
  if (state_.WarStream && index >= 0 && index < state_.EntryCount) {
    const TWarDirEntry& record = state_.WarEntries[std::size_t(index)];
    std::int64_t fileSize = 0;
    try {
      fileSize = state_.WarStream->Size();
    } catch (const std::exception&) {
      fileSize = 0;
    }
    // An offset at or past the end, or a size of 0 or less, leaves size 0 and an empty view. With
    // offset 900, size 300 and a file of 1000 bytes, begin is 900 and size 100.
    if (record.Offset >= 0 && record.Size > 0 && record.Offset < fileSize) {
      begin = record.Offset;
      size = std::uint64_t(std::min<std::int64_t>(record.Size, fileSize - begin));
    }
  }
  // begin and size are copied into the reader and describe the entry as it is now; once the entry
  // has moved or changed length, this method has to be called again. The stream is looked up anew
  // at each read.
  HexView->SetSource(
      size, [this, begin, size](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        // Without this test size - offset would wrap round, both being unsigned. Near the end the
        // read is shortened: size 100, offset 96 and room for 16 bytes give 4.
        if (!state_.WarStream || offset >= size) return 0;
        const auto count = std::size_t(std::min<std::uint64_t>(into.size(), size - offset));
        try {
          return state_.WarStream->ReadAt(begin + std::int64_t(offset), into.first(count));
        } catch (const std::exception&) {
          return 0;
        }
      });
  HexView->show();
  HexView->raise();
}

}  // namespace tarvex
