#include "archive/archive_compact.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "archive/archive_check.h"
#include "archive/open_archive.h"
#include "platform/platform.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/safe_file_writer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

constexpr std::int64_t CopyChunk = std::int64_t{1} << 24;

// Copies `count` bytes from `in` at `from` to `out` at `to`, in the kernel where it can. Every
// chunk passes a fault point, as the writes of an archive do; one armed to fail copies half.
bool CopyRange(const platform::TFile& in, std::int64_t from, platform::TFile& out, std::int64_t to,
               std::int64_t count) {
  bool kernel = true;
  std::vector<std::uint8_t> buffer;
  while (count > 0) {
    std::int64_t chunk = std::min(count, CopyChunk);
    const bool fault = faults::FaultHere();
    if (fault) chunk /= 2;
    std::int64_t copied = 0;
    while (kernel && copied < chunk) {
      const std::optional<std::size_t> got = platform::CopyInKernel(
          in, static_cast<std::uint64_t>(from + copied), out,
          static_cast<std::uint64_t>(to + copied), static_cast<std::size_t>(chunk - copied));
      if (got && *got > 0) {
        copied += static_cast<std::int64_t>(*got);
      } else if (got) {
        return false;  // the source ended early
      } else if (errno == ENOSYS) {
        kernel = false;
      } else {
        return false;
      }
    }
    if (!kernel && copied < chunk) {
      buffer.resize(static_cast<std::size_t>(CopyChunk));
      const auto rest = static_cast<std::size_t>(chunk - copied);
      const auto got = in.ReadAt(buffer.data(), rest, static_cast<std::uint64_t>(from + copied));
      if (!got || *got != rest ||
          !out.WriteAt(buffer.data(), rest, static_cast<std::uint64_t>(to + copied))) {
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
bool SameBytes(const platform::TFile& a, std::int64_t aAt, const platform::TFile& b,
               std::int64_t bAt, std::int64_t count, std::vector<std::uint8_t>& bufferA,
               std::vector<std::uint8_t>& bufferB) {
  constexpr std::size_t Chunk = std::size_t{1} << 20;
  bufferA.resize(Chunk);
  bufferB.resize(Chunk);
  while (count > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, Chunk));
    const auto gotA = a.ReadAt(bufferA.data(), chunk, static_cast<std::uint64_t>(aAt));
    const auto gotB = b.ReadAt(bufferB.data(), chunk, static_cast<std::uint64_t>(bAt));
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

TCompactResult CompactArchive(const TVarConst& state, const std::string& newPath, TCompactRun run) {
  // A copy of the entries read would lose those the table could not hold.
  if (state.UnreadRecords > 0) {
    throw StreamError("Cannot create file " + newPath + ": the directory goes on past the " +
                      std::to_string(MaxWarEntries - 1) + " entries the table holds (" +
                      UnreadRecordsText(state) + "), and a copy would lose them");
  }
  const TWarFile& file = *state.WarStream;
  const std::int64_t fileSize = file.Size();
  // Neither a FIFO nor a link at the new name may hold this up.
  if (const platform::TFile there =
          platform::OpenFile(platform::Utf8Path(newPath),
                             platform::ReadOnly | platform::NonBlocking | platform::NoFollow);
      there.IsOpen() && there.Identity() == std::optional<TFileId>(file.Identity())) {
    throw StreamError("Cannot create file " + newPath + ": it is the archive itself");
  }
  if (state.EntryCount <= 0) {
    throw StreamError("Cannot create file " + newPath + ": the archive holds no entries");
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
  } else if (fileSize <= tableSize - recordSize) {
    // Nothing but records: no entry has a byte of its own to be compacted.
    throw StreamError("Cannot create file " + newPath +
                      ": the archive ends with its directory; check tells more");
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

  TWriteRules rules;
  rules.sync = TSyncRule::Always;
  rules.refused = file.Identity();
  // The copy is as private as the archive.
  rules.permissions = platform::PermissionsOf(file.File());
  rules.existing = run.existing;
  if (run.planOnly) {
    const TFolderAndName target = SplitTargetPath(newPath);
    const TWriteTarget there =
        CheckWriteTarget(TOpenFolder(target.folder, newPath), target.name, newPath, rules.refused);
    if (there.exists && run.existing == TExisting::Keep) throw TFileExists(newPath);
    return {fileSize, at};
  }
  TSafeFileWriter copy(newPath, rules);
  const auto failed = [&newPath](const char* what) {
    return StreamError("Cannot create file " + newPath + ": " + what);
  };
  copy.WriteAt(0, table);
  for (const TMove& move : moves) {
    if (!CopyRange(file.File(), move.from, copy.File(), move.to, move.size)) {
      throw failed("cannot copy the entries");
    }
  }
  // While the copy goes to the disk it is read back: the table as built, every entry as the
  // archive holds it. Only a copy both synced and read back reaches the new name.
  bool synced = false;
  std::thread syncer([&synced, &copied = copy.File()] { synced = GuardedSync(copied, true); });
  std::vector<std::uint8_t> tableBack(table.size());
  const auto tableGot = copy.File().ReadAt(tableBack.data(), tableBack.size(), 0);
  const bool tableSame = tableGot && *tableGot == table.size() && tableBack == table;
  bool entriesSame = true;
  std::vector<std::uint8_t> bufferA;
  std::vector<std::uint8_t> bufferB;
  for (std::size_t i = 0; tableSame && entriesSame && i < moves.size(); ++i) {
    const TMove& move = moves[i];
    entriesSame =
        SameBytes(file.File(), move.from, copy.File(), move.to, move.size, bufferA, bufferB);
  }
  syncer.join();
  if (!synced) throw failed("cannot sync it");
  if (!tableSame) throw failed("its table reads back wrong");
  if (!entriesSame) throw failed("its entries read back wrong");
  copy.Place();
  return {fileSize, at};
}

}  // namespace tarvex
