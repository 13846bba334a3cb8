#include "archive/archive_compact.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "archive/archive_check.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// The temporary file of the copy: removed unless it was renamed into place.
class TTemporaryCopy {
 public:
  explicit TTemporaryCopy(const std::string& newPath) {
    const std::filesystem::path target(newPath);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    path_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throw StreamError::CannotCreate(newPath);
  }
  TTemporaryCopy(const TTemporaryCopy&) = delete;
  TTemporaryCopy& operator=(const TTemporaryCopy&) = delete;
  ~TTemporaryCopy() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void Placed() { placed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool placed_ = false;
};

// Copies `count` bytes from `in` at `from` to `out` at `to`, in the kernel where it can.
bool CopyRange(int in, std::int64_t from, int out, std::int64_t to, std::int64_t count) {
  bool kernel = true;
  std::vector<std::uint8_t> buffer;
  while (count > 0) {
    if (kernel) {
      off_t inAt = static_cast<off_t>(from);
      off_t outAt = static_cast<off_t>(to);
      const ssize_t copied =
          ::copy_file_range(in, &inAt, out, &outAt, static_cast<std::size_t>(count), 0);
      if (copied > 0) {
        from += copied;
        to += copied;
        count -= copied;
        continue;
      }
      if (copied < 0 && errno == EINTR) continue;
      if (copied == 0) return false;  // the source ended early
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
        return false;
      }
      kernel = false;
      buffer.resize(std::size_t{1} << 20);
    }
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 20));
    const auto got = ReadUpTo(in, buffer.data(), chunk, static_cast<std::uint64_t>(from));
    if (!got || *got != chunk) return false;
    if (!WriteAllAt(out, buffer.data(), chunk, static_cast<std::uint64_t>(to))) return false;
    from += static_cast<std::int64_t>(chunk);
    to += static_cast<std::int64_t>(chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
  return true;
}

}  // namespace

TCompactResult CompactArchive(const TVarConst& state, const std::string& newPath) {
  const TWarFile& file = *state.WarStream;
  const std::int64_t fileSize = file.Size();
  struct stat target {};
  if (::stat(newPath.c_str(), &target) == 0) {
    const TFileId archive = file.Identity();
    if (archive.device == static_cast<std::uint64_t>(target.st_dev) &&
        archive.inode == static_cast<std::uint64_t>(target.st_ino)) {
      throw StreamError("Cannot create file " + newPath + ": it is the archive itself");
    }
  }

  const std::int32_t count = state.EntryCount;
  const std::int64_t recordSize = static_cast<std::int64_t>(WarRecordSize);
  const std::int64_t tableSize = (static_cast<std::int64_t>(count) + 1) * recordSize;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(tableSize));
  // The records as the file holds them; the one that ended the read when the file holds it whole.
  const std::size_t got = file.ReadAt(0, table);
  TWarDirEntry end;
  if (got == table.size()) {
    end = TWarDirEntry::FromBytes(table.data() + tableSize - recordSize);
  } else if (got < static_cast<std::size_t>(tableSize - recordSize)) {
    throw StreamError::ReadFailed();
  } else {
    end.Offset = static_cast<std::int32_t>(MaxArchiveBytes);
    end.Size = static_cast<std::int32_t>(MaxArchiveBytes);
  }

  struct TMove {
    std::int64_t from, to, size;
  };
  std::vector<TMove> moves;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> placed;
  std::int64_t at = tableSize;
  for (std::int32_t i = 0; i < count; ++i) {
    TWarDirEntry record = TWarDirEntry::FromBytes(table.data() + i * recordSize);
    const TWarDirEntry& held = state.WarEntries[static_cast<std::size_t>(i)];
    record.Offset = held.Offset;
    record.Size = held.Size;
    if (!EntryReadable(record, fileSize)) {
      throw StreamError("Cannot read entry " + std::to_string(i) + " (" + record.NameText() +
                        "): its bytes do not lie within the file; check tells more");
    }
    std::int64_t to = at;
    if (record.Size > 0) {
      const auto [where, added] = placed.try_emplace({record.Offset, record.Size}, at);
      to = where->second;
      if (added) {
        moves.push_back({record.Offset, at, record.Size});
        at += record.Size;
      }
    }
    if (at > MaxArchiveBytes) {
      throw StreamError("Cannot create file " + newPath + ": the copy would pass " +
                        std::to_string(MaxArchiveBytes) + " bytes");
    }
    record.Offset = static_cast<std::int32_t>(to);
    const auto bytes = record.ToBytes();
    std::copy(bytes.begin(), bytes.end(), table.begin() + i * recordSize);
  }
  // The record that ends the table must still end it in the smaller file.
  if (end.Offset <= at && end.Size <= at) {
    end.Offset = static_cast<std::int32_t>(MaxArchiveBytes);
    end.Size = static_cast<std::int32_t>(MaxArchiveBytes);
  }
  const auto endBytes = end.ToBytes();
  std::copy(endBytes.begin(), endBytes.end(), table.end() - recordSize);

  TTemporaryCopy copy(newPath);
  const auto failed = [&newPath](const char* what) {
    return StreamError("Cannot create file " + newPath + ": " + what + ": " + std::strerror(errno));
  };
  if (!WriteAllAt(copy.fd(), table.data(), table.size(), 0)) throw failed("cannot write it");
  for (const TMove& move : moves) {
    if (!CopyRange(file.Descriptor(), move.from, copy.fd(), move.to, move.size)) {
      throw failed("cannot copy the entries");
    }
  }
  // mkostemp makes the file owner-only; the copy gets what a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(copy.fd(), 0666 & ~mask) != 0 || ::fdatasync(copy.fd()) != 0) {
    throw failed("cannot sync it");
  }
  const TReplaceLock replaced(newPath);
  if (::rename(copy.path().c_str(), newPath.c_str()) != 0) throw failed("cannot move it in place");
  copy.Placed();
  return {fileSize, at};
}

}  // namespace tarvex
