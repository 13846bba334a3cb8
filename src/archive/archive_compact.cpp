#include "archive/archive_compact.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "archive/archive_check.h"
#include "support/fault_points.h"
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
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    path_ = (folder / name).string();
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

constexpr std::int64_t CopyChunk = std::int64_t{1} << 24;

// Copies `count` bytes from `in` at `from` to `out` at `to`, in the kernel where it can. Every
// chunk passes a fault point, as the writes of an archive do; one armed to fail copies half.
bool CopyRange(int in, std::int64_t from, int out, std::int64_t to, std::int64_t count) {
  bool kernel = true;
  std::vector<std::uint8_t> buffer;
  while (count > 0) {
    std::int64_t chunk = std::min(count, CopyChunk);
    const bool fault = faults::FaultHere();
    if (fault) chunk /= 2;
    std::int64_t copied = 0;
    while (kernel && copied < chunk) {
      off_t inAt = static_cast<off_t>(from + copied);
      off_t outAt = static_cast<off_t>(to + copied);
      const ssize_t got =
          ::copy_file_range(in, &inAt, out, &outAt, static_cast<std::size_t>(chunk - copied), 0);
      if (got > 0) {
        copied += got;
      } else if (got == 0) {
        return false;  // the source ended early
      } else if (errno != EINTR) {
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
          return false;
        }
        kernel = false;
      }
    }
    if (!kernel && copied < chunk) {
      buffer.resize(static_cast<std::size_t>(CopyChunk));
      const auto rest = static_cast<std::size_t>(chunk - copied);
      const auto got = ReadUpTo(in, buffer.data(), rest, static_cast<std::uint64_t>(from + copied));
      if (!got || *got != rest ||
          !WriteAllAt(out, buffer.data(), rest, static_cast<std::uint64_t>(to + copied))) {
        return false;
      }
    }
    if (fault) {
      faults::KillIfArmedToKill();
      return false;
    }
    from += chunk;
    to += chunk;
    count -= chunk;
  }
  return true;
}

// True when `count` bytes of `a` at `aAt` equal those of `b` at `bAt`.
bool SameBytes(int a, std::int64_t aAt, int b, std::int64_t bAt, std::int64_t count,
               std::vector<std::uint8_t>& bufferA, std::vector<std::uint8_t>& bufferB) {
  constexpr std::size_t Chunk = std::size_t{1} << 20;
  bufferA.resize(Chunk);
  bufferB.resize(Chunk);
  while (count > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, Chunk));
    const auto gotA = ReadUpTo(a, bufferA.data(), chunk, static_cast<std::uint64_t>(aAt));
    const auto gotB = ReadUpTo(b, bufferB.data(), chunk, static_cast<std::uint64_t>(bAt));
    if (!gotA || !gotB || *gotA != chunk || *gotB != chunk ||
        std::memcmp(bufferA.data(), bufferB.data(), chunk) != 0) {
      return false;
    }
    aAt += static_cast<std::int64_t>(chunk);
    bAt += static_cast<std::int64_t>(chunk);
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
    return StreamError("Cannot create file " + newPath + ": " + what);
  };
  if (!GuardedWriteAt(copy.fd(), table.data(), table.size(), 0)) throw failed("cannot write it");
  for (const TMove& move : moves) {
    if (!CopyRange(file.Descriptor(), move.from, copy.fd(), move.to, move.size)) {
      throw failed("cannot copy the entries");
    }
  }
  // mkostemp makes the file owner-only; the copy gets what a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(copy.fd(), 0666 & ~mask) != 0) throw failed("cannot sync it");
  // While the copy goes to the disk it is read back: the table as built, every entry as the
  // archive holds it. Only a copy both synced and read back reaches the new name.
  bool synced = false;
  std::thread syncer([&synced, fd = copy.fd()] { synced = GuardedSync(fd, true); });
  std::vector<std::uint8_t> tableBack(table.size());
  const auto tableGot = ReadUpTo(copy.fd(), tableBack.data(), tableBack.size(), 0);
  const bool tableSame = tableGot && *tableGot == table.size() && tableBack == table;
  bool entriesSame = true;
  std::vector<std::uint8_t> bufferA;
  std::vector<std::uint8_t> bufferB;
  for (std::size_t i = 0; tableSame && entriesSame && i < moves.size(); ++i) {
    const TMove& move = moves[i];
    entriesSame =
        SameBytes(file.Descriptor(), move.from, copy.fd(), move.to, move.size, bufferA, bufferB);
  }
  syncer.join();
  if (!synced) throw failed("cannot sync it");
  if (!tableSame) throw failed("its table reads back wrong");
  if (!entriesSame) throw failed("its entries read back wrong");
  const TReplaceLock replaced(newPath);
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    throw failed("cannot move it in place");
  }
  if (::rename(copy.path().c_str(), newPath.c_str()) != 0) throw failed("cannot move it in place");
  copy.Placed();
  // Complete under its name either way; only whether the name survives a crash is in doubt.
  if (!GuardedSyncFolderOf(newPath)) {
    throw StreamError("Cannot create file " + newPath +
                      ": it was written, but its folder cannot be synced");
  }
  return {fileSize, at};
}

}  // namespace tarvex
