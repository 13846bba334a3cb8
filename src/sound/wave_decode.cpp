/*
 * Turns sound bytes held in memory into interleaved 16-bit samples through libsndfile, and writes
 * such samples out again as a RIFF wave file. The decoder gives libsndfile callbacks that read,
 * seek and tell over a borrowed span, sharing one position kept on the decoder's stack. Samples
 * are pulled in chunks until the source ends or another full chunk could pass the cap. The writer
 * builds its header with little-endian helpers and bounds its data by the same cap.
 */
#include "sound/wave_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace tarvex {

namespace {

// `position` stays within [0, size]: SourceSeek refuses any other target and SourceRead advances
// by no more than what is left.
struct TMemorySource {
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t SourceLength(void* user) {
  return static_cast<sf_count_t>(static_cast<TMemorySource*>(user)->bytes.size());
}

// With 100 bytes and position 40, SEEK_CUR with -50 is refused because -50 < -40, and the position
// stays at 40. SEEK_SET keeps the base at 0.
sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
  auto& source = *static_cast<TMemorySource*>(user);
  const sf_count_t size = static_cast<sf_count_t>(source.bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = source.position;
  if (whence == SEEK_END) base = size;
  // Both lie within [0, size] or are refused, so the sum cannot overflow.
  if (offset < -base || offset > size - base) return -1;
  source.position = base + offset;
  return source.position;
}

sf_count_t SourceRead(void* target, sf_count_t count, void* user) {
  auto& source = *static_cast<TMemorySource*>(user);
  const sf_count_t size = static_cast<sf_count_t>(source.bytes.size());
  if (count <= 0 || source.position >= size) return 0;
  // Near the end the read is short: 100 bytes, position 90 and a count of 32 give 10.
  const sf_count_t take = std::min(count, size - source.position);
  std::memcpy(target, source.bytes.data() + source.position, static_cast<std::size_t>(take));
  source.position += take;
  return take;
}

sf_count_t SourceWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t SourceTell(void* user) {
  return static_cast<TMemorySource*>(user)->position;
}

}  // namespace

std::optional<TPcmSound> DecodeWave(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  TMemorySource source{bytes};
  SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};
  // libsndfile wants the format field zero when it opens a file to read, so the struct must start
  // cleared.
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &source);
  if (!file) return std::nullopt;
  TPcmSound sound;
  // These limits come before the chunk is sized by the channel count; at 8 channels it holds 16384
  // * 8 = 131072 samples.
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 ||
      info.samplerate > 384000) {
    sf_close(file);
    return std::nullopt;
  }
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  const auto channels = static_cast<std::size_t>(info.channels);
  const std::size_t chunkFrames = 16384;
  std::vector<std::int16_t> chunk(chunkFrames * channels);
  // Room for a full chunk is tested before each read, so the cap is never passed but a long sound
  // may stop just short of it. Stereo chunks of 32768 samples end after 1757 of them, at 57573376
  // of 57600000 samples.
  while (sound.samples.size() + chunk.size() <= MaxPcmSamples) {
    // The count returned is in frames, so it is multiplied by the channels below. What was decoded
    // before a read that gives nothing is kept.
    const sf_count_t got = sf_readf_short(file, chunk.data(), static_cast<sf_count_t>(chunkFrames));
    if (got <= 0) break;
    sound.samples.insert(
        sound.samples.end(), chunk.begin(),
        chunk.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(got) * channels));
  }
  sf_close(file);
  if (sound.samples.empty()) return std::nullopt;
  return sound;
}

namespace {

// Lowest byte first: 0x1234 in 2 bytes goes out as 34 12. `bytes` must not exceed 4, since
// shifting a 32-bit value by 32 is undefined.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The array of five is four characters and the terminating zero, which is left out; a shorter tag
// does not compile.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<std::uint8_t> PcmWaveFile(const TPcmSound& sound) {
  // At most MaxPcmSamples samples of two bytes: far below the 4 GiB a RIFF size can tell.
  const auto dataBytes = static_cast<std::uint32_t>(std::min(sound.samples.size(), MaxPcmSamples) *
                                                    sizeof(std::int16_t));
  const auto channels = static_cast<std::uint32_t>(sound.channels);
  const auto rate = static_cast<std::uint32_t>(sound.sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + std::size_t{dataBytes});
  PutTag(out, "RIFF");
  // The RIFF size leaves out the tag and the size field themselves: 44 - 8 = 36 header bytes, plus
  // the data.
  PutLe(out, 36 + dataBytes, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, channels, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * channels * 2, 4);  // bytes a second
  PutLe(out, channels * 2, 2);         // bytes a frame
  PutLe(out, 16, 2);                   // bits a sample
  PutTag(out, "data");
  PutLe(out, dataBytes, 4);
  for (std::size_t i = 0; i < dataBytes / 2; ++i) {
    PutLe(out, static_cast<std::uint16_t>(sound.samples[i]), 2);
  }
  return out;
}

}  // namespace tarvex
