/*
 * Builds a handful of small files in memory, each encoded straight into a byte vector: BMP and PCX
 * pictures, a WAV sound, texts and pseudo-random data. TerrainIndex and TerrainColour give the
 * indexed pictures their pixels and palette, so the two must agree on what each index range means.
 * The BMP makers encode their pixels first, because the header stores their size, while the PCX
 * makers append rows to a finished header. No state is kept between calls.
 */
#include "demo/demo_archive.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "support/le_bytes.h"

namespace tarvex {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
};

// A landscape-like picture: sky, hills and a sun, in colour numbers 0-255 of TerrainPalette.
std::uint8_t TerrainIndex(int x, int y, int width, int height) {
  const double fx = static_cast<double>(x) / width;
  const double fy = static_cast<double>(y) / height;  // 0 at the top
  // The horizon stays between 0.38 and 0.72 of the height, so neither hill nor 1 - hill is ever
  // zero as a divisor. The sun reaches down to about 0.31 and so lies wholly in the sky.
  const double hill = 0.55 + 0.12 * std::sin(fx * 9.0) + 0.05 * std::sin(fx * 23.0 + 1.0);
  const double sunDx = fx - 0.75, sunDy = fy - 0.22;
  if (sunDx * sunDx + sunDy * sunDy < 0.008) return 255;
  if (fy < hill) return static_cast<std::uint8_t>(fy / hill * 127.0);
  // The cap holds the ground to 128-254, since 255 is the sun's own index.
  return static_cast<std::uint8_t>(128 + std::min(126.0, (fy - hill) / (1.0 - hill) * 126.0));
}

Rgb TerrainColour(int index) {
  if (index == 255) return {255, 230, 80};
  if (index < 128) {  // sky: deep blue to pale
    return {static_cast<std::uint8_t>(40 + index), static_cast<std::uint8_t>(80 + index),
            static_cast<std::uint8_t>(160 + index * 95 / 127)};
  }
  const int g = index - 128;  // grass to earth
  return {static_cast<std::uint8_t>(30 + g), static_cast<std::uint8_t>(150 - g / 2),
          static_cast<std::uint8_t>(30 + g / 4)};
}

Bytes BmpHeaders(int width, int height, int bits, std::uint32_t compression,
                 std::uint32_t pixelBytes, int colours) {
  Bytes out;
  // The pixels follow the two headers and a table of four bytes a colour: offset 1078 for 256
  // colours, 54 for none.
  const std::uint32_t dataOffset = 14 + 40 + 4 * static_cast<std::uint32_t>(colours);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, dataOffset + pixelBytes);
  PutU32(out, 0);
  PutU32(out, dataOffset);
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  // A positive height means rows stored from the bottom up, which is why the callers count y down
  // from height - 1.
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, static_cast<unsigned>(bits));
  PutU32(out, compression);
  PutU32(out, pixelBytes);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, static_cast<std::uint32_t>(colours));
  PutU32(out, 0);
  for (int i = 0; i < colours; ++i) {
    const Rgb c = TerrainColour(i);
    out.insert(out.end(), {c.b, c.g, c.r, 0});
  }
  return out;
}

Bytes Bitmap8(int width, int height, bool rle) {
  Bytes pixels;
  const int stride = (width + 3) & ~3;
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    Bytes line;
    for (int x = 0; x < width; ++x) line.push_back(TerrainIndex(x, y, width, height));
    if (!rle) {
      line.resize(static_cast<std::size_t>(stride), 0);
      pixels.insert(pixels.end(), line.begin(), line.end());
      continue;
    }
    // Each run is a count and a value. The count must fit a byte, and a zero count starts an
    // escape, so 600 equal pixels become runs of 255, 255 and 90. These rows get no padding; the
    // escape 0, 0 ends them.
    for (std::size_t x = 0; x < line.size();) {
      std::size_t run = 1;
      while (x + run < line.size() && run < 255 && line[x + run] == line[x]) ++run;
      pixels.push_back(static_cast<std::uint8_t>(run));
      pixels.push_back(line[x]);
      x += run;
    }
    pixels.insert(pixels.end(), {0, 0});
  }
  if (rle) pixels.insert(pixels.end(), {0, 1});
  Bytes out =
      BmpHeaders(width, height, 8, rle ? 1 : 0, static_cast<std::uint32_t>(pixels.size()), 256);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

Bytes Bitmap24(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  Bytes pixels;
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    Bytes line;
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - width / 2.0, y - height / 2.0) / (width / 2.0);
      // A distance of 1 is half the width. The corners of a square picture lie near 1.41, where
      // the shade would be negative and its conversion to a byte undefined without the max.
      const auto shade = static_cast<std::uint8_t>(std::max(0.0, 255.0 * (1.0 - d)));
      line.insert(line.end(), {static_cast<std::uint8_t>(255 - shade), shade,
                               static_cast<std::uint8_t>(x * 255 / width)});
    }
    line.resize(static_cast<std::size_t>(stride), 0);
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  Bytes out = BmpHeaders(width, height, 24, 0, static_cast<std::uint32_t>(pixels.size()), 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Appends one line in PCX run coding. A byte with its top two bits set is a count of up to 63 for
// the byte after it, so a lone value of 0xC0 or more needs a count of 1 in front: 200 becomes
// 0xC1, 0xC8, while a lone 5 stays as it is.
void PcxRun(Bytes& out, const Bytes& line) {
  for (std::size_t x = 0; x < line.size();) {
    std::size_t run = 1;
    while (x + run < line.size() && run < 63 && line[x + run] == line[x]) ++run;
    if (run > 1 || line[x] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[x]);
    x += run;
  }
}

Bytes PcxHeader(int width, int height, int planes, int bytesPerLine) {
  Bytes out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header holds the last column and row, counted from 0, not the size: a width of 160 is
  // stored as 159.
  StoreU16(&out[8], static_cast<std::uint16_t>(width - 1));
  StoreU16(&out[10], static_cast<std::uint16_t>(height - 1));
  out[65] = static_cast<std::uint8_t>(planes);
  StoreU16(&out[66], static_cast<std::uint16_t>(bytesPerLine));
  out[68] = 1;
  return out;
}

Bytes Pcx8(int width, int height) {
  const int bytesPerLine = (width + 1) & ~1;
  Bytes out = PcxHeader(width, height, 1, bytesPerLine);
  for (int y = 0; y < height; ++y) {
    Bytes line;
    // Reading the columns backwards mirrors the terrain, so the sun stands on the left here.
    for (int x = 0; x < width; ++x) line.push_back(TerrainIndex(width - 1 - x, y, width, height));
    line.resize(static_cast<std::size_t>(bytesPerLine), 0);
    PcxRun(out, line);
  }
  // The byte 12 marks the 768 palette bytes that end the file.
  out.push_back(12);
  for (int i = 0; i < 256; ++i) {
    const Rgb c = TerrainColour(i);
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  return out;
}

Bytes Pcx24(int width, int height) {
  const int bytesPerLine = (width + 1) & ~1;
  Bytes out = PcxHeader(width, height, 3, bytesPerLine);
  for (int y = 0; y < height; ++y) {
    Bytes line;
    for (int plane = 0; plane < 3; ++plane) {
      Bytes part;
      for (int x = 0; x < width; ++x) {
        const int checker = ((x / 8) + (y / 8)) % 2;
        const int values[3] = {checker ? 220 : 40, x * 255 / width, y * 255 / height};
        part.push_back(static_cast<std::uint8_t>(values[plane]));
      }
      part.resize(static_cast<std::size_t>(bytesPerLine), 0);
      // Each plane is padded and coded on its own, so no run crosses from one plane into the next.
      PcxRun(line, part);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Wave(double seconds) {
  const std::uint32_t rate = 22050;
  const auto samples = static_cast<std::uint32_t>(seconds * rate);
  Bytes out = Text("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
  PutU32(out, 36 + samples * 2);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, 1);
  PutU32(out, rate);
  PutU32(out, rate * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double fade = 1.0 - static_cast<double>(i) / samples;
    // The pitch is the rate at which the phase grows, 440 + 440 t, so it climbs from 440 Hz to
    // about 704 Hz in 0.6 seconds.
    const double value = 0.4 * fade * std::sin(2.0 * std::numbers::pi * (440.0 + 220.0 * t) * t);
    // The step through int16 matters: converting a negative double straight to an unsigned type is
    // undefined.
    PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767.0)));
  }
  return out;
}

Bytes DataBlock(std::size_t size) {
  Bytes out(size);
  std::uint32_t seed = 0x2F6B1D3u;
  for (auto& byte : out) {
    // The fixed seed gives the same bytes at every call. The top byte is taken because the low
    // bits of such a generator repeat after short cycles.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

}  // namespace

// The texts name other entries (TITLE.BMP, CLICK.WAV, MAP01.DAT), so renaming one means changing
// the text too.
std::vector<TNewEntry> DemoEntries() {
  return {
      {"TITLE.BMP", Bitmap8(320, 200, false)},
      {"MAP_OVERVIEW.BMP", Bitmap8(640, 480, true)},
      {"GLOW.BMP", Bitmap24(96, 96)},
      {"PORTRAIT.PCX", Pcx8(160, 120)},
      {"BANNER.PCX", Pcx24(200, 64)},
      {"UNITS.STR", Text("[Units]\r\nPeasant=Gathers wood and gold\r\nKnight=Heavy cavalry\r\n"
                         "Archer=Ranged support\r\n")},
      {"LEVEL01.MIS",
       Text("; Mission one\r\nMAP MAP01.DAT\r\nGOAL DestroyAll\r\nGOLD 2000\r\nWOOD 1500\r\n")},
      {"INTRO.SCR", Text("FADEIN 30\r\nSHOW TITLE.BMP\r\nPLAY CLICK.WAV\r\nWAIT 120\r\n")},
      {"HINTS.TIP", Text("Build farms early.\r\nKeep archers behind your knights.\r\n")},
      {"CLICK.WAV", Wave(0.6)},
      {"MAP01.DAT", DataBlock(4096)},
      {"EMPTY.DAT", {}},
  };
}

}  // namespace tarvex
