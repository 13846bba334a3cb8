/*
 * Finds one entry in a zip file and streams its plain bytes to a sink, refusing what is unusual
 * rather than coping with it. FindEntry locates the end record and walks the central directory;
 * Extract then compares the local header, and a descriptor if flagged, with the directory before a
 * byte reaches the sink. ReadPacked drives a TFetcher, which reads and decrypts one chunk on its
 * thread while the callback stores or inflates the other. Size and CRC can be judged only after
 * the last byte, so the sink may already hold data that Clear then withdraws.
 */
#include "packs/zip_direct_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "packs/zip_crypto.h"
#include "support/page_buffer.h"

namespace tarvex {

namespace {

constexpr std::uint32_t EndRecordSignature = 0x06054b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t DescriptorSignature = 0x08074b50;
constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t MaxCommentSize = 0xFFFF;
constexpr std::size_t EncryptionHeaderSize = 12;
// A pack's directory has three entries; one of many megabytes is left to the general reader.
constexpr std::uint64_t MaxCentralBytes = std::uint64_t{1} << 24;
constexpr std::size_t ReadChunk = std::size_t{1} << 20;
// Output is handed to inflate in steps of this many bytes, so that the percentage moves.
constexpr std::size_t InflateStep = std::size_t{1} << 18;

constexpr std::uint16_t FlagEncrypted = 1 << 0;
constexpr std::uint16_t FlagDescriptor = 1 << 3;
constexpr std::uint16_t FlagStrongEncryption = 1 << 6;
constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// A short read counts as a failure, so callers can rely on the whole buffer being filled when this
// returns true.
bool ReadAt(const platform::TFile& file, std::uint64_t offset, std::uint8_t* to,
            std::size_t count) {
  const std::optional<std::size_t> got = file.ReadAt(to, count, offset);
  return got && *got == count;
}

struct TEntryPlace {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint32_t crc = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint64_t localOffset = 0;
};

// Returns the entry's fields from the central directory, or nothing when the archive is not in the
// plain form expected here or lacks the name. The walk goes on after a match, since a later
// duplicate or a damaged header must still turn the result into a refusal.
std::optional<TEntryPlace> FindEntry(const platform::TFile& file, std::uint64_t fileSize,
                                     const std::string& name) {
  if (fileSize < EndRecordSize) return std::nullopt;
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, EndRecordSize + MaxCommentSize));
  std::vector<std::uint8_t> tail(tailSize);
  const std::uint64_t tailStart = fileSize - tailSize;
  if (!ReadAt(file, tailStart, tail.data(), tailSize)) return std::nullopt;
  std::optional<std::size_t> end;
  // Searches backwards, so the matching record nearest the file's end wins. The index starts one
  // too high because the test decrements it: a tail of 22 bytes starts at 1, and the body runs
  // once with 0.
  for (std::size_t at = tailSize - EndRecordSize + 1; at-- > 0;) {
    // The signature can also occur inside the comment, so the record's comment length must reach
    // the file's end exactly: in a tail of 100 bytes, a record at 70 needs a comment of 8.
    if (Le32(&tail[at]) == EndRecordSignature &&
        at + EndRecordSize + Le16(&tail[at + 20]) == tailSize) {
      end = at;
      break;
    }
  }
  if (!end) return std::nullopt;
  const std::uint8_t* record = &tail[*end];
  const std::uint16_t thisDisk = Le16(record + 4);
  const std::uint16_t directoryDisk = Le16(record + 6);
  const std::uint16_t entriesHere = Le16(record + 8);
  const std::uint16_t entries = Le16(record + 10);
  const std::uint32_t directorySize = Le32(record + 12);
  const std::uint32_t directoryOffset = Le32(record + 16);
  // Zip64 and split archives go to the general reader.
  if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xFFFF ||
      directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
    return std::nullopt;
  }
  const std::uint64_t endOffset = tailStart + *end;
  // The directory has to end where the end record starts: with the record at 500 and the directory
  // at 350, the size must be 150. The offset is compared first so that the subtraction cannot
  // wrap.
  if (directorySize > MaxCentralBytes || std::uint64_t{directoryOffset} > endOffset ||
      std::uint64_t{directorySize} != endOffset - directoryOffset) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> directory(directorySize);
  if (!ReadAt(file, directoryOffset, directory.data(), directory.size())) return std::nullopt;

  std::optional<TEntryPlace> found;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // `at` never exceeds the directory's size, as each step was checked against the bytes left, so
    // comparing remainders cannot wrap.
    if (directory.size() - at < CentralHeaderSize) return std::nullopt;
    const std::uint8_t* header = &directory[at];
    if (Le32(header) != CentralSignature) return std::nullopt;
    const std::size_t nameSize = Le16(header + 28);
    const std::size_t rest = nameSize + Le16(header + 30) + Le16(header + 32);
    if (directory.size() - at - CentralHeaderSize < rest) return std::nullopt;
    const std::string_view entryName(reinterpret_cast<const char*>(header + CentralHeaderSize),
                                     nameSize);
    if (entryName == name) {
      if (found) return std::nullopt;  // which of two is meant is the general reader's call
      // The upper half of the external attributes holds the Unix mode where the archiver stored
      // one. A file type of zero (none given) or regular file passes; directories, links and
      // devices do not, nor does an entry on another disk.
      const std::uint32_t mode = Le32(header + 38) >> 16;
      if (Le16(header + 34) != 0 || ((mode & 0170000) != 0 && (mode & 0170000) != 0100000)) {
        return std::nullopt;
      }
      TEntryPlace place;
      place.flags = Le16(header + 8);
      place.method = Le16(header + 10);
      place.time = Le16(header + 12);
      place.crc = Le32(header + 16);
      place.packedSize = Le32(header + 20);
      place.size = Le32(header + 24);
      place.localOffset = Le32(header + 42);
      // All ones in a field means that the real value stands in a Zip64 extra field, which is not
      // parsed here.
      if (place.packedSize == 0xFFFFFFFFu || place.size == 0xFFFFFFFFu ||
          place.localOffset == 0xFFFFFFFFu) {
        return std::nullopt;
      }
      found = place;
    }
    at += CentralHeaderSize + rest;
  }
  // Bytes left over mean that the entry count and the directory size disagree.
  if (at != directory.size()) return std::nullopt;
  return found;
}

// Reads stored bytes and decrypts them, on a thread of its own that lives for the whole entry: a
// thread started for each chunk would often begin on the busy core beside this one, and the two
// would take turns instead of running side by side. Without a thread to be had, it works here.
class TFetcher {
 public:
  TFetcher(const platform::TFile& file, TZipCrypto* crypto) : file_(file), crypto_(crypto) {
    // std::thread throws system_error when no thread can be started. thread_ then stays
    // unjoinable, which is what Start, Wait and the destructor test.
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  TFetcher(const TFetcher&) = delete;
  TFetcher& operator=(const TFetcher&) = delete;
  ~TFetcher() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      // Set under the mutex, so that the thread cannot miss it between testing its condition and
      // going to sleep. A fetch under way runs to its end before join returns, so its target
      // buffer must live that long.
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Starts on `count` bytes at `offset` into `to`; the one before must have been waited for.
  void Start(std::uint8_t* to, std::uint64_t offset, std::size_t count) {
    if (!thread_.joinable()) {
      done_ = Fetch(to, offset, count);
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      asked_ = {to, offset, count};
      pending_ = true;
    }
    changed_.notify_all();
  }

  // Whether the last one started was read and decrypted whole.
  bool Wait() {
    if (!thread_.joinable()) return done_;
    std::unique_lock lock(mutex_);
    // done_ is set before pending_ falls, under one lock, so the result read here belongs to the
    // request just waited for.
    changed_.wait(lock, [this] { return !pending_; });
    return done_;
  }

 private:
  struct TAsked {
    std::uint8_t* to = nullptr;
    std::uint64_t offset = 0;
    std::size_t count = 0;
  };

  // Decrypting moves the keys in crypto_ on, so requests must follow each other in file order
  // without gaps, the first starting where the keys stand.
  bool Fetch(std::uint8_t* to, std::uint64_t offset, std::size_t count) const {
    if (!ReadAt(file_, offset, to, count)) return false;
    if (crypto_) crypto_->Decrypt(to, count);
    return true;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The predicate also covers a request made before the thread first got here, and spurious
      // wake-ups. Stopping is tested first, so a request not yet begun is dropped.
      changed_.wait(lock, [this] { return stopping_ || pending_; });
      if (stopping_) return;
      // Copied so that the slow read and decryption run without the lock; the owner can take the
      // mutex meanwhile.
      const TAsked asked = asked_;
      lock.unlock();
      const bool done = Fetch(asked.to, asked.offset, asked.count);
      lock.lock();
      done_ = done;
      pending_ = false;
      changed_.notify_all();
    }
  }

  const platform::TFile& file_;
  // Null for an entry that is not encrypted. The owner must leave the keys alone while a request
  // is pending, as no lock guards them.
  TZipCrypto* crypto_;
  // Guards asked_, pending_, done_ and stopping_ while the thread runs. changed_ carries both
  // signals, a new request and a finished one, so each side waits with its own predicate.
  std::mutex mutex_;
  std::condition_variable changed_;
  TAsked asked_;
  bool pending_ = false;
  bool done_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Reads the entry's stored bytes in chunks and hands each, decrypted, to `take`. The key update
// is a chain from byte to byte that no core runs faster, so the next chunk is read and decrypted
// on a second thread while `take` inflates this one.
template <typename Take>
bool ReadPacked(const platform::TFile& file, std::uint64_t from, std::uint64_t count,
                TZipCrypto* crypto, Take take) {
  // Success without a call of `take`. For a deflated entry `ended` then stays false, and Extract
  // refuses it.
  if (count == 0) return true;
  const auto chunkSize = static_cast<std::size_t>(std::min<std::uint64_t>(count, ReadChunk));
  std::array<TPageBuffer, 2> chunks{TPageBuffer(chunkSize), TPageBuffer(chunkSize)};
  // After the chunks, so that leaving early waits for the thread before they go.
  TFetcher fetcher(file, crypto);
  std::size_t current = 0;
  std::size_t size = chunkSize;
  // An entry of 2.5 MiB is asked for as 1, 1 and 0.5 MiB, into buffers 0, 1 and 0.
  fetcher.Start(chunks[current].data(), from, size);
  for (;;) {
    if (!fetcher.Wait()) return false;
    const std::size_t have = size;
    from += have;
    count -= have;
    // The next request goes into the other buffer before `take` runs; the current one is refilled
    // only after `take` has returned.
    if (count > 0) {
      size = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunkSize));
      fetcher.Start(chunks[1 - current].data(), from, size);
    }
    if (!take(chunks[current].data(), have)) return false;
    if (count == 0) return true;
    current = 1 - current;
  }
}

bool Extract(const platform::TFile& file, std::uint64_t fileSize, const std::string& entryName,
             const std::string& password, TZipEntrySink& out, const TZipReadReport& report,
             std::uint64_t maxBytes) {
  const auto place = FindEntry(file, fileSize, entryName);
  if (!place) return false;
  const bool encrypted = (place->flags & FlagEncrypted) != 0;
  if ((place->flags & FlagStrongEncryption) != 0) return false;
  if (place->method != MethodStored && place->method != MethodDeflated) return false;
  // An empty entry is refused as well, which keeps the percentage's division by the size away from
  // zero.
  if (place->size > maxBytes || place->size == 0) return false;
  // Deflate expands a byte to at most 1032.
  if (place->method == MethodDeflated && std::uint64_t{place->packedSize} * 1032 < place->size) {
    return false;
  }

  std::array<std::uint8_t, LocalHeaderSize> local{};
  // The offset is compared before the subtraction, which would wrap for an offset past the file's
  // end.
  if (place->localOffset > fileSize || fileSize - place->localOffset < LocalHeaderSize ||
      !ReadAt(file, place->localOffset, local.data(), local.size())) {
    return false;
  }
  if (Le32(local.data()) != LocalSignature || Le16(&local[6]) != place->flags ||
      Le16(&local[8]) != place->method) {
    return false;
  }
  // With the descriptor flag the CRC and sizes may have been unknown when the local header was
  // written, so its fields are compared only without the flag.
  if ((place->flags & FlagDescriptor) == 0 &&
      (Le32(&local[14]) != place->crc || Le32(&local[18]) != place->packedSize ||
       Le32(&local[22]) != place->size)) {
    return false;
  }
  const std::size_t nameSize = Le16(&local[26]);
  // Both lengths come from the local header, because its extra field can differ in length from the
  // directory's.
  const std::uint64_t dataStart =
      place->localOffset + LocalHeaderSize + nameSize + Le16(&local[28]);
  if (dataStart > fileSize || fileSize - dataStart < place->packedSize) return false;
  std::string localName(nameSize, '\0');
  if (!ReadAt(file, place->localOffset + LocalHeaderSize,
              reinterpret_cast<std::uint8_t*>(localName.data()), nameSize) ||
      localName != entryName) {
    return false;
  }
  if ((place->flags & FlagDescriptor) != 0) {
    // The descriptor after the data, with or without its signature, must say what the
    // directory says.
    std::array<std::uint8_t, 16> descriptor{};
    // Cannot pass fileSize, as the packed data was just found to fit, so the subtraction below
    // stays in range.
    const std::uint64_t after = dataStart + place->packedSize;
    const std::size_t have =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize - after, descriptor.size()));
    if (have < 12 || !ReadAt(file, after, descriptor.data(), have)) return false;
    const std::uint8_t* fields = descriptor.data();
    if (Le32(fields) == DescriptorSignature) {
      if (have < 16) return false;
      fields += 4;
    }
    if (Le32(fields) != place->crc || Le32(fields + 4) != place->packedSize ||
        Le32(fields + 8) != place->size) {
      return false;
    }
  }

  std::uint64_t packed = place->packedSize;
  std::uint64_t from = dataStart;
  std::optional<TZipCrypto> crypto;
  if (encrypted) {
    if (packed < EncryptionHeaderSize) return false;
    crypto.emplace(password);
    std::array<std::uint8_t, EncryptionHeaderSize> header{};
    if (!ReadAt(file, from, header.data(), header.size())) return false;
    // All twelve bytes are decrypted though only the last is looked at: they bring the keys to the
    // state the data needs.
    crypto->Decrypt(header.data(), header.size());
    // A quick password test: a CRC of 0xA1B2C3D4 expects 0xA1, while an entry with a descriptor
    // uses the time's high byte. About one wrong password in 256 gets past it, which leaves the
    // rest to the final size and CRC tests.
    const std::uint8_t expected = (place->flags & FlagDescriptor) != 0
                                      ? static_cast<std::uint8_t>(place->time >> 8)
                                      : static_cast<std::uint8_t>(place->crc >> 24);
    if (header[EncryptionHeaderSize - 1] != expected) return false;
    from += EncryptionHeaderSize;
    packed -= EncryptionHeaderSize;
  }

  // Begun only now, so that a mismatch in the headers or the password byte costs the sink nothing.
  out.Begin(place->size);
  std::uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);
  int lastPercent = -1;
  const auto tell = [&](int percent) {
    if (percent == lastPercent || !report) return;
    lastPercent = percent;
    report(percent);
  };
  bool ok = false;
  if (place->method == MethodStored) {
    // Once the encryption header is taken off, stored data must be as long packed as plain: 112
    // packed bytes for 100 encrypted ones.
    ok = packed == place->size && ReadPacked(file, from, packed, crypto ? &*crypto : nullptr,
                                             [&](const std::uint8_t* bytes, std::size_t n) {
                                               crc = crc32(crc, bytes, static_cast<uInt>(n));
                                               out.Take(bytes, n);
                                               written += n;
                                               tell(static_cast<int>(written * 100 / place->size));
                                               return true;
                                             });
  } else {
    z_stream stream{};
    // Negative window bits ask for raw deflate, as zip data has no zlib header or trailer. Inflate
    // then verifies no checksum, so the CRC is kept here.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    // Ended also when the sink throws.
    struct TInflateEnd {
      z_stream& stream;
      ~TInflateEnd() { inflateEnd(&stream); }
    } ending{stream};
    // Inflated into a buffer that stays in the cache, and handed on a megabyte at a time.
    TPageBuffer inflated(ReadChunk);
    std::size_t held = 0;
    bool ended = false;
    ok = ReadPacked(file, from, packed, crypto ? &*crypto : nullptr,
                    [&](const std::uint8_t* bytes, std::size_t n) {
                      if (ended) return false;  // bytes after the end of the stream
                      stream.next_in = const_cast<Bytef*>(bytes);
                      stream.avail_in = static_cast<uInt>(n);
                      while (stream.avail_in > 0) {
                        const std::uint64_t room = place->size - written;
                        // Input left when the declared size is already written is refused, so
                        // `out` gets no more than Begin announced.
                        if (room == 0) return false;
                        // The smallest of three limits. With enough input, 1,300,000 bytes take
                        // four steps of 262,144, which fill the buffer and empty it into `out`,
                        // then one of 251,424.
                        const auto step = static_cast<std::size_t>(
                            std::min<std::uint64_t>({room, InflateStep, inflated.size() - held}));
                        stream.next_out = inflated.data() + held;
                        stream.avail_out = static_cast<uInt>(step);
                        const int status = inflate(&stream, Z_NO_FLUSH);
                        const std::size_t produced = step - stream.avail_out;
                        // While the bytes are still in the cache.
                        crc = crc32(crc, inflated.data() + held, static_cast<uInt>(produced));
                        held += produced;
                        written += produced;
                        // A stream cut short can leave bytes held back here; `ended` then stays
                        // false and the entry fails anyway.
                        if (held == inflated.size() || status == Z_STREAM_END) {
                          out.Take(inflated.data(), held);
                          held = 0;
                        }
                        tell(static_cast<int>(written * 100 / place->size));
                        if (status == Z_STREAM_END) {
                          ended = true;
                          // Input left in this chunk fails here; a further chunk fails at the top
                          // of the next call.
                          return stream.avail_in == 0;
                        }
                        if (status != Z_OK) return false;
                      }
                      return true;
                    }) &&
         ended;
  }
  // Parts may already have gone to `out`, so they are withdrawn before the caller turns to another
  // reader.
  if (!ok || written != place->size || crc != place->crc) {
    out.Clear();
    return false;
  }
  tell(100);
  return true;
}

}  // namespace

bool ExtractZipEntryDirect(const platform::TFile& file, std::uint64_t fileSize,
                           const std::string& entryName, const std::string& password,
                           TZipEntrySink& out, const TZipReadReport& report,
                           std::uint64_t maxBytes) {
  // Cleared before any test, so that an early refusal leaves nothing from a previous entry.
  out.Clear();
  // The general reader takes no empty password at all, encrypted entry or not.
  if (password.empty()) return false;
  return Extract(file, fileSize, entryName, password, out, report, maxBytes);
}

}  // namespace tarvex
