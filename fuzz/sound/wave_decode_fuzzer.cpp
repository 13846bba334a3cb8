/*
 * Feeds raw input to the wave decoder and traps unless a decoded sound divides evenly among its
 * channels.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/wave_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sound = tarvex::DecodeWave(std::span<const std::uint8_t>(data, size));
  if (sound && sound->samples.size() % static_cast<std::size_t>(sound->channels) != 0) {
    __builtin_trap();
  }
  return 0;
}
