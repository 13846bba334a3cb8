/*
 * Shows picture entries as a grid of thumbnails that are made only when the view asks for them. A
 * cache miss in data() sends a request to source_ and leaves the icon empty; Arrived later caches
 * the result and emits dataChanged, so the view asks again and finds it. Results can come late, so
 * generation_ tells archives apart and writes_ tells whether an entry was written since the
 * request. The cache and the marks go by entry index, not row, so they outlive a new list from
 * SetEntries.
 */
#include "ui/thumbnail_view.h"

#include <QScrollBar>

namespace tarvex {

TThumbnailModel::TThumbnailModel(QSize thumbnailSize, QObject* parent)
    : QAbstractListModel(parent), source_(thumbnailSize) {
  cache_.setMaxCost(CacheBytes);
  source_.Done = [this](const TThumbnailJob& job, const QImage& thumbnail) {
    Arrived(job, thumbnail);
  };
}

void TThumbnailModel::SetArchive(const std::string& path, const TFileId& identity) {
  // Raised first, so a result still being made for the previous archive no longer matches and
  // Arrived drops it.
  ++generation_;
  archiveOpen_ = !path.empty();
  source_.SetArchive(path, identity, generation_);
  cache_.clear();
  asked_.clear();
  failed_.clear();
  lastWrite_.clear();
  SetEntries({});
}

void TThumbnailModel::SetEntries(std::vector<TThumbnailEntry> entries) {
  beginResetModel();
  entries_ = std::move(entries);
  rows_.clear();
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    rows_[entries_[row].index] = int(row);
  }
  endResetModel();
}

// Example: a job asked for at writes_ 4 is still being decoded when a write raises it to 5.
// lastWrite_ is then 5, more than the job's 4, so its result is dropped; a job asked for
// afterwards carries 5 and is kept.
void TThumbnailModel::EntriesWritten(const std::vector<std::int32_t>& indices) {
  ++writes_;
  for (const std::int32_t index : indices) {
    lastWrite_[index] = writes_;
    cache_.remove(index);
    asked_.erase(index);
    failed_.erase(index);
  }
}

void TThumbnailModel::DropWaiting() {
  // Without taking the marks off, Ask would take these entries as still on their way and never
  // request them again.
  for (const std::int32_t index : source_.DropWaiting()) asked_.erase(index);
}

int TThumbnailModel::RowOfEntry(std::int32_t index) const {
  const auto found = rows_.find(index);
  return found == rows_.end() ? -1 : found->second;
}

int TThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant TThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= entries_.size()) {
    return {};
  }
  const TThumbnailEntry& entry = entries_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return entry.name;
    case Qt::ToolTipRole:
      return entry.name;
    case Qt::DecorationRole:
      // Returned by value, since the cache owns the pixmap and may delete it to make room.
      if (const QPixmap* shown = cache_.object(entry.index)) return *shown;
      Ask(entry);
      return {};
    default:
      return {};
  }
}

void TThumbnailModel::Ask(const TThumbnailEntry& entry) const {
  // The insert both tests and sets the mark, so repeated paints of a waiting entry send one
  // request.
  if (!archiveOpen_ || failed_.count(entry.index) != 0 || !asked_.insert(entry.index).second) {
    return;
  }
  source_.Request({generation_, writes_, entry.index, entry.offset, entry.size, entry.kind});
}

void TThumbnailModel::Arrived(const TThumbnailJob& job, const QImage& thumbnail) {
  if (job.generation != generation_) return;
  const auto written = lastWrite_.find(job.index);
  // The mark in asked_ stays: EntriesWritten has already removed the old one, so one found now
  // belongs to a newer request.
  if (written != lastWrite_.end() && written->second > job.writesBefore) return;
  asked_.erase(job.index);
  if (thumbnail.isNull()) {
    // Remembered until the entry is written or the archive changes; otherwise each repaint would
    // decode it again in vain.
    failed_.insert(job.index);
  } else {
    const qsizetype cost = qsizetype(thumbnail.sizeInBytes());
    // The cost is the image's size in bytes, counted against CacheBytes; the cache takes ownership
    // of the pixmap.
    cache_.insert(job.index, new QPixmap(QPixmap::fromImage(thumbnail)), cost);
  }
  const int row = RowOfEntry(job.index);
  // The entry may have left the list meanwhile; its thumbnail is cached all the same.
  if (row >= 0) {
    const QModelIndex at = this->index(row);
    emit dataChanged(at, at, {Qt::DecorationRole});
  }
}

TThumbnailView::TThumbnailView(QWidget* parent)
    : QListView(parent), model_(new TThumbnailModel(QSize(ThumbnailSide, ThumbnailSide), this)) {
  setModel(model_);
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setUniformItemSizes(true);
  setIconSize(QSize(ThumbnailSide, ThumbnailSide));
  setGridSize(QSize(ThumbnailSide + 32, ThumbnailSide + 2 * fontMetrics().height()));
  setTextElideMode(Qt::ElideMiddle);
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(ThumbnailSide / 2);
  // Scrolled past: what was asked for and not begun gives way to what comes into sight.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { model_->DropWaiting(); });
  connect(this, &QListView::clicked, this, [this](const QModelIndex& at) {
    if (at.isValid() && std::size_t(at.row()) < model_->Entries().size()) {
      emit EntryClicked(model_->Entries()[std::size_t(at.row())].index);
    }
  });
}

// No index, or an entry that is not listed, clears the selection. Selecting from code does not
// emit clicked, so EntryClicked is not sent back to the caller.
void TThumbnailView::SelectEntry(std::optional<std::int32_t> index) {
  const int row = index ? model_->RowOfEntry(*index) : -1;
  if (row < 0) {
    clearSelection();
    return;
  }
  const QModelIndex at = model_->index(row);
  selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
  scrollTo(at);
}

}  // namespace tarvex
