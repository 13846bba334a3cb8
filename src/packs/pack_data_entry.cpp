/*
 * Writes a zip archive that holds one deflated entry, encrypted if a password is given.
 * AddDeflatedZipEntry opens a write on the store and sends the local header, the data from
 * DeflateInBlocks, an optional data descriptor and the directory through a TStoreAppender. It then
 * goes back to put the CRC and sizes into the local header, and commits. A cancel or an exception
 * after BeginWrite rolls the store back instead.
 */
#include "packs/pack_data_entry.h"

#include <array>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "packs/zip_crypto.h"
#include "platform/platform.h"
#include "support/le_bytes.h"

namespace tarvex {

namespace {

// The signatures are written low byte first, so this one appears in the file as "PK" followed by 3
// and 4.
constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DescriptorSignature = 0x08074b50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint16_t MadeOnUnix = 0x033f;  // Unix, format 6.3
constexpr std::uint16_t NeedsVersion20 = 20;
constexpr std::uint16_t Encrypted = 1 << 0;
constexpr std::uint16_t MaximumCompression = 1 << 1;
constexpr std::uint16_t WithDescriptor = 1 << 3;
constexpr std::uint16_t Deflated = 8;
// The upper 16 bits of the external attributes hold the Unix mode, here a regular file with read
// and write for all.
constexpr std::uint32_t RegularFileRwRwRw = 0100666u << 16;
constexpr std::size_t EncryptionHeaderBytes = 12;
constexpr std::size_t WriteChunk = std::size_t{1} << 20;

struct TDosTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// Packs local time into the two 16-bit zip fields, with seconds halved to fit 5 bits. 14:30:45
// gives 14 << 11 | 30 << 5 | 22 = 0x73D6, and 5 March 2001 gives 21 << 9 | 3 << 5 | 5 = 0x2A65.
TDosTime DosTimeOf(std::time_t when) {
  const std::tm local = platform::LocalTime(when);
  TDosTime dos;
  // The date field counts from 1980, so an earlier year is raised to it.
  const int year = std::max(local.tm_year + 1900, 1980);
  dos.time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  dos.date =
      static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return dos;
}

// What the headers say about the entry. The CRC and packed size are 0 in the first local header
// and filled in after the data.
struct TEntryFacts {
  std::uint16_t flags = 0;
  TDosTime when;
  std::uint32_t crc = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
};

// Zip fields are little-endian whatever the machine's byte order.
void Put16(std::vector<std::uint8_t>& to, std::uint16_t value) {
  to.push_back(static_cast<std::uint8_t>(value));
  to.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The fields that the local and the central header share, from the version needed on.
void PutCommon(std::vector<std::uint8_t>& to, const TEntryFacts& facts, const std::string& name) {
  Put16(to, NeedsVersion20);
  Put16(to, facts.flags);
  Put16(to, Deflated);
  Put16(to, facts.when.time);
  Put16(to, facts.when.date);
  Put32(to, facts.crc);
  Put32(to, facts.packedSize);
  Put32(to, facts.size);
  Put16(to, static_cast<std::uint16_t>(name.size()));
  Put16(to, 0);  // no extra field
}

// The length depends on the name alone, 30 bytes plus the name (34 for "DATA"), so the finished
// header covers the first one exactly.
std::vector<std::uint8_t> LocalHeader(const TEntryFacts& facts, const std::string& name) {
  std::vector<std::uint8_t> header;
  Put32(header, LocalHeaderSignature);
  PutCommon(header, facts, name);
  header.insert(header.end(), name.begin(), name.end());
  return header;
}

// The central directory of the one entry and the end record.
std::vector<std::uint8_t> Directory(const TEntryFacts& facts, const std::string& name,
                                    std::uint32_t at) {
  std::vector<std::uint8_t> directory;
  Put32(directory, CentralHeaderSignature);
  Put16(directory, MadeOnUnix);
  PutCommon(directory, facts, name);
  Put16(directory, 0);  // no comment
  Put16(directory, 0);  // disk 0
  Put16(directory, 0);  // internal attributes
  Put32(directory, RegularFileRwRwRw);
  Put32(directory, 0);  // the local header's offset
  directory.insert(directory.end(), name.begin(), name.end());
  // Taken before the end record is appended, because that record states the size of the central
  // directory without itself.
  const auto centralBytes = static_cast<std::uint32_t>(directory.size());
  Put32(directory, EndSignature);
  Put16(directory, 0);
  Put16(directory, 0);
  // One entry on this disk and one in total.
  Put16(directory, 1);
  Put16(directory, 1);
  Put32(directory, centralBytes);
  Put32(directory, at);
  Put16(directory, 0);  // no comment
  return directory;
}

// Appends to the store's next archive in large writes.
class TStoreAppender {
 public:
  TStoreAppender(TZipStore& store, const std::string& zipPath) : store_(store), zipPath_(zipPath) {
    buffer_.reserve(WriteChunk);
  }

  // Counts the bytes still in the buffer, so offsets are right before they reach the store.
  std::uint64_t Position() const { return written_ + buffer_.size(); }

  // The bytes appended, encrypted first when `encryptor` is given.
  void Append(std::span<const std::uint8_t> bytes, TZipCrypto* encryptor) {
    while (!bytes.empty()) {
      // At least 1: a buffer that becomes full is flushed before the next round.
      const std::size_t room = WriteChunk - buffer_.size();
      const std::size_t take = std::min(room, bytes.size());
      const std::size_t from = buffer_.size();
      buffer_.insert(buffer_.end(), bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(take));
      // Encrypted in the buffer, as the caller's bytes are const. The cipher's state moves on with
      // the data, so bytes must pass through once and in stream order.
      if (encryptor) encryptor->Encrypt(buffer_.data() + from, take);
      bytes = bytes.subspan(take);
      if (buffer_.size() == WriteChunk) Flush();
    }
  }

  void Flush() {
    if (buffer_.empty()) return;
    WriteAt(written_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
  }

  // Goes past the buffer and leaves Position unchanged.
  void WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    if (const int failure = store_.WriteAt(at, bytes); failure != 0) {
      throw TZipWriteError(zipPath_, std::string("Write error: ") + std::strerror(failure));
    }
  }

 private:
  TZipStore& store_;
  const std::string& zipPath_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
};

}  // namespace

TZipAddResult AddDeflatedZipEntry(TZipStore& store, const std::string& zipPath,
                                  const std::string& entryName, const TDeflateInput& input,
                                  const std::optional<std::string>& password,
                                  const TZipWriteReport& report, unsigned threads,
                                  std::size_t blockBytes) {
  if (input.size > 0xFFFFFFFFu) {
    throw TZipWriteError(zipPath, "Entry too large for a zip archive without ZIP64");
  }
  // Outside the try block: when BeginWrite fails, no write was begun that needs a rollback.
  if (const int failure = store.BeginWrite(); failure != 0) {
    throw TZipWriteError(
        zipPath, std::string("Failure to create temporary file: ") + std::strerror(failure));
  }
  try {
    TEntryFacts facts;
    facts.flags = MaximumCompression | (password ? Encrypted | WithDescriptor : 0);
    facts.when = DosTimeOf(std::time(nullptr));
    facts.size = static_cast<std::uint32_t>(input.size);

    TStoreAppender out(store, zipPath);
    // Written again with the CRC and the sizes once they are known.
    out.Append(LocalHeader(facts, entryName), nullptr);
    // Taken before the encryption header, because the packed size of an encrypted entry includes
    // those 12 bytes.
    const std::uint64_t dataStart = out.Position();
    std::optional<TZipCrypto> encryptor;
    if (password) {
      encryptor.emplace(*password);
      std::array<std::uint8_t, EncryptionHeaderBytes> head{};
      std::random_device random;
      // Fills the first 11 bytes; the last is kept for the check byte, by which a reader can
      // detect most wrong passwords early.
      for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        head[i] = static_cast<std::uint8_t>(random());
      }
      // With a data descriptor the CRC is not known yet: the time's high byte is checked.
      head.back() = static_cast<std::uint8_t>(facts.when.time >> 8);
      out.Append(head, &*encryptor);
    }

    // No real percentage, so the first call is passed on even at 0.
    int lastPercent = -1;
    auto reportDone = [&](std::uint64_t done) {
      const int percent = input.size == 0 ? 100 : static_cast<int>(done * 100 / input.size);
      // Blocks that do not change the whole percentage are not reported, so a cancel is noticed at
      // the next change.
      if (percent == lastPercent) return false;
      lastPercent = percent;
      return report && report(percent);
    };
    // Gives the caller a chance to cancel before any thread starts.
    if (report && reportDone(0)) {
      store.RollbackWrite();
      return TZipAddResult::Cancelled;
    }
    const TDeflated deflated = DeflateInBlocks(
        input,
        [&](std::span<const std::uint8_t> bytes) {
          // Called on this thread and in block order, as the cipher needs.
          out.Append(bytes, encryptor ? &*encryptor : nullptr);
        },
        reportDone, threads, blockBytes);
    if (deflated.cancelled) {
      store.RollbackWrite();
      return TZipAddResult::Cancelled;
    }
    // Measured before the descriptor is appended, which does not count as entry data.
    const std::uint64_t packed = out.Position() - dataStart;
    if (packed > 0xFFFFFFFFu) {
      throw TZipWriteError(zipPath, "Entry too large for a zip archive without ZIP64");
    }
    facts.crc = deflated.crc;
    facts.packedSize = static_cast<std::uint32_t>(packed);
    if (password) {
      std::vector<std::uint8_t> descriptor;
      Put32(descriptor, DescriptorSignature);
      Put32(descriptor, facts.crc);
      Put32(descriptor, facts.packedSize);
      Put32(descriptor, facts.size);
      out.Append(descriptor, nullptr);
    }
    const std::uint64_t directoryAt = out.Position();
    // Checked apart from the packed size, since the headers and descriptor can carry the directory
    // past 32 bits when the data alone still fits.
    if (directoryAt > 0xFFFFFFFFu) {
      throw TZipWriteError(zipPath, "Entry too large for a zip archive without ZIP64");
    }
    out.Append(Directory(facts, entryName, static_cast<std::uint32_t>(directoryAt)), nullptr);
    // The first header of a small archive may still be in the buffer; flushed after the next line,
    // it would overwrite the finished one.
    out.Flush();
    out.WriteAt(0, LocalHeader(facts, entryName));
    // A failed commit throws inside the try block, so it is rolled back like a failed write.
    if (const int failure = store.CommitWrite(); failure != 0) {
      throw TZipWriteError(zipPath, std::string("Write error: ") + std::strerror(failure));
    }
  } catch (...) {
    store.RollbackWrite();
    throw;
  }
  return TZipAddResult::Added;
}

}  // namespace tarvex
