// DATA deflated in blocks on several cores: one stream that every reader inflates, the same
// bytes however many threads made it, in the headers the zip writer gives a deflated entry.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <iostream>

#include "archive/entry_data.h"
#include "pack_testbed.h"
#include "packs/block_deflate.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_data_entry.h"
#include "packs/pack_file.h"
#include "packs/pack_zip_reader.h"
#include "packs/pack_zip_writer.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

constexpr std::size_t SmallBlock = 4096;

struct TBlockCase {
  const char* what;
  std::size_t size;
};

// Compressible like game data, with random stretches that deflate cannot shrink.
std::vector<std::uint8_t> PayloadOf(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  const auto noise = SampleBytes(size, 11);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = (i / 3000) % 3 == 0 ? noise[i] : static_cast<std::uint8_t>(i / 5 % 61);
  }
  return bytes;
}

std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& input, unsigned threads,
                                   TDeflated& facts) {
  std::vector<std::uint8_t> out;
  facts = DeflateInBlocks(
      {nullptr, input, input.size()},
      [&](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
      },
      nullptr, threads, SmallBlock);
  return out;
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_EQ(zs.avail_in, 0u) << "bytes after the final block";
  out.resize(zs.total_out);
  return out;
}

class BlockDeflate : public ::testing::TestWithParam<TBlockCase> {};

TEST_P(BlockDeflate, IsOneStreamWhateverTheThreads) {
  const auto input = PayloadOf(GetParam().size);
  TDeflated one;
  const auto alone = Deflated(input, 1, one);
  TDeflated four;
  const auto together = Deflated(input, 4, four);
  EXPECT_EQ(alone, together);
  EXPECT_EQ(four.crc, crc32(0, input.data(), static_cast<uInt>(input.size())));
  EXPECT_EQ(four.deflatedBytes, together.size());
  EXPECT_EQ(Inflated(together, input.size()), input);
}

// A pack whose DATA was deflated in blocks, read by our reader and by every tool there is.
TEST_P(BlockDeflate, PackIsReadByEveryReader) {
  const auto payload = PayloadOf(GetParam().size);
  TTempDir dir;
  const std::string pack = dir.file("P.QVK");
  {
    TPackFile file(pack);
    ASSERT_EQ(AddDeflatedZipEntry(file, pack, "DATA", {nullptr, payload, payload.size()},
                                  std::string(TestPassword), nullptr, 3, SmallBlock),
              TZipAddResult::Added);
    ASSERT_EQ(AddZipEntry(file, pack, "INFO.TXT", BytesOf("\r\n"), std::nullopt, nullptr),
              TZipAddResult::Added);
    file.Place();
  }
  TByteBuffer out;
  EXPECT_EQ(ExtractZipEntry(pack, "DATA", TestPassword, out, nullptr), TZipReadResult::Extracted);
  EXPECT_EQ(out, payload);
  WriteFileBytes(dir.file("EXPECTED"), payload);
  const std::string in = "cd '" + dir.path() + "' && ";
  const std::string pw = TestPassword;
  struct TReader {
    const char* tool;
    std::string command;
  };
  const std::vector<TReader> readers = {
      {"unzip", "unzip -qq -P " + pw + " -p P.QVK DATA > OUT.unzip && cmp -s OUT.unzip EXPECTED"},
      {"7z", "7z x -so -p" + pw + " P.QVK DATA 2>/dev/null > OUT.7z && cmp -s OUT.7z EXPECTED"},
      {"python3",
       "python3 -c \"import zipfile,sys; z=zipfile.ZipFile('P.QVK'); "
       "sys.exit(z.read('DATA', pwd=b'" +
           pw + "') != open('EXPECTED','rb').read())\""}};
  for (const TReader& reader : readers) {
    if (!HaveTool(reader.tool)) {
      std::cout << "[ SKIPPED  ] " << reader.tool << " is not installed\n";
      continue;
    }
    EXPECT_EQ(RunShell(in + reader.command + " 2>/dev/null"), 0) << reader.tool;
  }
  // A wrong password is refused by its check byte.
  if (HaveTool("unzip")) {
    EXPECT_NE(RunShell(in + "unzip -qq -P Wrong -t P.QVK >/dev/null 2>&1"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockDeflate,
                         ::testing::Values(TBlockCase{"empty", 0}, TBlockCase{"one byte", 1},
                                           TBlockCase{"exactly one block", SmallBlock},
                                           TBlockCase{"one block and a byte", SmallBlock + 1},
                                           TBlockCase{"many blocks", SmallBlock * 77 + 123}),
                         TNameByWhat());

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The bytes of a header with its time, CRC and sizes blanked: what two packs of the same
// payload share whoever deflated them.
std::vector<std::uint8_t> Blanked(std::vector<std::uint8_t> header, std::size_t timeAt) {
  std::fill(header.begin() + static_cast<std::ptrdiff_t>(timeAt),
            header.begin() + static_cast<std::ptrdiff_t>(timeAt + 16), 0);
  return header;
}

// The whole pack as the command builds it: its headers, bar the deflated bytes, are those the
// zip writer gave DATA, and the project's own apply takes it back into an archive.
TEST(BlockPack, BuildKeepsTheLayoutAndApplyRoundTrips) {
  TPackTestbed bed;
  std::vector<TNewEntry> entries;
  for (int i = 0; i < 5; ++i) {
    entries.push_back({"E" + std::to_string(i) + ".DAT",
                       PayloadOf(static_cast<std::size_t>(100000 + 90000 * i))});
  }
  bed.OpenArchive(entries);
  const std::string pack = bed.dir.file("P.QVK");
  bed.BuildPack({0, 1, 2, 3, 4}, pack);
  const auto ours = ReadFileBytes(pack);

  // The same payload added by the zip writer alone.
  TByteBuffer payload;
  ASSERT_EQ(ExtractZipEntry(pack, "DATA", TestPassword, payload, nullptr),
            TZipReadResult::Extracted);
  const std::string theirsPath = bed.dir.file("LIBZIP.QVK");
  ASSERT_EQ(AddZipEntry(theirsPath, true, "DATA", payload, std::string(TestPassword), nullptr),
            TZipAddResult::Added);
  const auto theirs = ReadFileBytes(theirsPath);
  const std::vector<std::uint8_t> ourLocal(ours.begin(), ours.begin() + 34);
  const std::vector<std::uint8_t> theirLocal(theirs.begin(), theirs.begin() + 34);
  EXPECT_EQ(Blanked(ourLocal, 10), Blanked(theirLocal, 10));
  // The central directory's record of DATA.
  const std::size_t ourCentral = Le32(ours, ours.size() - 22 + 16);
  const std::size_t theirCentral = Le32(theirs, theirs.size() - 22 + 16);
  const std::vector<std::uint8_t> ourRecord(
      ours.begin() + static_cast<std::ptrdiff_t>(ourCentral),
      ours.begin() + static_cast<std::ptrdiff_t>(ourCentral + 50));
  const std::vector<std::uint8_t> theirRecord(
      theirs.begin() + static_cast<std::ptrdiff_t>(theirCentral),
      theirs.begin() + static_cast<std::ptrdiff_t>(theirCentral + 50));
  EXPECT_EQ(Blanked(ourRecord, 12), Blanked(theirRecord, 12));
  EXPECT_EQ(Le16(ours, 6), 0x0B) << "encrypted, maximum compression, data descriptor";

  // Applied to a copy whose entries hold other bytes, it gives back the original entries.
  for (auto& entry : entries) std::fill(entry.bytes.begin(), entry.bytes.end(), 0x5A);
  TPackTestbed target;
  target.OpenArchive(entries);
  target.frontEnd.openFiles.push_back(pack);
  ASSERT_EQ(LoadUpdatePack(target.state, target.frontEnd, target.progress, TestPassword),
            TPackCommandResult::Done);
  for (std::int32_t i = 0; i < 5; ++i) {
    ReadEntry(target.state, i);
    EXPECT_EQ(target.state.EntryBuffer, PayloadOf(static_cast<std::size_t>(100000 + 90000 * i)))
        << "entry " << i;
  }
}

}  // namespace
}  // namespace tarvex
