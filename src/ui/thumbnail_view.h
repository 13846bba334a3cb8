#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QListView>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/thumbnail_source.h"

namespace tarvex {

// One picture entry of the thumbnails' grid.
struct TThumbnailEntry {
  std::int32_t index = 0;
  QString name;
  TEntryKind kind = TEntryKind::ekBitmap;
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// The grid's entries and their thumbnails. A thumbnail is asked for when the view first wants to
// draw it, decoded once on the source's thread and kept in a cache bounded by its bytes; one that
// could not be decoded is not tried again until its entry is written.
class TThumbnailModel : public QAbstractListModel {
  Q_OBJECT
 public:
  TThumbnailModel(QSize thumbnailSize, QObject* parent);

  // A new archive (or none, with an empty path): every thumbnail made so far goes.
  void SetArchive(const std::string& path, const TFileId& identity);
  void SetEntries(std::vector<TThumbnailEntry> entries);
  const std::vector<TThumbnailEntry>& Entries() const { return entries_; }
  // Entries whose bytes changed: their thumbnails are made anew.
  void EntriesWritten(const std::vector<std::int32_t>& indices);
  // Requests not begun are taken back (the view scrolled past them).
  void DropWaiting();
  // The row of entry `index`, -1 when it is not in the grid.
  int RowOfEntry(std::int32_t index) const;
  bool HasThumbnail(std::int32_t index) const { return cache_.contains(index); }
  bool Failed(std::int32_t index) const { return failed_.count(index) != 0; }
  // Asked for and not yet answered.
  std::size_t Waiting() const { return asked_.size(); }
  std::uint64_t DecodeCount() const { return source_.DecodeCount(); }

  // The cache's bound in bytes of pixels.
  static constexpr qsizetype CacheBytes = 128LL * 1024 * 1024;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void Arrived(const TThumbnailJob& job, const QImage& thumbnail);
  void Ask(const TThumbnailEntry& entry) const;

  std::vector<TThumbnailEntry> entries_;
  std::map<std::int32_t, int> rows_;
  mutable TThumbnailSource source_;
  std::uint64_t generation_ = 0;
  bool archiveOpen_ = false;
  std::uint64_t writes_ = 0;
  std::map<std::int32_t, std::uint64_t> lastWrite_;
  mutable QCache<std::int32_t, QPixmap> cache_;
  mutable std::set<std::int32_t> asked_;
  std::set<std::int32_t> failed_;
};

// View > Thumbnails: the picture entries of the list, in its order and under its filter, as a
// grid of small pictures with their names. A click reports the entry.
class TThumbnailView : public QListView {
  Q_OBJECT
 public:
  explicit TThumbnailView(QWidget* parent);

  TThumbnailModel& Model() { return *model_; }
  // Selects the entry's thumbnail (none when it is not in the grid) and scrolls it into sight.
  void SelectEntry(std::optional<std::int32_t> index);

  static constexpr int ThumbnailSide = 64;

 signals:
  void EntryClicked(std::int32_t index);

 private:
  TThumbnailModel* model_;
};

}  // namespace tarvex
