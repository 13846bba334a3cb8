/*
 * Synthesises a repeatable mix of bitmap, picture, sound and text data as payload for the pack
 * benchmarks. GameLikeEntries cycles through the four generators until the requested size is
 * reached. They share one random engine, so an entry's bytes depend on the draws made before it:
 * adding, dropping or reordering a draw changes what follows.
 */
#include "game_payload.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "support/le_bytes.h"

namespace tarvex::bench {

namespace {

std::vector<std::uint8_t> Bitmap(std::mt19937& random, int width, int height) {
  std::vector<std::uint8_t> bytes(54 + 1024);
  bytes[0] = 'B';
  bytes[1] = 'M';
  for (int i = 0; i < 256; ++i) {
    bytes[54 + 4 * i] = static_cast<std::uint8_t>(i);
    bytes[55 + 4 * i] = static_cast<std::uint8_t>(255 - i);
    bytes[56 + 4 * i] = static_cast<std::uint8_t>(i * 7);
  }
  const int tile = 16 + static_cast<int>(random() % 32);
  const auto base = static_cast<std::uint8_t>(random());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool border = x % tile == 0 || y % tile == 0;
      // The shade steps by 4 along the tile diagonals and repeats after 8 tiles: with tile 16,
      // pixel (40, 20) lies in tile (2, 1) and gets base + 12. Sums past 255 wrap.
      std::uint8_t pixel = static_cast<std::uint8_t>(base + (x / tile + y / tile) % 8 * 4);
      if (border) pixel = 0;
      // Texture: a little noise on most pixels.
      if (random() % 4 == 0) pixel = static_cast<std::uint8_t>(pixel + random() % 6);
      bytes.push_back(pixel);
    }
  }
  return bytes;
}

std::vector<std::uint8_t> RunLengthPicture(std::mt19937& random, std::size_t size) {
  std::vector<std::uint8_t> bytes(128, 0x0A);
  while (bytes.size() < size) {
    if (random() % 3 == 0) {
      // The two top bits mark a run and the low six hold its length, 1 to 63: 0xC5 repeats the
      // next byte 5 times. Literals therefore stay below 0xC0.
      bytes.push_back(static_cast<std::uint8_t>(0xC0 | (1 + random() % 63)));
      bytes.push_back(static_cast<std::uint8_t>(random()));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(random() % 0xC0));
    }
  }
  // A run takes two bytes and can overshoot by one.
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> Sound(std::mt19937& random, std::size_t samples) {
  std::vector<std::uint8_t> bytes(44, 0);
  bytes[0] = 'R';
  bytes[1] = 'I';
  bytes[2] = 'F';
  bytes[3] = 'F';
  const double pitch = 200.0 + random() % 800;
  std::normal_distribution<double> noise(0.0, 300.0);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const double envelope = std::exp(-t * 3.0);
    // The tones peak below 11000 in sum, which leaves the noise (deviation 300) ample room within
    // 16 bits.
    const double value = envelope * (8000.0 * std::sin(2 * M_PI * pitch * t) +
                                     3000.0 * std::sin(2 * M_PI * pitch * 2.01 * t)) +
                         noise(random);
    const auto sample = static_cast<std::int16_t>(std::lround(value));
    PutU16(bytes, static_cast<std::uint16_t>(sample));
  }
  return bytes;
}

std::vector<std::uint8_t> UnitTable(std::mt19937& random, std::size_t size) {
  static const char* const words[] = {"Knight", "Archer", "Mage",  "Tower", "Gold",
                                      "Wood",   "Attack", "Armor", "Range", "Speed"};
  std::string text;
  while (text.size() < size) {
    text += words[random() % 10];
    text += ' ';
    text += std::to_string(random() % 200);
    text += random() % 5 == 0 ? "\r\n" : " ";
  }
  // The last word, number or line may be cut short.
  text.resize(size);
  return {text.begin(), text.end()};
}

}  // namespace

std::vector<TNewEntry> GameLikeEntries(std::size_t totalBytes) {
  std::mt19937 random(1997);
  std::vector<TNewEntry> entries;
  std::size_t total = 0;
  for (int i = 0; total < totalBytes; ++i) {
    TNewEntry entry;
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        entry = {"PIC" + std::to_string(i) + ".BMP", Bitmap(random, 640, 480)};
        break;
      case 4:
      case 5:
        entry = {"ART" + std::to_string(i) + ".PCX", RunLengthPicture(random, 200000)};
        break;
      case 6:
      case 7:
      case 8:
        entry = {"SND" + std::to_string(i) + ".WAV", Sound(random, 150000)};
        break;
      default:
        entry = {"UNITS" + std::to_string(i) + ".STR", UnitTable(random, 100000)};
        break;
    }
    // Trims the last entry so that the sum is exactly totalBytes: for 500000, a bitmap of 308278
    // bytes is followed by one cut to 191722. The loop condition keeps the difference above zero.
    if (total + entry.bytes.size() > totalBytes) entry.bytes.resize(totalBytes - total);
    total += entry.bytes.size();
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tarvex::bench
