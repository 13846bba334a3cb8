#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvex {

// A decoded sound: interleaved signed 16-bit samples.
struct TPcmSound {
  int channels = 0;
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};

// The most samples a sound may decode to (about ten minutes of 48 kHz stereo); longer sounds are
// cut there rather than filling the memory on the word of a header.
inline constexpr std::size_t MaxPcmSamples = std::size_t{48000} * 2 * 600;

// Decodes sound bytes held in memory (a wave file, or any container libsndfile reads) without
// touching the file system. Nothing when the bytes are not a sound it can read.
std::optional<TPcmSound> DecodeWave(std::span<const std::uint8_t> bytes);

// A decoded sound as a plain RIFF wave file (16-bit PCM), for a player that takes only those.
std::vector<std::uint8_t> PcmWaveFile(const TPcmSound& sound);

}  // namespace tarvex
