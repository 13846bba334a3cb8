/*
 * Tracks files lent to other programs and signals when their bytes change. HandOut writes a file,
 * keeps its digest in entries_ and saves the record; the watcher's signals lead through Touched to
 * touched_ and the quiet_ timer, and ReportChanges compares digests and emits Changed. SetArchive
 * must come before HandOut, since tag_, derived from the archive's path, names both its folder and
 * its record. RemoveAll deletes what tags_ lists.
 */
#include "ui/external_edits.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <exception>
#include <filesystem>
#include <system_error>

#include "support/file_io.h"
#include "support/folders.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

QString Shown(const std::string& path) {
  return QString::fromStdString(path);
}

// A file name of ours: no folder, no way out of it.
bool PlainFileName(const QByteArray& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
         !name.contains('\\') && !name.contains('\0');
}

}  // namespace

QByteArray FileDigest(const std::string& path) {
  QFile file(Shown(path));
  // Only regular files are opened: opening a pipe could block. An empty result means no digest,
  // and SetArchive and ReportChanges do not take it for a change.
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result();
}

TExternalEdits::TExternalEdits(std::string folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
  quiet_.setSingleShot(true);
  connect(&quiet_, &QTimer::timeout, this, [this] { ReportChanges(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
          [this](const QString& path) { Touched(path); });
  // A file renamed over ours (an editor's save) or removed and written anew shows as a change of
  // the folder: every file not watched any more is watched again.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
    // QFileSystemWatcher drops a file that is renamed away or deleted, so one missing from files()
    // was replaced or is gone. A file that is gone has an empty digest in ReportChanges and raises
    // no signal.
    for (const THandedOutEntry& entry : entries_) {
      if (!watcher_.files().contains(Shown(entry.path))) Touched(Shown(entry.path));
    }
  });
}

TExternalEdits::~TExternalEdits() {
  RemoveAll();
}

std::string TExternalEdits::ArchiveFolder() const {
  return Joined(folder_, tag_);
}

std::string TExternalEdits::RecordPath() const {
  return Joined(folder_, tag_ + ".edits");
}

void TExternalEdits::SetArchive(const std::string& archivePath) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  quiet_.stop();
  // Touches not yet reported are not lost: the record keeps the old digest, so the next open of
  // that archive finds the difference.
  touched_.clear();
  entries_.clear();
  archive_ = archivePath;
  tag_.clear();
  if (archive_.empty()) return;
  // The same path gives the same tag, which is how a later open finds the record. SHA-1 has 40 hex
  // digits, of which 32 are kept.
  tag_ = QCryptographicHash::hash(QByteArray::fromStdString(archive_), QCryptographicHash::Sha1)
             .toHex()
             .left(32)
             .toStdString();
  LoadRecord();
  WatchAll();
  // Changed while the archive was closed: reported once the open is over.
  for (const THandedOutEntry& entry : entries_) {
    const QByteArray now = FileDigest(entry.path);
    if (!now.isEmpty() && now != entry.seen) touched_.insert(entry.path);
  }
  // Even a zero timeout waits for the event loop, so Changed is not emitted from within
  // SetArchive.
  if (!touched_.empty()) quiet_.start(0);
}

std::string TExternalEdits::HandOut(std::int32_t index, const std::string& entryName,
                                    const std::string& fileName,
                                    std::span<const std::uint8_t> bytes) {
  for (const THandedOutEntry& entry : entries_) {
    if (entry.index == index && entry.entryName == entryName && FileExists(entry.path)) {
      return entry.path;
    }
  }
  if (!MakePrivateFolder(folder_) || !MakePrivateFolder(ArchiveFolder())) {
    throw StreamError::CannotCreate(ArchiveFolder());
  }
  // Two entries of one name get files of their own.
  std::string name = fileName;
  // With entry 3 already in readme.txt, entry 7 of the same file name gets 7-readme.txt.
  for (const THandedOutEntry& entry : entries_) {
    if (entry.path == Joined(ArchiveFolder(), name) && entry.index != index) {
      name = std::to_string(index) + "-" + fileName;
    }
  }
  const std::string path = Joined(ArchiveFolder(), name);
  WriteWholeFile(path, bytes);
  // One path has one entry; an older one, left when its file vanished or its entry was renamed,
  // gives way.
  std::erase_if(entries_, [&](const THandedOutEntry& entry) { return entry.path == path; });
  // The digest is taken after the write, so the watcher's signal for our own write finds nothing
  // changed.
  entries_.push_back({index, entryName, path, FileDigest(path)});
  tags_.insert(tag_);
  SaveRecord();
  WatchAll();
  return path;
}

void TExternalEdits::MarkSeen(const std::string& path) {
  for (THandedOutEntry& entry : entries_) {
    if (entry.path == path) entry.seen = FileDigest(path);
  }
  SaveRecord();
}

void TExternalEdits::LoadRecord() {
  const std::string record = RecordPath();
  if (!FileExists(record)) return;
  std::vector<std::uint8_t> bytes;
  try {
    ReadPrivateFile(record, bytes);
  } catch (const std::exception&) {
    return;
  }
  tags_.insert(tag_);
  const QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    // The last newline leaves one empty line with a single field, which is skipped here like a
    // damaged one.
    if (fields.size() != 4) continue;
    bool number = false;
    const int index = fields[0].toInt(&number);
    const QByteArray fileName = QByteArray::fromHex(fields[3]);
    if (!number || index < 0 || !PlainFileName(fileName)) continue;
    entries_.push_back({index, QByteArray::fromHex(fields[2]).toStdString(),
                        Joined(ArchiveFolder(), fileName.toStdString()),
                        QByteArray::fromHex(fields[1])});
  }
}

void TExternalEdits::SaveRecord() {
  if (tag_.empty()) return;
  QByteArray text;
  for (const THandedOutEntry& entry : entries_) {
    // Tabs split the fields and newlines the lines, so the names are stored as hex: an entry named
    // a.txt has 612e747874 in its third field. LoadRecord relies on this order.
    text +=
        QByteArray::number(entry.index) + '\t' + entry.seen.toHex() + '\t' +
        QByteArray::fromStdString(entry.entryName).toHex() + '\t' +
        QByteArray::fromStdString(std::filesystem::path(entry.path).filename().string()).toHex() +
        '\n';
  }
  WritePrivateFile(RecordPath(), std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                           std::size_t(text.size())));
}

void TExternalEdits::WatchAll() {
  QStringList files;
  for (const THandedOutEntry& entry : entries_) {
    if (FileExists(entry.path) && !watcher_.files().contains(Shown(entry.path))) {
      files << Shown(entry.path);
    }
  }
  if (!files.isEmpty()) watcher_.addPaths(files);
  if (!entries_.empty() && watcher_.directories().isEmpty() &&
      QFileInfo(Shown(ArchiveFolder())).isDir()) {
    watcher_.addPath(Shown(ArchiveFolder()));
  }
}

void TExternalEdits::Touched(const QString& path) {
  const std::string touched = path.toStdString();
  for (const THandedOutEntry& entry : entries_) {
    if (entry.path != touched) continue;
    // Replaced files are watched again under their name.
    if (FileExists(touched) && !watcher_.files().contains(path)) watcher_.addPath(path);
    touched_.insert(touched);
    // Each touch starts the wait anew, for all files together: touches at 0 and 200 ms are
    // reported at 500 ms.
    quiet_.start(QuietMilliseconds);
  }
}

void TExternalEdits::ReportChanges() {
  // Taken out first, so that touches made while Changed is handled are kept for the next round.
  const std::set<std::string> touched = std::move(touched_);
  touched_.clear();
  for (const std::string& path : touched) {
    for (const THandedOutEntry& entry : entries_) {
      if (entry.path != path) continue;
      const QByteArray now = FileDigest(path);
      if (!now.isEmpty() && now != entry.seen) {
        // A slot may change entries_, so it gets a copy, and the loop ends before its iterator is
        // used again. The entry's seen digest stays as it is until MarkSeen, so a later touch
        // reports again.
        const THandedOutEntry copy = entry;
        emit Changed(copy);
        break;
      }
    }
  }
}

void TExternalEdits::RemoveAll() {
  // Watching ends first, so that the removals below are not taken for changes.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  quiet_.stop();
  if (!tag_.empty()) tags_.insert(tag_);
  for (const std::string& tag : tags_) {
    std::error_code ignored;
    std::filesystem::remove_all(Joined(folder_, tag), ignored);
    std::filesystem::remove(Joined(folder_, tag + ".edits"), ignored);
  }
  tags_.clear();
  entries_.clear();
  std::error_code ignored;
  std::filesystem::remove(folder_, ignored);  // only when nothing else is left in it
}

}  // namespace tarvex
