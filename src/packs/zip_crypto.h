/*
 * Turns bytes into cipher text and back by XOR with a key stream drawn from three 32-bit keys. The
 * password runs through the same Update as the data, and each plain byte then changes the keys, so
 * a byte's key depends on everything before it. One object therefore takes one entry's bytes in
 * order and in one direction, starting with the encryption header.
 */
#pragma once

// The traditional PKWARE cipher of zip files ("ZipCrypto"), as the pack writer encrypts and the
// direct reader decrypts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex {

class TZipCrypto {
 public:
  explicit TZipCrypto(const std::string& password) {
    for (const char c : password) Update(static_cast<std::uint8_t>(c));
  }

  void Encrypt(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Kept because the plain byte, not the cipher byte, feeds the keys; Decrypt feeds the same
      // byte, which keeps both ends in step.
      const std::uint8_t plain = bytes[i];
      bytes[i] = static_cast<std::uint8_t>(plain ^ KeyByte(k2_));
      Update(plain);
    }
  }

  void Decrypt(std::uint8_t* bytes, std::size_t count) {
    // In locals: the bytes could alias the keys and would force them through memory.
    std::uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
    for (std::size_t i = 0; i < count; ++i) {
      const auto plain = static_cast<std::uint8_t>(bytes[i] ^ KeyByte(k2));
      bytes[i] = plain;
      Update(plain, k0, k1, k2);
    }
    k0_ = k0;
    k1_ = k1;
    k2_ = k2;
  }

 private:
  static constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();

  static std::uint8_t KeyByte(std::uint32_t k2) {
    // Both factors stay below 0x10000, so the product fits 32 bits. A k2 of 0x34567890 gives
    // 0x7892 * 0x7893 and the key byte 0xAB.
    const std::uint32_t t = (k2 | 2) & 0xFFFF;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
  }
  static void Update(std::uint8_t plain, std::uint32_t& k0, std::uint32_t& k1, std::uint32_t& k2) {
    k0 = CrcTable[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = CrcTable[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  }
  void Update(std::uint8_t plain) { Update(plain, k0_, k1_, k2_); }

  std::uint32_t k0_ = 0x12345678u;
  std::uint32_t k1_ = 0x23456789u;
  std::uint32_t k2_ = 0x34567890u;
};

}  // namespace tarvex
