// The workbench around the command map: the filter field and the View menu (sort, zoom, hex),
// pictures exported as PNG and imported back, drag and drop, and the marks of this session's
// writes.

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "colour/bmp_writer.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_png.h"
#include "paste/clipboard_paste.h"
#include "paste/picture_file.h"
#include "paste/picture_reduction.h"
#include "support/file_io.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/long_command.h"
#include "ui/main_window.h"
#include "ui/picture_label.h"
#include "ui/status_bar.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// Zoom factors that Ctrl++ and Ctrl+- step through.
constexpr double ZoomSteps[] = {0.25, 0.5, 1, 2, 4, 8};

// The length comes from the view, which need not end in a zero byte. Each byte becomes one
// character.
QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Forwards to the window, except that the paste's own question is replaced by another (one that
// names the entry and the dropped file).
class TReplacedPasteQuestion : public TFrontEnd {
 public:
  // The window is held by reference and not owned, and ask may refer to its maker's locals, so the
  // object must not outlive the call that creates it. ImportPictureFile keeps it on the stack for
  // one paste.
  TReplacedPasteQuestion(TFrontEnd& inner, std::function<bool()> ask)
      : inner_(inner), ask_(std::move(ask)) {}
  void SetStatusText(const std::string& text) override { inner_.SetStatusText(text); }
  bool AskYesNo(const std::string& text) override {
    // The question is recognised by its whole text. If the paste asked in words other than
    // PasteQuestionText, the call would fall through to the window's own question.
    return text == PasteQuestionText ? ask_() : inner_.AskYesNo(text);
  }
  void ShowErrorDialog(const std::string& caption, const std::string& text) override {
    inner_.ShowErrorDialog(caption, text);
  }
  void ShowAppMessage(const std::string& text) override { inner_.ShowAppMessage(text); }
  std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                              const std::string& extension) override {
    return inner_.ChooseFileToOpen(filter, extension);
  }
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& extension,
                                              const std::string& fileName) override {
    return inner_.ChooseFileToSave(filter, extension, fileName);
  }
  void SetOpenDialogFolder(const std::string& folder) override {
    inner_.SetOpenDialogFolder(folder);
  }
  void SetWindowCaption(const std::string& caption) override { inner_.SetWindowCaption(caption); }
  void EntryListReset() override { inner_.EntryListReset(); }
  void EntryWritten(std::int32_t index) override { inner_.EntryWritten(index); }

 private:
  TFrontEnd& inner_;
  std::function<bool()> ask_;
};

// An indexed picture of at most 256 colours as it is: its palette in its order, its indices.
std::optional<TIndexedPicture> IndexedPictureOf(const QImage& image) {
  // True-colour pictures have no colour table and a count of 0. Returning nothing for them sends
  // ImportPictureFile down its other path, through PasteClipboard.
  if (image.colorCount() == 0 || image.colorCount() > 256) return std::nullopt;
  // A picture with fewer bits per pixel is widened to one byte each. It is given its own table for
  // this, so that the indices keep their meaning.
  QImage indexed = image.format() == QImage::Format_Indexed8
                       ? image
                       : image.convertToFormat(QImage::Format_Indexed8, image.colorTable());
  // A conversion that altered or reordered the table would break the promise to keep the palette
  // as it is, so the picture then counts as not indexed.
  if (indexed.isNull() || indexed.colorTable() != image.colorTable()) return std::nullopt;
  TIndexedPicture picture;
  picture.width = indexed.width();
  picture.height = indexed.height();
  const QList<QRgb> colours = indexed.colorTable();
  // Only as many palette places are set as the picture has colours; the count was limited to 256
  // above, so the index stays in range.
  for (qsizetype i = 0; i < colours.size(); ++i) {
    picture.palette[std::size_t(i)] = {std::uint8_t(qRed(colours[i])),
                                       std::uint8_t(qGreen(colours[i])),
                                       std::uint8_t(qBlue(colours[i]))};
  }
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // Copied row by row because QImage pads its scan lines to four bytes, while pixels is packed.
    // At width 5 a scan line takes 8 bytes, yet row 2 starts at 10 in pixels.
    std::copy_n(indexed.constScanLine(y), picture.width,
                picture.pixels.begin() + std::ptrdiff_t(y) * picture.width);
  }
  return picture;
}

// The file name a picture entry is exported under: its name without the extension, made safe,
// with ".png".
std::string PngNameOf(const std::string& entryName) {
  // The cut relies on the extension including its dot: TITLE.PCX has 9 characters, and taking off
  // the 4 of .PCX leaves TITLE, which becomes TITLE.png.
  const std::string_view extension = ExtensionOf(entryName);
  return SafeEntryFileName(entryName.substr(0, entryName.size() - extension.size())) + ".png";
}

}  // namespace

// The handlers reach E_Filter and the other members through this at the time they are triggered,
// so those widgets may be built later than the menus. M_File and M_About, however, are used at
// once and must be there.
void TF_Main::BuildWorkbenchMenus() {
  auto action = [this](QMenu* menu, const char* name, const QString& text,
                       const QList<QKeySequence>& keys, std::function<void()> handler) {
    auto* item = new QAction(text, this);
    item->setObjectName(name);
    item->setShortcuts(keys);
    // The handler is stored by value with the connection, and it runs inside Command whether it
    // was reached by mouse or by shortcut.
    connect(item, &QAction::triggered, this, [this, handler] { Command(handler); });
    menu->addAction(item);
    return item;
  };

  M_N6 = M_File->addSeparator();
  M_N6->setObjectName("M_N6");
  M_ExportPng = action(M_File, "M_ExportPng", "Export Pictures as &PNG...",
                       {QKeySequence("Ctrl+Shift+E")}, [this] { ExportPicturesAsPng(); });
  M_ImportPicture = action(M_File, "M_ImportPicture", "Import &Picture to Selected Entry...",
                           {QKeySequence("Ctrl+Shift+I")}, [this] { ImportPictureToEntry(); });

  M_View = new QMenu("&View", this);
  M_View->setObjectName("M_View");
  menuBar()->insertMenu(M_About, M_View);
  M_Find = action(M_View, "M_Find", "&Find...", {QKeySequence("Ctrl+F")}, [this] {
    E_Filter->setFocus(Qt::ShortcutFocusReason);
    E_Filter->selectAll();
  });

  M_SortBy = M_View->addMenu("&Sort by");
  M_SortBy->setObjectName("M_SortBy");
  SortGroup = new QActionGroup(this);
  // Called only within this method, hence the capture by reference. The check mark is taken from
  // sortOrder_, so the menu opens with the order in force already ticked.
  auto sortItem = [&](const char* name, const QString& text, TSortOrder order) {
    QAction* item = action(M_SortBy, name, text, {}, [this, order] { SetSortOrder(order); });
    item->setCheckable(true);
    item->setChecked(order == sortOrder_);
    SortGroup->addAction(item);
    return item;
  };
  M_SortArchive = sortItem("M_SortArchive", "&Archive Order", TSortOrder::Archive);
  M_SortName = sortItem("M_SortName", "&Name", TSortOrder::Name);
  M_SortSize = sortItem("M_SortSize", "&Size", TSortOrder::Size);
  M_SortKind = sortItem("M_SortKind", "&Kind", TSortOrder::Kind);

  M_View->addSeparator();
  ZoomGroup = new QActionGroup(this);
  // The zoom value itself is the item's identity, with 0 for fitting the window. It is compared
  // exactly, which is sound as the stored values come from these same literals.
  auto zoomItem = [&](const char* name, const QString& text, double zoom,
                      const QList<QKeySequence>& keys) {
    QAction* item = action(M_View, name, text, keys, [this, zoom] { SetZoom(zoom); });
    item->setCheckable(true);
    item->setChecked(zoom == zoom_);
    ZoomGroup->addAction(item);
    return item;
  };
  M_ZoomFit = zoomItem("M_ZoomFit", "&Fit to Window", 0, {});
  M_Zoom100 = zoomItem("M_Zoom100", "&100 %", 1, {QKeySequence("Ctrl+0")});
  M_Zoom200 = zoomItem("M_Zoom200", "&200 %", 2, {});
  M_Zoom400 = zoomItem("M_Zoom400", "&400 %", 4, {});
  M_Zoom800 = zoomItem("M_Zoom800", "&800 %", 8, {});
  M_ZoomIn = action(M_View, "M_ZoomIn", "Zoom &In",
                    {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}, [this] { ZoomStep(1); });
  M_ZoomOut =
      action(M_View, "M_ZoomOut", "Zoom &Out", {QKeySequence("Ctrl+-")}, [this] { ZoomStep(-1); });

  M_View->addSeparator();
  // By the time triggered arrives Qt has changed the check mark, so isChecked is the wanted state
  // and not the previous one.
  M_Hex = action(M_View, "M_Hex", "&Hex", {QKeySequence("Ctrl+H")},
                 [this] { SetHexView(M_Hex->isChecked()); });
  M_Hex->setCheckable(true);
}

// The widgets belong to the bar and the bar to the parent, so nothing here needs deleting. The
// count label starts hidden and is shown by ApplyFilter once there is a text.
QWidget* TF_Main::BuildFilterField(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("FilterBar");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 2);
  layout->setSpacing(4);
  E_Filter = new QLineEdit(bar);
  E_Filter->setObjectName("E_Filter");
  E_Filter->setPlaceholderText(QStringLiteral("Find (Ctrl+F): TITLE, *.PCX, UNIT?.STR"));
  E_Filter->setClearButtonEnabled(true);
  E_Filter->installEventFilter(this);
  // The new text is not passed on, since ApplyFilter reads it from the field. Typing and
  // SetFilterText therefore share this one path.
  connect(E_Filter, &QLineEdit::textChanged, this, [this] { Command([this] { ApplyFilter(); }); });
  layout->addWidget(E_Filter, 1);
  L_FilterCount = new QLabel(bar);
  L_FilterCount->setObjectName("L_FilterCount");
  L_FilterCount->hide();
  layout->addWidget(L_FilterCount);
  return bar;
}

void TF_Main::SetFilterText(const QString& text) {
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

// All rows are shown or hidden before the count is taken, as VisibleEntryCount only looks at their
// flags. With 12 rows of which 3 match, the label and the status line both read "3 of 12 entries".
void TF_Main::ApplyFilter() {
  const QString filter = E_Filter->text();
  for (int row = 0; row < LV->count(); ++row) {
    QListWidgetItem* item = LV->item(row);
    item->setHidden(!EntryNameMatches(item->text(), filter));
  }
  if (filter.isEmpty()) {
    L_FilterCount->hide();
    L_FilterCount->clear();
  } else {
    const QString count =
        QStringLiteral("%1 of %2 entries").arg(VisibleEntryCount()).arg(LV->count());
    L_FilterCount->setText(count);
    L_FilterCount->show();
    SetStatus(count);
  }
  // The total counts the selected rows in sight.
  if (LV->count() > 0) ShowSelectionTotal();
}

// The rows are taken out and put back in the new order as the same item objects. Selection and
// current row do not survive that, so they are noted as entry indices first and restored
// afterwards.
void TF_Main::SetSortOrder(TSortOrder order) {
  sortOrder_ = order;
  for (QAction* item : SortGroup->actions()) {
    item->setChecked((item == M_SortArchive && order == TSortOrder::Archive) ||
                     (item == M_SortName && order == TSortOrder::Name) ||
                     (item == M_SortSize && order == TSortOrder::Size) ||
                     (item == M_SortKind && order == TSortOrder::Kind));
  }
  const auto current = CurrentEntry();
  std::set<std::int32_t> selected;
  // One slot for each directory entry, holding its row between removal and return. A negative
  // count is raised to 0, because as an unsigned size it would become huge.
  std::vector<QListWidgetItem*> byEntry(std::size_t(std::max(0, state_.EntryCount)), nullptr);
  // Emptying and refilling the list would otherwise report selection and current row changes for
  // states that exist only halfway through. The previous blocking state is restored at the end.
  const bool blocked = LV->blockSignals(true);
  while (LV->count() > 0) {
    QListWidgetItem* item = LV->item(0);
    const int index = item->data(EntryIndexRole).toInt();
    // Asked before takeItem, because an item that has left its list no longer knows of a
    // selection.
    if (item->isSelected()) selected.insert(index);
    LV->takeItem(0);
    if (index >= 0 && std::size_t(index) < byEntry.size()) {
      byEntry[std::size_t(index)] = item;
    } else {
      // takeItem hands ownership to the caller, and a row that matches no directory entry has no
      // slot to wait in.
      delete item;
    }
  }
  // The order must name every entry once and stay below EntryCount: the index is used unchecked,
  // and an item that is not named would not return to the list. An entry that had no row has an
  // empty slot and is passed over.
  for (const std::int32_t index : SortedEntryOrder(state_, order)) {
    if (QListWidgetItem* item = byEntry[std::size_t(index)]) LV->addItem(item);
  }
  for (int row = 0; row < LV->count(); ++row) {
    if (selected.count(LV->item(row)->data(EntryIndexRole).toInt()) != 0) {
      LV->item(row)->setSelected(true);
    }
  }
  if (current) {
    // NoUpdate moves the current row without touching the selection that has just been restored.
    // The row is looked up again, since the entry may now stand elsewhere.
    LV->selectionModel()->setCurrentIndex(LV->model()->index(RowOfEntry(*current), 0),
                                          QItemSelectionModel::NoUpdate);
  }
  LV->blockSignals(blocked);
  // Hidden rows are a place in the view, not a mark of the item: the filter is applied again.
  ApplyFilter();
  LV->viewport()->update();
}

void TF_Main::RefreshListFacts() {
  // The argument is a row and not an entry, so it is translated at each call; a mapping stored
  // here would be wrong after the next sort.
  LV->TooltipOf = [this](int row) -> QString {
    const auto index = EntryOfRow(row);
    if (!index || !state_.WarStream) return {};
    std::int64_t fileSize = 0;
    try {
      fileSize = state_.WarStream->Size();
    } catch (const std::exception&) {
      return {};
    }
    QString tip = EntryTooltip(state_, *index, fileSize);
    if (written_.count(*index) != 0) tip += QStringLiteral("\nWritten in this session");
    return tip;
  };
  // A pointer to the live set, to which EntryWritten adds, so the marks need only a repaint after
  // a write.
  delegate_->SetWrittenEntries(&written_);
  LV->viewport()->update();
}

// writes_ is the sequence of writes with repeats, written_ the set of entries touched. Writing
// entry 7 twice gives two elements in writes_ and one in written_.
void TF_Main::EntryWritten(std::int32_t index) {
  writes_.push_back(index);
  written_.insert(index);
  LV->viewport()->update();
}

// ---- Zoom ----

void TF_Main::SetZoom(double zoom) {
  // Stored first, because ApplyZoom takes no argument and works from zoom_. UpdateForm follows
  // once the label has its new factor.
  zoom_ = zoom;
  ApplyZoom();
  UpdateForm();
}

void TF_Main::ZoomStep(int steps) {
  // img has to be a TPictureLabel, as the cast is not checked at run time. In fitted mode zoom_ is
  // 0, so the label's actual factor is the one to step from.
  const double now = zoom_ == 0 ? static_cast<TPictureLabel*>(img)->Zoom() : zoom_;
  // The next step above (or below) the factor in use, fitted pictures included.
  double next = now;
  if (steps > 0) {
    for (const double step : ZoomSteps) {
      // The first step clearly above the present factor wins: from 1 the loop skips 0.25, 0.5 and
      // 1 itself and stops at 2. At 8 nothing matches and next remains 8.
      if (step > now + 1e-9) {
        next = step;
        break;
      }
    }
  } else {
    for (const double step : ZoomSteps) {
      // No break here: later matches are larger, so the last one is the nearest step below.
      if (step < now - 1e-9) next = step;
    }
  }
  SetZoom(next);
}

void TF_Main::ApplyZoom() {
  auto* label = static_cast<TPictureLabel*>(img);
  double factor = zoom_;
  const QPixmap shown = label->pixmap();
  if (zoom_ == 0 && !shown.isNull()) {
    const QSize box = ScrollImg->maximumViewportSize();
    // The smaller ratio decides, so that neither side overflows. A viewport of 640 by 480 and a
    // picture of 1280 by 480 give min(0.5, 1) = 0.5. A viewport without width or height would give
    // 0, which the next line replaces with 1.
    factor = std::min(double(box.width()) / shown.width(), double(box.height()) / shown.height());
    if (factor <= 0) factor = 1;
  }
  if (factor == 0) factor = 1;
  label->SetZoom(factor);
  // A fixed factor between the items, 0.5 for instance, ticks none of them. Fitting is recognised
  // by zoom_ and not by the computed factor, so a picture fitted at exactly 1 still ticks
  // M_ZoomFit.
  for (QAction* item : ZoomGroup->actions()) {
    item->setChecked((item == M_ZoomFit && zoom_ == 0) || (item == M_Zoom100 && zoom_ == 1) ||
                     (item == M_Zoom200 && zoom_ == 2) || (item == M_Zoom400 && zoom_ == 4) ||
                     (item == M_Zoom800 && zoom_ == 8));
  }
}

// ---- Hex view ----

void TF_Main::SetHexView(bool on) {
  hexAlways_ = on;
  M_Hex->setChecked(on);
  // An entry already on view is opened again so that it changes to the chosen form; with nothing
  // selected only the flag and the check mark change.
  if (AnyEntrySelected() && CurrentEntry()) ActionEntry();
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
    // The end is found by subtracting from the file size rather than by adding offset and size, so
    // large directory values cannot overflow. Offset 500 and size 80 in a file of 520 bytes leave
    // 20 bytes to show.
    if (record.Offset >= 0 && record.Size > 0 && record.Offset < fileSize) {
      begin = record.Offset;
      size = std::uint64_t(std::min<std::int64_t>(record.Size, fileSize - begin));
    }
  }
  // The reader returns the number of bytes it delivered, and 0 stands for the end, a closed
  // archive and a failed read alike. It keeps its own copies of begin and size, so it goes on
  // describing the entry as it was at this call.
  HexView->SetSource(
      size, [this, begin, size](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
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

// ---- Pictures out and in ----

void TF_Main::ExportPicturesAsPng() {
  std::vector<std::int32_t> pictures;
  for (const std::int32_t index : SelectedEntries()) {
    // Chosen by name alone; whether the bytes really are a picture shows only when they are
    // decoded. Since an empty list returns below, the percentage later never divides by zero.
    if (PictureFormatForFileName(state_.WarEntries[std::size_t(index)].NameText())) {
      pictures.push_back(index);
    }
  }
  if (pictures.empty()) {
    SetStatus(QStringLiteral("No BMP or PCX entry selected"));
    return;
  }
  const auto folder =
      services_->ChooseFolder(this, QStringLiteral("Export Pictures as PNG"), SD.initialFolder);
  if (!folder) return;
  SD.initialFolder = *folder;
  const std::string folderPath = PathToCore(*folder);
  TOpenFolder target(folderPath, folderPath);
  TLongCommand command(*this);
  command.BeginProgress();
  std::size_t written = 0;
  std::size_t failed = 0;
  std::set<std::string> used;
  bool aborted = false;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Events are let in before the test, as the press of Escape could not be noticed otherwise.
    // The test comes between pictures, so files already written stay and are counted in the final
    // message.
    command.LetEventsThrough();
    if (command.EscapePressed()) {
      aborted = true;
      break;
    }
    const std::int32_t index = pictures[i];
    const std::string name = state_.WarEntries[std::size_t(index)].NameText();
    // Used without a null test below, because pictures holds only entries whose names this same
    // lookup accepted.
    const TPictureFormat* format = PictureFormatForFileName(name);
    std::unique_ptr<TUniDIB> raster;
    {
      // The guard lives only for this inner block. Once the raster is in memory nothing further on
      // needs the work file, and the next round starts with its own guard.
      TRemoveFileOnExit workFile(state_.WorkFile);
      ReadEntryToWorkFile(state_, index);
      // A half-decoded raster is dropped, so that an empty pointer is the one sign of failure to
      // test for.
      if (format->read(state_.WorkFile, raster) != prDecoded) raster.reset();
    }
    std::vector<std::uint8_t> png;
    if (!raster || !EncodeRasterPng(*raster, png)) {
      ++failed;
      SetStatus(TextOfEntryName(name) +
                QStringLiteral(" Not Exported: the picture cannot be read"));
    } else {
      // Two entries of one name and different kinds do not overwrite each other.
      std::string fileName = PngNameOf(name);
      // With TITLE.BMP and TITLE.PCX both selected, the first becomes TITLE.png. The second finds
      // that name taken and keeps its extension, giving TITLE.PCX.png.
      if (!used.insert(fileName).second) fileName = SafeEntryFileName(name) + ".png";
      used.insert(fileName);
      const std::string shown = (std::filesystem::path(folderPath) / fileName).string();
      if (WriteWholeFileIn(target, fileName, shown, png, state_.WarStream->Identity()) ==
          TFolderWrite::SymbolicLink) {
        ++failed;
      } else {
        ++written;
      }
    }
    // Whole-number percent of the pictures done: three pictures give 33, 66 and 100. It never
    // exceeds 100, so it fits the byte.
    command.ShowPercent(std::uint8_t((i + 1) * 100 / pictures.size()));
  }
  command.EndProgress();
  ShowSelectionTotal();
  // The folder is appended after the numbers are filled in, so a path that contains something like
  // %1 is not taken for a placeholder. SetStatus comes after ShowSelectionTotal, so the outcome is
  // the last text set.
  QString outcome =
      QStringLiteral("%1 of %2 pictures exported to ").arg(written).arg(pictures.size()) + *folder;
  if (aborted) outcome = QStringLiteral("Export aborted: ") + outcome;
  if (failed != 0) outcome += QStringLiteral(" (%1 not exported)").arg(failed);
  SetStatus(outcome);
}

void TF_Main::ImportPictureToEntry() {
  const auto target = CurrentEntry();
  if (!target) return;
  const TWarDirEntry& record = state_.WarEntries[std::size_t(*target)];
  // Checked before the dialog opens, so the user does not pick a file only to be refused.
  if (PasteTargetOf(record) != TPasteTarget::Bitmap) {
    SetStatus(TextOfEntryName(record.NameText()) +
              QStringLiteral(" Not Imported: only a BMP entry takes a picture"));
    return;
  }
  // A copy, so the picture filter and the cleared fields do not carry over into OD and its next
  // use.
  TFileDialogSetup setup = OD;
  QStringList patterns;
  // The filter follows the formats Qt can read on this machine: bmp and png, for example, become
  // *.bmp;*.png.
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  }
  setup.filter = QStringLiteral("Pictures|") + patterns.join(u';');
  setup.defaultExtension.clear();
  setup.fileName.clear();
  const auto chosen = services_->OpenFile(this, setup);
  if (!chosen) return;
  // The empty question makes ImportPictureFile ask the ordinary paste question.
  ImportPictureFile(*target, *chosen, {});
}

// Returns true only when the archive was written. A picture with a palette is stored with its
// colours and indices unchanged; any other goes through PasteClipboard in stretched mode. Both
// paths show the picture before they ask.
bool TF_Main::ImportPictureFile(std::int32_t index, const QString& path, const QString& question) {
  const std::string name = state_.WarEntries[std::size_t(index)].NameText();
  const QString shownName = TextOfEntryName(name);
  // Holds question by reference, which is enough because it is called only before this method
  // returns, directly or through frontEnd.
  const auto ask = [this, &question] {
    return question.isEmpty() ? AskYesNo(PasteQuestionText)
                              : services_->Question(this, Caption(ProductTitle), question);
  };
  TPictureFile file = ReadPastePicture(PathToCore(path));
  if (file.picture.isNull()) {
    SetStatus(shownName + QStringLiteral(" Not Imported: ") + TextFromCore(file.error));
    return false;
  }
  // The entry is shown first, so that the picture replaces what the user sees.
  if (CurrentEntry() != index) {
    LV->setCurrentRow(RowOfEntry(index), QItemSelectionModel::ClearAndSelect);
  }
  // Being the current row does not mean that the entry's picture is what is on view, so
  // pictureEntry_ is tested separately.
  if (pictureEntry_ != index) ShowCurrentEntry();

  if (const auto indexed = IndexedPictureOf(file.picture)) {
    // A size of 0 is the sign that the picture does not fit the format. Testing it before
    // ShowPicture means a refused picture is never displayed as if it were accepted.
    if (Bmp8FileSize(indexed->width, indexed->height) == 0) {
      SetStatus(shownName +
                QStringLiteral(" Not Imported: the picture is too large for an 8-bit BMP"));
      return false;
    }
    ShowPicture(index, IndexedToQImage(*indexed));
    if (!ask()) return false;
    // UpdateWARfromStream is not handed any bytes, so the new content has to be in
    // state_.EntryBuffer before the call. It gets there by way of the work file, written as a BMP
    // and read back.
    state_.EntryBuffer.clear();
    {
      TRemoveFileOnExit workFile(state_.WorkFile);
      WritePrivateFile(state_.WorkFile, EncodeBmp8(*indexed));
      ReadPrivateFile(state_.WorkFile, state_.EntryBuffer);
    }
    // The index is narrowed to 16 bits here, so it must be below 65536.
    const bool written = UpdateWARfromStream(state_, *this, std::uint16_t(index));
    LV->viewport()->update();
    return written;
  }
  TReplacedPasteQuestion frontEnd(*this, ask);
  const TPasteResult result = tarvex::PasteClipboard(
      state_, frontEnd, index, ShownPictureOf(index), file.picture, TPasteMode::Stretched,
      [this, index](const QImage& pasted) { ShowPicture(index, pasted); });
  LV->viewport()->update();
  return result.archiveWritten;
}

// ---- Opening and drag and drop ----

void TF_Main::OpenArchiveFile(const QString& path) {
  // path is captured by reference, which holds as long as Command runs the handler before it
  // returns. If the pending text edits are not settled, the open archive stays.
  Command([&] {
    if (!SettleTextEdits()) return;
    tarvex::OpenWarDIR(state_, *this, PathToCore(path));
  });
}

// ImportEntry takes no path, only the instruction to ask for a file, so the path waits in
// presetOpenFile_ meanwhile.
bool TF_Main::ReplaceEntryWithFile(std::int32_t index, const QString& path) {
  presetOpenFile_ = path;
  bool written = false;
  try {
    written = tarvex::ImportEntry(state_, *this, index, ImportSource::AskForFile);
  } catch (...) {
    // Cleared on the failing way out as well; a path left behind would still be set when a file is
    // next asked for.
    presetOpenFile_.reset();
    throw;
  }
  presetOpenFile_.reset();
  return written;
}

// One file dropped on a row replaces that entry whatever the file is called. Otherwise the files
// are matched to entries by name, and a single file that matches none is opened as an archive.
// Several files go by name even when they land on a row.
void TF_Main::DropFiles(const QStringList& paths, std::optional<int> row) {
  if (paths.isEmpty()) return;
  const auto entry = row ? EntryOfRow(*row) : std::nullopt;
  if (entry && paths.size() == 1) {
    const TWarDirEntry& record = state_.WarEntries[std::size_t(*entry)];
    const QString question = QStringLiteral("Replace ") + TextOfEntryName(record.NameText()) +
                             QStringLiteral(" with ") + QFileInfo(paths.front()).fileName() + u'?';
    // A picture onto a BMP entry is shown before the question, as an import shows it.
    if (PasteTargetOf(record) == TPasteTarget::Bitmap &&
        !QImageReader::imageFormat(paths.front()).isEmpty()) {
      ImportPictureFile(*entry, paths.front(), question);
      return;
    }
    if (!services_->Question(this, Caption(ProductTitle), question)) return;
    ReplaceEntryWithFile(*entry, paths.front());
    LV->viewport()->update();
    if (CurrentEntry() == entry) ShowCurrentEntry();
    return;
  }
  // Files named like entries replace them; any other single file opens as an archive.
  std::vector<std::pair<std::int32_t, QString>> matches;
  // Letter case is ignored, so title.pcx finds TITLE.PCX, and the first entry of that name is
  // taken. Files without a match are left out if at least one other file has one.
  for (const QString& path : paths) {
    const QString fileName = QFileInfo(path).fileName();
    for (std::int32_t index = 0; index < state_.EntryCount; ++index) {
      if (TextOfEntryName(state_.WarEntries[std::size_t(index)].NameText())
              .compare(fileName, Qt::CaseInsensitive) == 0) {
        matches.emplace_back(index, path);
        break;
      }
    }
  }
  if (matches.empty()) {
    if (paths.size() == 1) {
      if (!SettleTextEdits()) return;
      tarvex::OpenWarDIR(state_, *this, PathToCore(paths.front()));
    } else {
      SetStatus(QStringLiteral("No entry has the name of a dropped file"));
    }
    return;
  }
  QString question = QStringLiteral("Replace %1 entries with the dropped files of their names?")
                         .arg(matches.size());
  for (const auto& [index, path] : matches) {
    question += u'\n' + TextOfEntryName(state_.WarEntries[std::size_t(index)].NameText());
  }
  if (!services_->Question(this, Caption(ProductTitle), question)) return;
  int replaced = 0;
  for (const auto& [index, path] : matches) {
    // A replacement that returns false is just not counted and the remaining files still get their
    // turn, hence a final message such as "2 of 3 entries replaced".
    if (ReplaceEntryWithFile(index, path)) ++replaced;
  }
  LV->viewport()->update();
  if (const auto current = CurrentEntry()) {
    // The entry on view is drawn again only if it was among the matches; otherwise its display is
    // still valid.
    if (std::any_of(matches.begin(), matches.end(),
                    [&](const auto& match) { return match.first == *current; })) {
      ShowCurrentEntry();
    }
  }
  SetStatus(QStringLiteral("%1 of %2 entries replaced").arg(replaced).arg(matches.size()));
}

// Writes the entries out as real files and returns links to them, since programs that take a drop
// expect files. Returns null when not one file could be written; otherwise the caller owns the
// result.
QMimeData* TF_Main::EntriesMimeData(const std::vector<std::int32_t>& entries) {
  if (entries.empty() || !state_.WarStream) return nullptr;
  // The folder is a member and not a local because QTemporaryDir deletes its contents when
  // destroyed, and the receiver may read the files after this method has returned.
  if (!dragFolder_ || !dragFolder_->isValid()) {
    dragFolder_ = std::make_unique<QTemporaryDir>();
    if (!dragFolder_->isValid()) return nullptr;
  }
  // A folder of its own for each drag, so that files of an earlier drag do not go along.
  static int drags = 0;
  // The counter is raised before use, so the subfolders are named 1, 2, 3 and so on.
  const QString folder = dragFolder_->filePath(QString::number(++drags));
  std::filesystem::create_directories(PathToCore(folder));
  QList<QUrl> urls;
  try {
    TOpenFolder target(PathToCore(folder), PathToCore(folder));
    for (const std::int32_t index : entries) {
      const std::string fileName =
          SafeEntryFileName(state_.WarEntries[std::size_t(index)].NameText());
      ReadEntry(state_, index);
      const std::string shown = (std::filesystem::path(PathToCore(folder)) / fileName).string();
      // Only files reported as written get a link, so the drag does not offer a path with nothing
      // behind it.
      if (WriteWholeFileIn(target, fileName, shown, state_.EntryBuffer,
                           state_.WarStream->Identity()) == TFolderWrite::Written) {
        urls << QUrl::fromLocalFile(PathFromCore(shown));
      }
    }
  } catch (const std::exception& failure) {
    // An exception ends the loop but not the drag: links gathered before it are still handed over.
    SetStatus(TextFromCore(failure.what()));
  }
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

void TF_Main::dragEnterEvent(QDragEnterEvent* event) {
  // Entries dragged out of the list are not dropped back in as an archive to open.
  if (event->source() == nullptr && !LongCommandRunning() &&
      !DroppedFiles(event->mimeData()).isEmpty()) {
    // Copying is stated explicitly so that the sending program does not treat the drop as a move
    // and remove its file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void TF_Main::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (event->source() != nullptr || files.isEmpty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The window opens one archive, so only the first file counts. OpenArchiveFile brings the
  // settling of text edits and the Command wrapper with it.
  OpenArchiveFile(files.front());
}

}  // namespace tarvex
