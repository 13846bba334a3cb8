// The commands that change the directory's shape: Add Files..., Delete..., Rename, Move Up and
// Move Down in the Edit menu. Their keys (Ins, Del, F2, Alt+Up, Alt+Down) are bound to the entry
// list alone: typed into the text editor or the find field they do what they do there.
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <algorithm>
#include <memory>
#include <numeric>

#include "archive/archive_structure.h"
#include "support/file_copy.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// An entry name is 8-bit: a file name with characters beyond Latin-1 keeps its UTF-8 bytes.
std::string EntryNameOfText(const QString& text) {
  // One character decides for the whole name. "é" alone becomes the byte E9, but next to "Ω",
  // which is beyond FF, both are written as UTF-8: C3 A9 CE A9.
  const bool latin1 =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
  const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The index map of a change that keeps every existing entry in its place: a count of 3 gives 0, 1,
// 2, and a negative count an empty map.
std::vector<std::int32_t> Unmoved(std::int32_t count) {
  std::vector<std::int32_t> same(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(same.begin(), same.end(), 0);
  return same;
}

}  // namespace

void TF_Main::BuildShapeCommands() {
  // Makes one command and adds it to both the menu and the list. With Qt::WidgetShortcut a key
  // works only while a widget that holds the action has the focus, so without the list's addAction
  // the keys would do nothing there.
  auto action = [this](const char* name, const QString& text, const QKeySequence& keys,
                       std::function<void()> handler) {
    auto* item = new QAction(text, this);
    item->setObjectName(name);
    item->setShortcut(keys);
    // The keys act where the entries are: Del in the text editor deletes a character.
    item->setShortcutContext(Qt::WidgetShortcut);
    // The handler is captured by copy, because the parameter is gone by the time the action is
    // triggered.
    connect(item, &QAction::triggered, this, [this, handler] { Command(handler); });
    M_Edit->addAction(item);
    LV->addAction(item);
    return item;
  };
  M_NShape = M_Edit->addSeparator();
  M_NShape->setObjectName("M_NShape");
  M_AddFiles = action("M_AddFiles", tr("&Add Files..."), QKeySequence(Qt::Key_Insert),
                      [this] { AddFiles(); });
  M_Delete = action("M_Delete", tr("&Delete..."), QKeySequence(QKeySequence::Delete),
                    [this] { DeleteSelectedEntries(); });
  M_Rename =
      action("M_Rename", tr("&Rename"), QKeySequence(Qt::Key_F2), [this] { RenameCurrentEntry(); });
  M_MoveUp = action("M_MoveUp", tr("Move U&p"), QKeySequence(Qt::ALT | Qt::Key_Up),
                    [this] { MoveCurrentEntry(-1); });
  M_MoveDown = action("M_MoveDown", tr("Move Do&wn"), QKeySequence(Qt::ALT | Qt::Key_Down),
                      [this] { MoveCurrentEntry(1); });
  connect(LV, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
    // itemChanged is sent for other changes to a row as well; only the row that RenameCurrentEntry
    // put into editing counts as a rename.
    if (row != renaming_) return;
    // Cleared before the rename is queued, so that a further change to the same row does not queue
    // it twice.
    renaming_ = nullptr;
    // The list is rebuilt by the rename: not while the row's own signal is being sent.
    QMetaObject::invokeMethod(
        this, [this, row] { Command([this, row] { FinishRename(row); }); }, Qt::QueuedConnection);
  });
}

// Returns true when the archive's shape may not be changed, after telling the user why. An empty
// reason means the change is allowed.
bool TF_Main::RefusedShapeChange() {
  const std::string why = StructureRefusal(state_);
  if (why.empty()) return false;
  ShowErrorDialog("Error", why);
  return true;
}

// Runs a change of the directory and carries the marks of written entries over to the new
// numbering. newIndexOf gives the new index for each old one, or -1 for a deleted entry; changed
// and current are already in the new numbering.
void TF_Main::RunShapeChange(const std::function<bool()>& change,
                             const std::vector<std::int32_t>& newIndexOf,
                             const std::vector<std::int32_t>& changed,
                             std::optional<std::int32_t> current) {
  // Copied before the change, as the directory is read again during it and the marks are needed
  // afterwards in their old numbering.
  const std::vector<std::vector<std::int32_t>> marks = writes_;
  // Compared after the change to learn whether the list was really reset, which the returned bool
  // alone does not tell.
  const std::uint64_t resets = listResets_;
  rereadingDirectory_ = true;
  bool done = false;
  try {
    done = change();
  } catch (...) {
    // The flag must not outlast the change, so it is dropped here too before the exception goes
    // on.
    rereadingDirectory_ = false;
    throw;
  }
  rereadingDirectory_ = false;
  // Refused, or nothing to write: the list stands as it was.
  if (!done || listResets_ == resets) return;
  const QString said = SB->PanelText(0);
  std::vector<std::vector<std::int32_t>> renumbered;
  // Deleting entry 1 of 4 gives the map 0, -1, 1, 2, so a step that marked 1 and 3 now marks just
  // 2. A step left empty is kept, so that the number of steps stays the same.
  for (const std::vector<std::int32_t>& step : marks) {
    std::vector<std::int32_t> moved;
    for (const std::int32_t index : step) {
      const auto at = static_cast<std::size_t>(index);
      if (index >= 0 && at < newIndexOf.size() && newIndexOf[at] >= 0) {
        moved.push_back(newIndexOf[at]);
      }
    }
    renumbered.push_back(std::move(moved));
  }
  writes_ = std::move(renumbered);
  // written_ is the union of all steps and holds old indices until it is rebuilt from the
  // renumbered ones.
  written_.clear();
  for (const std::vector<std::int32_t>& step : writes_) written_.insert(step.begin(), step.end());
  EntriesWritten(changed);
  // Filed after EntriesWritten, under the number of steps writes_ holds by then. These are the
  // marks in the old numbering, which cannot be worked back from the new one once an entry is
  // deleted.
  marksBeforeShape_[writes_.size()] = marks;
  if (current && *current < state_.EntryCount && RowOfEntry(*current) >= 0) {
    LV->setCurrentRow(RowOfEntry(*current), QItemSelectionModel::ClearAndSelect);
    ShowCurrentEntry();
  }
  // Puts back the text read after the change, as showing the entry may have replaced it.
  SetStatus(said);
}

void TF_Main::AddFiles() {
  // The refusal is tested first, so that nobody has to settle text edits for a command that cannot
  // run.
  if (RefusedShapeChange() || !SettleTextEdits()) return;
  TFileDialogSetup setup;
  setup.filter = QStringLiteral("All Files|*.*");
  setup.initialFolder = OD.initialFolder;
  const std::optional<QStringList> files = services_->OpenFiles(this, setup);
  if (!files || files->isEmpty()) return;
  // The sources must live until RunShapeChange returns, because the entries are built from what
  // they hand out. Through the unique_ptr each source keeps its address while the vector grows.
  std::vector<std::unique_ptr<TSourceFile>> sources;
  std::vector<TEntryToAdd> entries;
  for (const QString& path : *files) {
    const std::string name = EntryNameOfText(QFileInfo(path).fileName());
    sources.push_back(
        std::make_unique<TSourceFile>(PathToCore(path), state_.WarStream->Identity()));
    entries.push_back({name, NewEntryRecord(name), {}, sources.back()->Whole()});
  }
  // The new entries go after the existing ones: with 5 entries and 2 files chosen the new indices
  // are 5 and 6, and the list goes to 5. The count is read here because the change raises it.
  const std::int32_t first = state_.EntryCount;
  std::vector<std::int32_t> added(entries.size());
  std::iota(added.begin(), added.end(), first);
  RunShapeChange([&] { return tarvex::AddEntries(state_, *this, entries); },
                 Unmoved(state_.EntryCount), added, first);
}

void TF_Main::DeleteSelectedEntries() {
  const std::vector<std::int32_t> selected = SelectedEntries();
  if (selected.empty() || RefusedShapeChange()) return;
  QString names;
  constexpr std::size_t Named = 10;
  // Names at most ten entries, to keep the question short: with 12 selected it lists 10 and adds
  // "and 2 more".
  for (std::size_t i = 0; i < selected.size() && i < Named; ++i) {
    names += u'\n' + TextOfEntryName(state_.WarEntries[std::size_t(selected[i])].NameText());
  }
  if (selected.size() > Named) {
    names += u'\n' + tr("and %1 more").arg(selected.size() - Named);
  }
  const QString question =
      selected.size() == 1
          ? tr("Delete this entry from the archive?%1").arg(names)
          : tr("Delete these %1 entries from the archive?%2").arg(selected.size()).arg(names);
  if (!services_->Question(this, Caption(ProductTitle), question)) return;
  // Settled after the question, so that a no leaves the edited text untouched.
  if (!SettleTextEdits()) return;
  std::vector<std::int32_t> newIndexOf(static_cast<std::size_t>(state_.EntryCount));
  std::int32_t next = 0;
  for (std::int32_t i = 0; i < state_.EntryCount; ++i) {
    // The binary search needs the selection in ascending order, and so does taking its front as
    // the first entry deleted.
    const bool gone = std::binary_search(selected.begin(), selected.end(), i);
    // The entries that stay are numbered on without gaps: deleting 1 and 2 of 5 gives 0, -1, -1,
    // 1, 2, and next ends at 3, the number left.
    newIndexOf[static_cast<std::size_t>(i)] = gone ? -1 : next++;
  }
  // The list goes on at the entry after the first one deleted.
  std::optional<std::int32_t> current;
  // In that example this is min(1, 2) = 1, the entry that was 3. Deleting the last of 5 gives
  // min(4, 3) = 3, the new last one. With nothing left there is no current entry.
  if (next > 0) current = std::min(selected.front(), next - 1);
  RunShapeChange([&] { return tarvex::DeleteEntries(state_, *this, selected); }, newIndexOf, {},
                 current);
}

void TF_Main::RenameCurrentEntry() {
  const auto index = CurrentEntry();
  if (!index || RefusedShapeChange()) return;
  QListWidgetItem* row = LV->item(RowOfEntry(*index));
  if (!row) return;
  // Changing the flags would send itemChanged, so signals are held back. The earlier blocked state
  // is put back instead of false, in case they were blocked already.
  const bool blocked = LV->blockSignals(true);
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  LV->blockSignals(blocked);
  // Set before the editor opens, so that the handler knows the row when the edit is committed.
  renaming_ = row;
  LV->editItem(row);
}

void TF_Main::FinishRename(QListWidgetItem* row) {
  const std::int32_t index = row->data(EntryIndexRole).toInt();
  if (index < 0 || index >= state_.EntryCount) return;
  const std::string old = state_.WarEntries[static_cast<std::size_t>(index)].NameText();
  // Read before showOld puts the old name back in the row.
  const std::string name = EntryNameOfText(row->text());
  // Whatever comes of it, the row shows the entry's name as the archive holds it.
  auto showOld = [this, row, &old] {
    const bool blocked = LV->blockSignals(true);
    row->setText(TextOfEntryName(old));
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
    LV->blockSignals(blocked);
  };
  if (name == old) {
    showOld();
    return;
  }
  if (!SettleTextEdits()) {
    showOld();
    return;
  }
  // The old name goes back before the change: a successful rename rebuilds the list, after which
  // this row may no longer exist. If the rename is refused, the row already shows the right name.
  showOld();
  RunShapeChange([&] { return tarvex::RenameEntry(state_, *this, index, name); },
                 Unmoved(state_.EntryCount), {index}, index);
}

void TF_Main::MoveCurrentEntry(int step) {
  const auto index = CurrentEntry();
  if (!index || RefusedShapeChange()) return;
  const std::int32_t to = *index + step;
  // The first entry cannot go up nor the last one down; the command then does nothing.
  if (to < 0 || to >= state_.EntryCount) return;
  if (!SettleTextEdits()) return;
  // Exchanging two places describes a move by one step, which is what the menu commands pass; a
  // longer step would also shift the entries between. Moving entry 2 of 4 up gives 0, 2, 1, 3.
  std::vector<std::int32_t> newIndexOf = Unmoved(state_.EntryCount);
  newIndexOf[static_cast<std::size_t>(*index)] = to;
  newIndexOf[static_cast<std::size_t>(to)] = *index;
  // Only the entry the user moved is marked and selected, at its new place; its neighbour keeps
  // whatever marks it had.
  RunShapeChange([&] { return tarvex::MoveEntry(state_, *this, *index, to); }, newIndexOf, {to},
                 to);
}

}  // namespace tarvex
