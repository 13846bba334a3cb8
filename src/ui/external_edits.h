#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tarvex {

// An entry handed out to another program: the file it was written into and what its bytes were
// when we last looked (written, brought back, or declined).
struct THandedOutEntry {
  std::int32_t index = 0;
  std::string entryName;
  std::string path;
  QByteArray seen;  // SHA-256 of the file's bytes
};

// The entries handed out to other programs for editing, per archive, in a private folder of the
// user's: each archive's files in a folder of its own, and beside it a small record of them, so
// that a file changed while its archive was closed is offered when the archive is open again.
// Only the open archive's files are watched; a change is reported once the file has been quiet
// for a moment, and only when its bytes differ from what was last seen. Editors that save by
// writing a new file and renaming it over the old one are followed: the folder is watched too.
class TExternalEdits : public QObject {
  Q_OBJECT
 public:
  // `folder`: the private folder (created, mode 0700, when first needed).
  explicit TExternalEdits(std::string folder, QObject* parent = nullptr);
  // Every file handed out, and the records, are removed.
  ~TExternalEdits() override;

  // The archive now open, by its resolved path (empty: none). The previous one's watch ends; the
  // new one's files are watched again, and those changed since they were last seen are reported.
  void SetArchive(const std::string& archivePath);
  const std::string& Archive() const { return archive_; }

  // Writes `bytes` for entry `index` into `fileName` in the archive's folder and watches it.
  // An entry handed out before whose file is still there keeps its file as the other program
  // left it. Returns the file's path. Throws StreamError when it cannot be written.
  std::string HandOut(std::int32_t index, const std::string& entryName, const std::string& fileName,
                      std::span<const std::uint8_t> bytes);
  // The file's present bytes are what was last seen: a change is reported only after this.
  void MarkSeen(const std::string& path);
  const std::vector<THandedOutEntry>& Entries() const { return entries_; }

  // Removes every file handed out and the records (at exit).
  void RemoveAll();

  // How long a file stays quiet before its change is reported.
  static constexpr int QuietMilliseconds = 300;

 signals:
  void Changed(const THandedOutEntry& entry);

 private:
  std::string ArchiveFolder() const;
  std::string RecordPath() const;
  void LoadRecord();
  void SaveRecord();
  void WatchAll();
  void Touched(const QString& path);
  void ReportChanges();

  std::string folder_;
  std::string archive_;
  std::string tag_;
  std::vector<THandedOutEntry> entries_;
  QFileSystemWatcher watcher_;
  QTimer quiet_;
  std::set<std::string> touched_;
  // Every archive's tag that has a record in this session, for RemoveAll.
  std::set<std::string> tags_;
};

// SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray FileDigest(const std::string& path);

}  // namespace tarvex
