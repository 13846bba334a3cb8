/*
 * Adds one in-memory entry to a zip archive through libzip, the archive being either a file on
 * disk or a TZipStore. Both AddZipEntry overloads only open the archive, then hand it to
 * AddAndClose, which registers the entry and closes the archive. The real work happens inside
 * zip_close: it pulls the entry's bytes through SourceCallback, and for a store it reads the old
 * archive and writes the new one through StoreCallback. Both callbacks get a pointer to a struct
 * on the caller's stack, so that struct must live until the archive is closed or discarded.
 */
#include "packs/pack_zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tarvex {

namespace {

// A reading source over the caller's bytes that reports exact progress: libzip's own close
// progress divides compressed bytes by uncompressed ones and jumps.
struct TReportingSource {
  std::span<const std::uint8_t> bytes;
  const TZipWriteReport* report = nullptr;
  std::time_t addedAt = 0;
  std::uint64_t position = 0;
  // Starts below every real percentage, so that a first report of 0 still goes out.
  int lastPercent = -1;
  bool cancelled = false;
  // Kept between calls: a command that fails sets it and returns -1, and libzip then fetches it
  // with ZIP_SOURCE_ERROR.
  zip_error_t error{};

  // False when the report asks to cancel.
  bool Report(int percent) {
    // Only a changed percentage reaches the report, so a cancel can be asked for only at such a
    // change. With 1000 bytes read in tens, each read reports; read singly, one in ten does.
    if (percent == lastPercent) return true;
    lastPercent = percent;
    if (report && *report && (*report)(percent)) {
      cancelled = true;
      return false;
    }
    return true;
  }

  int PercentDone() const {
    // An entry without bytes is complete at once, and the division below would be by zero.
    if (bytes.empty()) return 100;
    // Rounds down, so 999 of 1000 bytes give 99 and 100 appears only when the last byte has been
    // taken.
    return static_cast<int>(position * 100 / bytes.size());
  }
};

zip_int64_t SourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto& source = *static_cast<TReportingSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      source.position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Cannot wrap: the position grows by at most what is left, and a seek is kept within the
      // bytes.
      const std::uint64_t left = source.bytes.size() - source.position;
      const std::uint64_t count = std::min<std::uint64_t>(left, length);
      if (count > 0) std::memcpy(data, source.bytes.data() + source.position, count);
      source.position += count;
      // A cancel has to be passed off as a read error, the only way to make zip_close stop; the
      // `cancelled` flag set by Report lets AddAndClose tell it from a real failure.
      if (!source.Report(source.PercentDone())) {
        zip_error_set(&source.error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      // Zero means the end of the data. For 1000 bytes and a request of 8192 the first read
      // returns 1000, the next one 0.
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = source.bytes.size();
      stat->mtime = source.addedAt;
      // Describes the bytes as handed over, not as they will be in the archive: because they are
      // plain, libzip does the deflating and encrypting that AddAndClose asks for.
      stat->comp_method = ZIP_CM_STORE;
      stat->encryption_method = ZIP_EM_NONE;
      stat->valid =
          ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SEEK: {
      // Works out the target from the offset and origin in `data`; one outside the bytes gives -1
      // with the error set, and the position stays where it was.
      const zip_int64_t target = zip_source_seek_compute_offset(
          source.position, source.bytes.size(), data, length, &source.error);
      if (target < 0) return -1;
      source.position = static_cast<std::uint64_t>(target);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(source.position);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

TZipWriteError ZipFailure(const std::string& zipPath, const char* what) {
  return TZipWriteError(zipPath, what);
}

// libzip's view of a TZipStore.
struct TStoreSource {
  TZipStore& store;
  // Reading and writing keep separate places, because libzip copies the old entries out of the
  // present archive while it writes the next one.
  std::uint64_t readPosition = 0;
  std::uint64_t writePosition = 0;
  // The furthest end reached in the new archive, from which a seek relative to its end is counted.
  // After 100 bytes, a seek to 10 and a write of 4, writePosition is 14 and this is still 100.
  std::uint64_t written = 0;
  zip_error_t error{};

  explicit TStoreSource(TZipStore& into) : store(into) { zip_error_init(&error); }
  TStoreSource(const TStoreSource&) = delete;
  TStoreSource& operator=(const TStoreSource&) = delete;
  ~TStoreSource() { zip_error_fini(&error); }

  // Keeps the libzip code and the errno value for ZIP_SOURCE_ERROR and returns the -1 that a
  // failed command must give.
  zip_int64_t Failed(int code, int systemError) {
    zip_error_set(&error, code, systemError);
    return -1;
  }
};

zip_int64_t StoreCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto& source = *static_cast<TStoreSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      source.readPosition = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t size = source.store.Size();
      // A position past the end counts as nothing left; the bare unsigned subtraction would wrap
      // to a huge count.
      const std::uint64_t left = size > source.readPosition ? size - source.readPosition : 0;
      const std::uint64_t count = std::min<std::uint64_t>(left, length);
      if (count == 0) return 0;
      // ReadAt has no way to tell of a short read, so 0 is taken to mean that the whole span was
      // filled.
      const int failure = source.store.ReadAt(
          source.readPosition, {static_cast<std::uint8_t*>(data), static_cast<std::size_t>(count)});
      if (failure != 0) return source.Failed(ZIP_ER_READ, failure);
      source.readPosition += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = source.store.Size();
      // Only the size is marked valid; libzip ignores the fields whose flags are not set.
      stat->valid = ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t target = zip_source_seek_compute_offset(
          source.readPosition, source.store.Size(), data, length, &source.error);
      if (target < 0) return -1;
      source.readPosition = static_cast<std::uint64_t>(target);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(source.readPosition);
    case ZIP_SOURCE_BEGIN_WRITE: {
      const int failure = source.store.BeginWrite();
      if (failure != 0) return source.Failed(ZIP_ER_TMPOPEN, failure);
      // A new archive is written from its start, whatever an earlier write left in these two.
      source.writePosition = 0;
      source.written = 0;
      return 0;
    }
    case ZIP_SOURCE_WRITE: {
      const int failure = source.store.WriteAt(
          source.writePosition,
          {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)});
      if (failure != 0) return source.Failed(ZIP_ER_WRITE, failure);
      source.writePosition += length;
      source.written = std::max(source.written, source.writePosition);
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      const zip_int64_t target = zip_source_seek_compute_offset(
          source.writePosition, source.written, data, length, &source.error);
      if (target < 0) return -1;
      source.writePosition = static_cast<std::uint64_t>(target);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(source.writePosition);
    case ZIP_SOURCE_COMMIT_WRITE: {
      // If this fails, zip_close fails too, and AddAndClose throws with the text of the error kept
      // here.
      const int failure = source.store.CommitWrite();
      if (failure != 0) return source.Failed(ZIP_ER_WRITE, failure);
      return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
      source.store.RollbackWrite();
      return 0;
    case ZIP_SOURCE_REMOVE:
      // Asked for an archive left without entries, which an addition never makes; libzip takes
      // a store that cannot do it for read-only.
      return source.Failed(ZIP_ER_OPNOTSUPP, 0);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
          ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

TZipWriteError OpenFailure(const std::string& zipPath, zip_error_t* error) {
  // The text may belong to `error`, so it is copied into the exception before the error is
  // released. The caller must not use the error afterwards.
  TZipWriteError failure = ZipFailure(zipPath, zip_error_strerror(error));
  zip_error_fini(error);
  return failure;
}

// Adds the entry to the open `archive` and closes it; the archive is discarded on every end but
// success.
TZipAddResult AddAndClose(zip_t* archive, const std::string& zipPath, const std::string& entryName,
                          std::span<const std::uint8_t> bytes,
                          const std::optional<std::string>& password,
                          const TZipWriteReport& report) {
  // libzip reads the source only in zip_close, so it must outlive that call.
  TReportingSource source;
  source.bytes = bytes;
  // Only the address is kept; the caller's report outlives zip_close, which runs within this call.
  source.report = &report;
  source.addedAt = std::time(nullptr);
  zip_error_init(&source.error);

  // Builds the exception first, since the error text belongs to the archive and goes with it. The
  // source's error is released last, because discarding the archive may still call SourceCallback.
  auto fail = [&](zip_error_t* error) {
    TZipWriteError failure = ZipFailure(zipPath, zip_error_strerror(error));
    zip_discard(archive);
    zip_error_fini(&source.error);
    return failure;
  };

  zip_source_t* data = zip_source_function(archive, SourceCallback, &source);
  if (data == nullptr) throw fail(zip_get_error(archive));
  // Without ZIP_FL_OVERWRITE a name already in the archive is an error, not a replacement.
  const zip_int64_t index = zip_file_add(archive, entryName.c_str(), data, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    // The archive owns the source only once zip_file_add has succeeded. Until then it is freed
    // here; later failures leave it to zip_discard.
    zip_source_free(data);
    throw fail(zip_get_error(archive));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // Only noted for now, like the encryption below; both are applied when zip_close writes the
  // entry.
  if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0) {
    throw fail(zip_get_error(archive));
  }
  // The entry's time comes from the source; zip_file_set_mtime on an encrypted entry would make
  // the pack unreadable.
  if (password &&
      zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, password->c_str()) != 0) {
    throw fail(zip_get_error(archive));
  }
  if (zip_close(archive) != 0) {
    if (source.cancelled) {
      // A cancelled close leaves the handle open.
      zip_discard(archive);
      zip_error_fini(&source.error);
      return TZipAddResult::Cancelled;
    }
    throw fail(zip_get_error(archive));
  }
  // A successful close has already freed the archive, so there is nothing to discard on this path.
  zip_error_fini(&source.error);
  return TZipAddResult::Added;
}

}  // namespace

TZipAddResult AddZipEntry(const std::string& zipPath, bool create, const std::string& entryName,
                          std::span<const std::uint8_t> bytes,
                          const std::optional<std::string>& password,
                          const TZipWriteReport& report) {
  int openError = 0;
  // With `create` an existing file makes the open fail; without it a missing file does.
  zip_t* archive = zip_open(zipPath.c_str(), create ? ZIP_CREATE | ZIP_EXCL : 0, &openError);
  if (archive == nullptr) {
    zip_error_t error;
    // Turns zip_open's bare code into the error object that OpenFailure takes. It may also pick up
    // errno, so no other call should come between the two.
    zip_error_init_with_code(&error, openError);
    throw OpenFailure(zipPath, &error);
  }
  return AddAndClose(archive, zipPath, entryName, bytes, password, report);
}

TZipAddResult AddZipEntry(TZipStore& store, const std::string& zipPath,
                          const std::string& entryName, std::span<const std::uint8_t> bytes,
                          const std::optional<std::string>& password,
                          const TZipWriteReport& report) {
  // Outlives the archive, which calls it until it is closed or discarded.
  TStoreSource storeSource(store);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(StoreCallback, &storeSource, &error);
  if (source == nullptr) throw OpenFailure(zipPath, &error);
  // An empty store holds no zip structure to read, so ZIP_TRUNCATE makes libzip start a new
  // archive there.
  zip_t* archive = zip_open_from_source(source, store.Size() == 0 ? ZIP_TRUNCATE : 0, &error);
  if (archive == nullptr) {
    // A failed open leaves the source with the caller; a successful one passes it to the archive,
    // which frees it on close or discard.
    zip_source_free(source);
    throw OpenFailure(zipPath, &error);
  }
  zip_error_fini(&error);
  return AddAndClose(archive, zipPath, entryName, bytes, password, report);
}

}  // namespace tarvex
