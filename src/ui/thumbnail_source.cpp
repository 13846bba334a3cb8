#include "ui/thumbnail_source.h"

#include <exception>
#include <limits>

#include "ui/picture_decode.h"

namespace tarvex {

namespace {

// The requests kept waiting at most; older ones give way (they are asked for again when their
// entries come back into sight).
constexpr std::size_t MaxWaiting = 1024;

}  // namespace

TThumbnailSource::TThumbnailSource(QSize thumbnailSize, QObject* parent)
    : QObject(parent), thumbnailSize_(thumbnailSize) {
  worker_ = std::thread([this] { Run(); });
}

TThumbnailSource::~TThumbnailSource() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void TThumbnailSource::SetArchive(const std::string& path, const TFileId& identity,
                                  std::uint64_t generation) {
  const std::lock_guard lock(mutex_);
  archivePath_ = path;
  archiveId_ = identity;
  generation_ = generation;
  waiting_.clear();
}

void TThumbnailSource::Request(const TThumbnailJob& job) {
  {
    const std::lock_guard lock(mutex_);
    if (job.generation != generation_ || archivePath_.empty()) return;
    waiting_.push_back(job);
    while (waiting_.size() > MaxWaiting) waiting_.pop_front();
  }
  wake_.notify_one();
}

std::vector<std::int32_t> TThumbnailSource::DropWaiting() {
  const std::lock_guard lock(mutex_);
  std::vector<std::int32_t> dropped;
  dropped.reserve(waiting_.size());
  for (const TThumbnailJob& job : waiting_) dropped.push_back(job.index);
  waiting_.clear();
  return dropped;
}

std::uint64_t TThumbnailSource::DecodeCount() const {
  const std::lock_guard lock(mutex_);
  return decodes_;
}

void TThumbnailSource::Run() {
  for (;;) {
    TThumbnailJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = waiting_.back();
      waiting_.pop_back();
      if (openedGeneration_ != generation_ || !archive_.IsOpen()) {
        archive_ = platform::TFile();
        // No lock: the window holds the archive's exclusive one. The handle is the archive's
        // only when it leads to the same file.
        platform::TFile file = platform::OpenFile(platform::Utf8Path(archivePath_),
                                                  platform::ReadOnly | platform::OthersMayRead);
        if (file.IsOpen() && file.Identity() == std::optional<TFileId>(archiveId_)) {
          archive_ = std::move(file);
        }
        openedGeneration_ = generation_;
      }
      ++decodes_;
    }
    QImage thumbnail = Make(job);
    QMetaObject::invokeMethod(
        this,
        [this, job, thumbnail = std::move(thumbnail)] {
          if (Done) Done(job, thumbnail);
        },
        Qt::QueuedConnection);
  }
}

QImage TThumbnailSource::Make(const TThumbnailJob& job) {
  if (!archive_.IsOpen() || job.offset < 0 || job.size <= 0 || job.size > MaxEntryBytes) {
    return {};
  }
  const std::optional<std::uint64_t> fileSize = archive_.Size();
  // The entry lies inside the file: offset + size, both below 2^63, cannot overflow in 64 bits.
  if (!fileSize || std::uint64_t(job.offset) > *fileSize ||
      std::uint64_t(job.size) > *fileSize - std::uint64_t(job.offset)) {
    return {};
  }
  try {
    // Read where the entry lies, through this worker's own handle on the archive.
    const TFileStretch bytes{&archive_, std::uint64_t(job.offset), std::uint64_t(job.size)};
    std::shared_ptr<TShownRaster> raster;
    const std::optional<TDecodedPicture> decoded =
        DecodeEntryPicture(job.kind, bytes, nullptr, raster);
    if (!decoded || decoded->image.isNull()) return {};
    const QImage& image = decoded->image;
    QImage small =
        image.width() > thumbnailSize_.width() || image.height() > thumbnailSize_.height()
            ? image.scaled(thumbnailSize_, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image;
    if (decoded->upsideDown) small = small.mirrored(false, true);
    // A copy of its own: nothing of the raster's rows is kept once the raster goes.
    return small.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tarvex
