#include "packs/pack_zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "packs/zip_direct_reader.h"
#include "platform/platform.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

enum class TReaderKind { Seekable, Streamable };

struct TArchiveCloser {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveCloser>;

constexpr std::size_t ReadBlockSize = 1 << 16;

// The streamable reader looks 24 bytes ahead when it takes a data descriptor (room for a Zip64
// one), so an archive that ends right after the 16-byte descriptor of its last entry, as one
// whose writing stopped before the central directory does, reads as cut short although the
// entry is whole. It is read with an empty end record after its last byte: a descriptor that is
// really cut still fails its size and CRC checks.
constexpr std::array<std::uint8_t, 22> EmptyEndRecord = {0x50, 0x4b, 0x05, 0x06};

struct TFileThenEndRecord {
  platform::TFile file;
  bool anyByteRead = false;  // an empty file stays no archive at all
  bool endRecordGiven = false;
  std::array<std::uint8_t, ReadBlockSize> block{};
  // The seekable reader's place in the file, and the file's size.
  std::uint64_t position = 0;
  std::uint64_t size = 0;

  TFileThenEndRecord() = default;
  TFileThenEndRecord(const TFileThenEndRecord&) = delete;
  TFileThenEndRecord& operator=(const TFileThenEndRecord&) = delete;
};

la_ssize_t ReadFileThenEndRecord(archive* reader, void* data, const void** buffer) {
  auto& source = *static_cast<TFileThenEndRecord*>(data);
  const std::optional<std::size_t> got = source.file.Read(source.block.data(), source.block.size());
  if (!got) {
    archive_set_error(reader, errno, "read failed");
    return -1;
  }
  if (*got > 0) {
    source.anyByteRead = true;
    *buffer = source.block.data();
    return static_cast<la_ssize_t>(*got);
  }
  if (source.endRecordGiven || !source.anyByteRead) return 0;
  source.endRecordGiven = true;
  *buffer = EmptyEndRecord.data();
  return static_cast<la_ssize_t>(EmptyEndRecord.size());
}

// The seekable reader reads and seeks through the platform's file, so that it needs no descriptor
// of the C library's (which Windows' files are not) and asks the system nothing itself.
la_ssize_t ReadFileAtPosition(archive* reader, void* data, const void** buffer) {
  auto& source = *static_cast<TFileThenEndRecord*>(data);
  const std::optional<std::size_t> got =
      source.file.ReadAt(source.block.data(), source.block.size(), source.position);
  if (!got) {
    archive_set_error(reader, errno, "read failed");
    return -1;
  }
  source.position += *got;
  *buffer = source.block.data();
  return static_cast<la_ssize_t>(*got);
}

la_int64_t SeekFile(archive*, void* data, la_int64_t offset, int whence) {
  auto& source = *static_cast<TFileThenEndRecord*>(data);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) {
    base = source.position;
  } else if (whence == SEEK_END) {
    base = source.size;
  } else if (whence != SEEK_SET) {
    return ARCHIVE_FATAL;
  }
  // The new place must lie within the file: no overflow, nothing before its start.
  if (offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) + 1 > base
                 : static_cast<std::uint64_t>(offset) > source.size - std::min(base, source.size)) {
    return ARCHIVE_FATAL;
  }
  source.position = offset < 0 ? base - (static_cast<std::uint64_t>(-(offset + 1)) + 1)
                               : base + static_cast<std::uint64_t>(offset);
  return static_cast<la_int64_t>(source.position);
}

int CloseFile(archive*, void* data) {
  auto& source = *static_cast<TFileThenEndRecord*>(data);
  source.file.Close();
  return ARCHIVE_OK;
}

// Deflate expands a byte to at most 1032; a size in the headers beyond that is not trusted with
// memory before the bytes arrive.
constexpr std::uint64_t MaxDeflateRatio = 1032;

TZipReadResult ExtractWith(TReaderKind kind, const std::string& zipPath,
                           const std::string& entryName, const std::string& password,
                           std::uint64_t fileSize, TZipEntrySink& out, const TZipReadReport& report,
                           std::uint64_t maxBytes) {
  out.Clear();
  // Before the reader, which reads from it until it is freed.
  auto source = std::make_unique<TFileThenEndRecord>();
  TArchivePtr reader(archive_read_new());
  if (!reader) throw std::bad_alloc();
  if (kind == TReaderKind::Seekable) {
    archive_read_support_format_zip_seekable(reader.get());
  } else {
    archive_read_support_format_zip_streamable(reader.get());
  }
  if (archive_read_add_passphrase(reader.get(), password.c_str()) != ARCHIVE_OK) {
    return TZipReadResult::NotReadable;
  }
  // Opened without waiting, and refused unless it is a regular file: a FIFO swapped in under its
  // name since the caller's check cannot hang the reader.
  source->file =
      platform::OpenFile(platform::Utf8Path(zipPath), platform::ReadOnly | platform::NonBlocking);
  if (!source->file.IsOpen() || !source->file.IsRegular()) return TZipReadResult::NotReadable;
  source->file.SetBlocking();
  if (kind == TReaderKind::Seekable) {
    const std::optional<std::uint64_t> size = source->file.Size();
    if (!size) return TZipReadResult::NotReadable;
    source->size = *size;
    archive_read_set_read_callback(reader.get(), ReadFileAtPosition);
    archive_read_set_seek_callback(reader.get(), SeekFile);
    archive_read_set_close_callback(reader.get(), CloseFile);
    archive_read_set_callback_data(reader.get(), source.get());
    if (archive_read_open1(reader.get()) != ARCHIVE_OK) return TZipReadResult::NotReadable;
  } else {
    if (archive_read_open(reader.get(), source.get(), nullptr, ReadFileThenEndRecord, CloseFile) !=
        ARCHIVE_OK) {
      return TZipReadResult::NotReadable;
    }
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return TZipReadResult::NoEntry;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return TZipReadResult::NotReadable;
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && std::string_view(name) == entryName &&
        archive_entry_filetype(entry) == AE_IFREG) {
      break;
    }
  }

  std::uint64_t expected = 0;
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
    expected = static_cast<std::uint64_t>(archive_entry_size(entry));
    if (expected > maxBytes) return TZipReadResult::TooLarge;
  }
  // A size the bytes cannot reach is not trusted with room before they arrive.
  out.Begin(fileSize >= expected / MaxDeflateRatio ? expected : fileSize * MaxDeflateRatio);
  int lastPercent = -1;
  auto tell = [&](int percent) {
    if (percent == lastPercent || !report) return;
    lastPercent = percent;
    report(percent);
  };
  for (;;) {
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader.get(), &block, &length, &offset);
    if (status == ARCHIVE_EOF) break;
    // A bad CRC or a wrong size arrives as ARCHIVE_WARN after the bytes were delivered.
    if (status != ARCHIVE_OK) {
      out.Clear();
      return TZipReadResult::Unreadable;
    }
    if (length == 0) continue;
    if (offset < 0 || static_cast<std::uint64_t>(offset) != out.Size()) {
      out.Clear();
      return TZipReadResult::Unreadable;
    }
    if (length > maxBytes - out.Size()) {
      out.Clear();
      return TZipReadResult::TooLarge;
    }
    out.Take(static_cast<const std::uint8_t*>(block), length);
    if (expected > 0)
      tell(static_cast<int>(std::min<std::uint64_t>(out.Size(), expected) * 100 / expected));
  }
  if (expected != 0 && out.Size() != expected) {
    out.Clear();
    return TZipReadResult::Unreadable;
  }
  tell(100);
  return TZipReadResult::Extracted;
}

}  // namespace

void TZipBufferSink::Begin(std::uint64_t expected) {
  out_.clear();
  out_.reserve(static_cast<std::size_t>(expected));
}

void TZipBufferSink::Take(const std::uint8_t* bytes, std::size_t count) {
  out_.insert(out_.end(), bytes, bytes + count);
}

TZipReadResult ExtractZipEntry(const std::string& zipPath, const std::string& entryName,
                               const std::string& password, TByteBuffer& out,
                               const TZipReadReport& report, std::uint64_t maxBytes) {
  TZipBufferSink sink(out);
  return ExtractZipEntry(zipPath, entryName, password, sink, report, maxBytes);
}

TZipReadResult ExtractZipEntry(const std::string& zipPath, const std::string& entryName,
                               const std::string& password, TZipEntrySink& out,
                               const TZipReadReport& report, std::uint64_t maxBytes) {
  out.Clear();
  std::optional<std::uint64_t> fileSize;
  {
    // A FIFO or device in the pack's place would block or never end: opened without waiting
    // and refused unless it is a regular file.
    platform::TFile file =
        platform::OpenFile(platform::Utf8Path(zipPath), platform::ReadOnly | platform::NonBlocking);
    if (!file.IsOpen()) throw StreamError::CannotOpen(zipPath, errno);
    if (!file.IsRegular()) return TZipReadResult::NotReadable;
    file.SetBlocking();
    fileSize = file.Size();
    if (!fileSize) throw StreamError::CannotOpen(zipPath, errno);
    if (ExtractZipEntryDirect(file, *fileSize, entryName, password, out, report, maxBytes)) {
      return TZipReadResult::Extracted;
    }
  }
  const TZipReadResult seekable = ExtractWith(TReaderKind::Seekable, zipPath, entryName, password,
                                              *fileSize, out, report, maxBytes);
  if (seekable == TZipReadResult::Extracted) return seekable;
  const TZipReadResult streamable = ExtractWith(TReaderKind::Streamable, zipPath, entryName,
                                                password, *fileSize, out, report, maxBytes);
  if (streamable == TZipReadResult::Extracted) return streamable;
  // The seekable reader's verdict names the trouble better unless it could not read the
  // archive at all.
  out.Clear();
  return seekable == TZipReadResult::NotReadable ? streamable : seekable;
}

}  // namespace tarvex
