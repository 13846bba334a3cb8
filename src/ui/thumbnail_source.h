#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/war_dir_entry.h"
#include "support/file_io.h"

namespace tarvex {

// One picture entry to make a thumbnail of: where its bytes lie in the archive as the directory
// said when it was asked for, and its kind.
struct TThumbnailJob {
  std::uint64_t generation = 0;
  // The receiver's count of writes when it asked: a result read before a write of its entry
  // ended is not kept.
  std::uint64_t writesBefore = 0;
  std::int32_t index = 0;
  std::int64_t offset = 0;
  std::int64_t size = 0;
  TEntryKind kind = TEntryKind::ekOther;
};

// Decodes thumbnails on a thread of its own. It reads each entry's bytes through a read-only
// handle of its own on the archive file (the window's handle, buffers and working file stay the
// window's) where they lie, decodes them with the picture readers and scales the picture down. The
// newest request is taken first, so what came into sight last is drawn first. Results arrive on the
// thread that owns this object, through `Done`.
class TThumbnailSource : public QObject {
  Q_OBJECT
 public:
  explicit TThumbnailSource(QSize thumbnailSize, QObject* parent = nullptr);
  ~TThumbnailSource() override;

  // The archive whose entries the following requests name; none (an empty path) ends reading.
  // Requests of an earlier generation still waiting are dropped; a result of one still being
  // made arrives with its own generation, which the receiver tells apart.
  void SetArchive(const std::string& path, const TFileId& identity, std::uint64_t generation);
  void Request(const TThumbnailJob& job);
  // Takes back every request not yet begun; returns their entries.
  std::vector<std::int32_t> DropWaiting();
  // How many decodes were made, for the tests: nothing is decoded twice.
  std::uint64_t DecodeCount() const;

  // Entries larger than this are not decoded for a thumbnail.
  static constexpr std::int64_t MaxEntryBytes = 64LL * 1024 * 1024;

  // The thumbnail of the job's entry, null when its bytes could not be read or decoded.
  std::function<void(const TThumbnailJob& job, const QImage& thumbnail)> Done;

 private:
  void Run();
  QImage Make(const TThumbnailJob& job);

  const QSize thumbnailSize_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TThumbnailJob> waiting_;
  std::string archivePath_;
  TFileId archiveId_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::uint64_t decodes_ = 0;
  // The worker's own handle and which archive and generation it was opened for.
  platform::TFile archive_;
  std::uint64_t openedGeneration_ = 0;
  std::thread worker_;
};

}  // namespace tarvex
