// Opening an archive given by name (a drop, the command line), files dropped onto the list, and
// entries dragged out of it.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "archive/entry_data.h"
#include "archive/entry_file_names.h"
#include "archive/open_archive.h"
#include "paste/clipboard_paste.h"
#include "support/file_io.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TF_Main::OpenArchiveFile(const QString& path) {
  Command([&] {
    if (!SettleTextEdits()) return;
    // The full path, as the open dialog gives it: a name relative to the folder the program
    // started in would not open from the recent-files list or the dialog's folder.
    const QString full = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    tarvex::OpenWarDIR(state_, *this, PathToCore(full));
    tarvex::OfferToSetJournalAside(state_, *this);
  });
}

bool TF_Main::ReplaceEntryWithFile(std::int32_t index, const QString& path) {
  presetOpenFile_ = path;
  bool written = false;
  try {
    written = tarvex::ImportEntry(state_, *this, index, ImportSource::AskForFile);
  } catch (...) {
    presetOpenFile_.reset();
    throw;
  }
  presetOpenFile_.reset();
  return written;
}

void TF_Main::DropFiles(const QStringList& paths, std::optional<int> row) {
  // Whatever the drop does, it replaces what the editor shows.
  if (paths.isEmpty() || !SettleTextEdits()) return;
  const auto entry = row ? EntryOfRow(*row) : std::nullopt;
  if (entry && paths.size() == 1) {
    const TWarDirEntry& record = state_.WarEntries[std::size_t(*entry)];
    const QString question =
        tr("Replace %1 with %2?")
            .arg(TextOfEntryName(record.NameText()), QFileInfo(paths.front()).fileName());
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
      tarvex::OpenWarDIR(state_, *this, PathToCore(paths.front()));
      tarvex::OfferToSetJournalAside(state_, *this);
    } else {
      SetStatus(tr("No entry has the name of a dropped file"));
    }
    return;
  }
  QString question;
  if (matches.size() == 1) {
    question =
        tr("Replace %1 with %2?")
            .arg(TextOfEntryName(state_.WarEntries[std::size_t(matches[0].first)].NameText()),
                 QFileInfo(matches[0].second).fileName());
  } else {
    question = tr("Replace %1 entries with the dropped files of their names?").arg(matches.size());
    for (const auto& [index, path] : matches) {
      question += u'\n' + TextOfEntryName(state_.WarEntries[std::size_t(index)].NameText());
    }
  }
  if (!services_->Question(this, Caption(ProductTitle), question)) return;
  int replaced = 0;
  for (const auto& [index, path] : matches) {
    if (ReplaceEntryWithFile(index, path)) ++replaced;
  }
  LV->viewport()->update();
  if (const auto current = CurrentEntry()) {
    if (std::any_of(matches.begin(), matches.end(),
                    [&](const auto& match) { return match.first == *current; })) {
      ShowCurrentEntry();
    }
  }
  SetStatus(tr("%1 of %2 entries replaced").arg(replaced).arg(matches.size()));
}

QMimeData* TF_Main::EntriesMimeData(const std::vector<std::int32_t>& entries) {
  if (entries.empty() || !state_.WarStream) return nullptr;
  if (!dragFolder_ || !dragFolder_->isValid()) {
    dragFolder_ = std::make_unique<QTemporaryDir>();
    if (!dragFolder_->isValid()) return nullptr;
  }
  // A folder of its own for each drag, so that files of an earlier drag do not go along.
  static int drags = 0;
  const QString folder = dragFolder_->filePath(QString::number(++drags));
  std::filesystem::create_directories(PathToCore(folder));
  QList<QUrl> urls;
  try {
    TOpenFolder target(PathToCore(folder), PathToCore(folder));
    TEntryFileNames names;
    for (const std::int32_t index : entries) {
      const std::string name = state_.WarEntries[std::size_t(index)].NameText();
      const std::string fileName = names.TakeFor(SafeEntryFileName(name), index);
      ReadEntry(state_, index);
      const std::string shown = (std::filesystem::path(PathToCore(folder)) / fileName).string();
      if (WriteWholeFileIn(target, fileName, shown, state_.EntryBuffer,
                           state_.WarStream->Identity()) == TFolderWrite::Written) {
        urls << QUrl::fromLocalFile(PathFromCore(shown));
        if (fileName != SafeEntryFileName(name)) {
          SetStatusText(name + " Dragged out as " + fileName + std::string(RenamedFileNote));
        }
      }
    }
  } catch (const std::exception& failure) {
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
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void TF_Main::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (event->source() != nullptr || files.isEmpty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  OpenArchiveFile(files.front());
}

}  // namespace tarvex
