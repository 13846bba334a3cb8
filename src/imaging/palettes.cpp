/*
 * Builds three 256-entry palettes at compile time and hands out references to them. The 256-colour
 * table starts as the 16-colour one, gains a grey ramp at 16-31 and nine colour rings of 24 steps
 * at 32-247, and then has three entries replaced. The tables are constants with static storage, so
 * the references stay valid for the whole run.
 */
#include "imaging/palettes.h"

namespace tarvex {

namespace {

// Takes 0xRRGGBB; each cast keeps the low 8 bits of its shift, so 0xAA5500 gives red 0xAA, green
// 0x55, blue 0.
constexpr TRgb Rgb(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

constexpr std::uint32_t Ega16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr std::uint8_t Greys[16] = {0x00, 0x14, 0x20, 0x2C, 0x38, 0x45, 0x51, 0x61,
                                    0x71, 0x82, 0x92, 0xA2, 0xB6, 0xCB, 0xE3, 0xFF};

// The middle levels climb from low to high; a low nearer to high makes a paler ring.
struct TRing {
  std::uint8_t high, low, middle1, middle2, middle3;
};

constexpr TRing Rings[9] = {
    {0xFF, 0x00, 0x41, 0x7D, 0xBE}, {0xFF, 0x7D, 0x9E, 0xBE, 0xDF}, {0xFF, 0xB6, 0xC7, 0xDB, 0xEB},
    {0x71, 0x00, 0x1C, 0x38, 0x55}, {0x71, 0x38, 0x45, 0x55, 0x61}, {0x71, 0x51, 0x59, 0x61, 0x69},
    {0x41, 0x00, 0x10, 0x20, 0x30}, {0x41, 0x20, 0x28, 0x30, 0x38}, {0x41, 0x2C, 0x30, 0x34, 0x3C}};

// A ring walks the edges of the colour cube's face between blue, magenta, red, yellow, green and
// cyan: each letter picks one of the ring's levels for red, green and blue.
constexpr const char* RingSteps[24] = {"LLH", "1LH", "2LH", "3LH", "HLH", "HL3", "HL2", "HL1",
                                       "HLL", "H1L", "H2L", "H3L", "HHL", "3HL", "2HL", "1HL",
                                       "LHL", "LH1", "LH2", "LH3", "LHH", "L3H", "L2H", "L1H"};

// '3' is served by the default branch, as any unknown letter would be, so RingSteps may hold H, L,
// 1, 2 and 3 alone.
constexpr std::uint8_t RingLevel(const TRing& ring, char which) {
  switch (which) {
    case 'H':
      return ring.high;
    case 'L':
      return ring.low;
    case '1':
      return ring.middle1;
    case '2':
      return ring.middle2;
    default:
      return ring.middle3;
  }
}

constexpr TPalette BuildMono() {
  TPalette table{};
  table[1] = Rgb(0xFFFFFF);
  return table;
}

constexpr TPalette BuildEga16() {
  TPalette table{};
  for (int i = 0; i < 16; ++i) table[i] = Rgb(Ega16[i]);
  return table;
}

constexpr TPalette BuildDefault256() {
  TPalette table = BuildEga16();
  for (int i = 0; i < 16; ++i) table[16 + i] = {Greys[i], Greys[i], Greys[i]};
  // Replaces the grey 0xE3E3E3 that the loop above has just stored, so it must come after it.
  table[30] = Rgb(0xE3B3B3);
  for (int n = 0; n < 9; ++n) {
    for (int step = 0; step < 24; ++step) {
      const char* levels = RingSteps[step];
      // Ring 0 starts at 32 and ring 8 ends at 32 + 24 * 8 + 23 = 247.
      table[32 + 24 * n + step] = {RingLevel(Rings[n], levels[0]), RingLevel(Rings[n], levels[1]),
                                   RingLevel(Rings[n], levels[2])};
    }
  }
  // Both entries belong to ring 2 and differ from it in one channel: 85 is step 5, "HL3", which
  // gave 0xFFB6EB, and 96 is step 16, "LHL", which gave 0xB6FFB6.
  table[85] = Rgb(0xDFB6EB);
  table[96] = Rgb(0xB6DFB6);
  return table;  // 248-255 stay black
}

constexpr TPalette Mono = BuildMono();
constexpr TPalette Ega = BuildEga16();
constexpr TPalette Default256 = BuildDefault256();

}  // namespace

const TPalette& MonoPalette() {
  return Mono;
}
const TPalette& Ega16Palette() {
  return Ega;
}
const TPalette& Default256Palette() {
  return Default256;
}

}  // namespace tarvex
