/*
 * Checks the decoding of PCM wave bytes into samples and the writing of a sound as a wave file.
 * Wave builds the input by hand, field by field, so both directions are judged against a layout
 * that does not come from the code under test. It can also state a false data size, to show how
 * the decoder copes with a damaged header.
 */
#include "sound/wave_decode.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/le_bytes.h"

namespace tarvex {
namespace {

// A PCM wave file of 16-bit samples, `claimed` the size its data chunk states.
std::vector<std::uint8_t> Wave(int channels, int rate, const std::vector<std::int16_t>& samples,
                               std::uint32_t claimed) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto block = static_cast<unsigned>(channels * 2);
  TLittleEndianWriter w;
  // The RIFF size leaves out its own 8 bytes, hence 36 + data for a 44-byte header. It stays true
  // even when `claimed` does not.
  w.Text("RIFF").U32(36 + dataBytes).Text("WAVEfmt ").U32(16);
  w.U16(1).U16(static_cast<unsigned>(channels)).U32(static_cast<std::uint32_t>(rate));
  // Two channels at 22050 Hz make blocks of 4 bytes and 88200 bytes per second.
  w.U32(static_cast<std::uint32_t>(rate) * block).U16(block).U16(16);
  w.Text("data").U32(claimed);
  for (std::int16_t sample : samples) w.U16(static_cast<std::uint16_t>(sample));
  return w.bytes;
}

TEST(WaveDecode, ReadsTheSamplesOfAPcmWave) {
  const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768, 7};
  // The file is a temporary that is gone after this line, so the decoded sound must not refer to
  // its bytes.
  const auto sound = DecodeWave(Wave(2, 22050, samples, 12));
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->channels, 2);
  EXPECT_EQ(sound->sampleRate, 22050);
  EXPECT_EQ(sound->samples, samples);
}

// The plain wave the Windows player is handed reads back as the sound it was made of.
TEST(WaveDecode, APcmWaveFileOfASoundReadsBackAsIt) {
  const TPcmSound sounds[] = {{1, 8000, {0, -1, 1, 32767, -32768}}, {2, 44100, {5, -5, 9, -9}}};
  for (const TPcmSound& sound : sounds) {
    const std::vector<std::uint8_t> file = PcmWaveFile(sound);
    EXPECT_EQ(file.size(), 44 + sound.samples.size() * 2);
    // Comparing with the hand-built file catches an error that PcmWaveFile and DecodeWave might
    // share.
    EXPECT_EQ(file, Wave(sound.channels, sound.sampleRate, sound.samples,
                         static_cast<std::uint32_t>(sound.samples.size() * 2)));
    const auto back = DecodeWave(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->channels, sound.channels);
    EXPECT_EQ(back->sampleRate, sound.sampleRate);
    EXPECT_EQ(back->samples, sound.samples);
  }
}

TEST(WaveDecode, ADataChunkClaimingMoreThanItHoldsGivesWhatIsThere) {
  const std::vector<std::int16_t> samples = {5, 6, 7, 8};
  // The chunk claims 2147483647 bytes and holds 8; the four samples must come back without a read
  // past the end.
  const auto sound = DecodeWave(Wave(1, 8000, samples, 0x7FFFFFFF));
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->samples, samples);
}

TEST(WaveDecode, BytesThatAreNotASoundGiveNothing) {
  EXPECT_FALSE(DecodeWave({}).has_value());
  // The markers are in their places, but the letters "not " land where the format chunk's size
  // belongs and make it over 500 million with six bytes left.
  const std::string text = "RIFF....WAVEfmt not really";
  EXPECT_FALSE(
      DecodeWave(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
          .has_value());
  // A correct header without a single sample counts as no sound.
  EXPECT_FALSE(DecodeWave(Wave(1, 8000, {}, 0)).has_value());
}

}  // namespace
}  // namespace tarvex
