/*
 * Checks that packs from AddZipEntry and from zip and 7z read back whole, and that damaged, cut or
 * oversized ones yield no data. Helpers build a pack in a temporary folder, then cut it or change
 * a byte at an offset found by parsing the zip records by hand, so the layout is judged apart from
 * the code under test. ExtractZipEntry is driven by the ReadCases table, whose rows pair a
 * function that makes the file with the expected result; ReadDirect wraps ExtractZipEntryDirect.
 * Both start with a filled buffer, so an empty one after a failure shows that it was cleared.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "pack_testbed.h"
#include "packs/info_text.h"
#include "packs/pack_zip_reader.h"
#include "packs/pack_zip_writer.h"
#include "packs/zip_direct_reader.h"
#include "support/stream_error.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

// Byte i is i / 7 cut to eight bits, so byte 1800 is 257 stored as 1. The noise replaces positions
// 10000 to 14999. The total of 30000 bytes matters to the oversized case, whose limit is 29999.
const std::vector<std::uint8_t> Payload = [] {
  // Compressible like game data, with a random stretch.
  std::vector<std::uint8_t> bytes(30000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 7);
  const auto noise = SampleBytes(5000, 7);
  std::copy(noise.begin(), noise.end(), bytes.begin() + 10000);
  return bytes;
}();

// create is true for a pack's first entry and false for those added to the existing file.
// std::nullopt as password leaves the entry unencrypted.
void Add(const std::string& zip, bool create, const std::string& name,
         const std::vector<std::uint8_t>& bytes, std::optional<std::string> password) {
  ASSERT_EQ(AddZipEntry(zip, create, name, bytes, password, nullptr), TZipAddResult::Added);
}

// What the pack builder writes: DATA encrypted, INFO.TXT and the empty third entry plain.
void WritePack(const std::string& zip, const std::vector<std::uint8_t>& payload,
               const std::string& password = TestPassword) {
  // DATA must come first: FirstDataAt reads the header at offset 0, and SecondEntryAt takes the
  // start of the next entry as the end of DATA.
  Add(zip, true, "DATA", payload, password);
  Add(zip, false, "INFO.TXT", BytesOf("\r\n Tarvanix Update Pack\r\n"), std::nullopt);
  Add(zip, false, "Tarvanix Data EX v0.97", {}, std::nullopt);
}

// A stored (method 0) entry, which our writer never makes but other tools do.
void WriteStored(const std::string& zip, const std::string& name,
                 const std::vector<std::uint8_t>& bytes, const char* password) {
  int error = 0;
  zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
  // bytes must stay alive and unchanged until then.
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  if (password) {
    zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                            password);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// The top byte is cast before its shift because a uint8_t is promoted to int, where 0x80 or more
// shifted by 24 would not fit. Bytes 50 4b 05 06 give 0x06054b50.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Searches backwards because the end record closes the file. It is 22 bytes long without an
// archive comment, so the first try matches such a pack, and the input must hold at least that
// many bytes.
std::size_t EndRecordAt(const std::vector<std::uint8_t>& zip) {
  for (std::size_t at = zip.size() - 22;; --at) {
    if (Le32(zip, at) == 0x06054b50) return at;
    // Testing for zero after the compare and before the decrement lets offset 0 be tried without
    // the unsigned counter wrapping.
    if (at == 0) throw std::runtime_error("no end record");
  }
}

// In flags, bit 0 marks encryption, bits 1 and 2 the deflate option and bit 3 a data descriptor
// after the data. localHeader is an offset from the start of the file.
struct TCentralEntry {
  std::string name;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t compressedSize;
  std::uint32_t localHeader;
};

// Takes the directory's offset and entry count from the end record, so it needs a whole file;
// callers that cut a pack must work out their offsets first.
std::vector<TCentralEntry> CentralDirectory(const std::vector<std::uint8_t>& zip) {
  const std::size_t end = EndRecordAt(zip);
  std::vector<TCentralEntry> entries;
  std::size_t at = Le32(zip, end + 16);
  for (int i = 0; i < Le16(zip, end + 10); ++i) {
    EXPECT_EQ(Le32(zip, at), 0x02014b50u);
    TCentralEntry entry;
    entry.flags = Le16(zip, at + 8);
    entry.method = Le16(zip, at + 10);
    entry.compressedSize = Le32(zip, at + 20);
    entry.localHeader = Le32(zip, at + 42);
    const std::uint16_t nameLength = Le16(zip, at + 28);
    entry.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                      zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
    entries.push_back(entry);
    // A record is 46 fixed bytes followed by name, extra field and comment, so one for DATA with
    // neither of the last two takes 50.
    at += 46 + nameLength + Le16(zip, at + 30) + Le16(zip, at + 32);
  }
  return entries;
}

// Where the first entry's data begins.
std::size_t FirstDataAt(const std::vector<std::uint8_t>& zip) {
  // The local header is 30 bytes plus name and extra field, 34 for DATA without an extra field. In
  // an encrypted entry the 12-byte encryption header starts here, ahead of the content.
  return 30 + Le16(zip, 26) + Le16(zip, 28);
}

TEST(ZipWriter, ThreeAdditionsMakeOnePackInOrder) {
  TTempDir dir;
  const std::string zip = dir.file("P.QVK");
  WritePack(zip, Payload);
  const auto bytes = ReadFileBytes(zip);
  const auto entries = CentralDirectory(bytes);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "DATA");
  EXPECT_EQ(entries[1].name, "INFO.TXT");
  EXPECT_EQ(entries[2].name, "Tarvanix Data EX v0.97");
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.method, 8) << entry.name;
    // INFO.TXT must not carry the encryption bit, or it could not be read without the password.
    EXPECT_EQ(entry.flags & 1, entry.name == "DATA" ? 1 : 0) << entry.name;
    EXPECT_EQ(entry.flags & 6, 2) << entry.name;  // the maximum-compression option
  }
  EXPECT_EQ(Le16(bytes, EndRecordAt(bytes) + 20), 0);  // no archive comment
  EXPECT_EQ(dir.file("P.QVK"), zip);
  // A single file in the folder means that no temporary file stays beside the pack.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ZipWriter, ReportsEveryPercentUpTo100) {
  TTempDir dir;
  std::vector<int> reports;
  // The returned value tells AddZipEntry whether to cancel, so false lets the writing go on.
  auto record = [&](int percent) {
    reports.push_back(percent);
    return false;
  };
  const auto big = SampleBytes(200000, 3);
  ASSERT_EQ(AddZipEntry(dir.file("P.QVK"), true, "DATA", big, TestPassword, record),
            TZipAddResult::Added);
  ASSERT_GT(reports.size(), 10u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), 100);
  reports.clear();
  ASSERT_EQ(AddZipEntry(dir.file("P.QVK"), false, "EMPTY", {}, std::nullopt, record),
            TZipAddResult::Added);
  EXPECT_EQ(reports, std::vector<int>{100});
}

// Cancelling a new archive must leave the folder empty, and cancelling an addition must leave the
// old file byte for byte the same. The callback asks to stop from 50 percent on, in the middle of
// the work.
TEST(ZipWriter, CancelFromTheReportKeepsTheArchiveAsItWas) {
  TTempDir dir;
  const std::string zip = dir.file("P.QVK");
  auto cancelHalfway = [](int percent) { return percent >= 50; };
  const auto big = SampleBytes(200000, 4);
  EXPECT_EQ(AddZipEntry(zip, true, "DATA", big, TestPassword, cancelHalfway),
            TZipAddResult::Cancelled);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

  Add(zip, true, "DATA", Payload, TestPassword);
  const auto before = ReadFileBytes(zip);
  EXPECT_EQ(AddZipEntry(zip, false, "INFO.TXT", big, std::nullopt, cancelHalfway),
            TZipAddResult::Cancelled);
  EXPECT_EQ(ReadFileBytes(zip), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The first call asks to create a pack where one already exists, the second names a missing
// folder. Both must throw instead of returning a result.
TEST(ZipWriter, FailuresThrowWithThePath) {
  TTempDir dir;
  const std::string zip = dir.file("P.QVK");
  Add(zip, true, "DATA", Payload, TestPassword);
  EXPECT_THROW(AddZipEntry(zip, true, "DATA", Payload, TestPassword, nullptr), StreamError);
  EXPECT_THROW(
      AddZipEntry(dir.file("no/such/folder.QVK"), true, "DATA", Payload, std::nullopt, nullptr),
      StreamError);
}

// One row of ReadCases. make runs inside the test, not when the table is set up, and maxBytes
// needs naming only in rows about size.
struct TReadCase {
  const char* what;
  std::function<void(const std::string& zip)> make;
  TZipReadResult expected;
  std::uint64_t maxBytes = MaxPackPayloadBytes;
};

// Failure output and test lists name the case instead of dumping its bytes.
void PrintTo(const TReadCase& c, std::ostream* os) {
  // Indexed by the enum's value, so the order of the strings has to follow TZipReadResult.
  const char* const results[] = {"Extracted", "NotReadable", "NoEntry", "Unreadable", "TooLarge"};
  *os << '"' << c.what << "\" expecting " << results[static_cast<int>(c.expected)] << " within "
      << c.maxBytes << " bytes";
}

void Truncate(const std::string& zip, std::size_t keep) {
  auto bytes = ReadFileBytes(zip);
  bytes.resize(keep);
  WriteFileBytes(zip, bytes);
}

void FlipByte(const std::string& zip, std::size_t at) {
  auto bytes = ReadFileBytes(zip);
  bytes[at] ^= 0x01;
  WriteFileBytes(zip, bytes);
}

std::size_t CentralDirectoryAt(const std::string& zip) {
  const auto bytes = ReadFileBytes(zip);
  return Le32(bytes, EndRecordAt(bytes) + 16);
}

// Where the entry after the first begins: the end of the first one's data descriptor.
std::size_t SecondEntryAt(const std::string& zip) {
  return CentralDirectory(ReadFileBytes(zip)).at(1).localHeader;
}

// Our pack cut `back` bytes before the end of DATA, as if its writing had stopped there.
void WritePackCutAtData(const std::string& zip, std::size_t back) {
  WritePack(zip, Payload);
  // The cuts rely on a 16-byte descriptor: signature, CRC, compressed size and full size, four
  // bytes each. With back at 1 its last byte is missing, at 8 both sizes, at 16 all of it.
  ASSERT_EQ(CentralDirectory(ReadFileBytes(zip)).at(0).flags & 8, 8) << "no data descriptor";
  Truncate(zip, SecondEntryAt(zip) - back);
}

// NoEntry means a zip without an entry of exactly this name, case and folder included; Unreadable
// means DATA is there but fails its password, length or CRC check. A pack that lost only what
// follows DATA still gives Extracted, because the local header and the descriptor are enough to
// check it.
const TReadCase ReadCases[] = {
    {"right password", [](const std::string& z) { WritePack(z, Payload); },
     TZipReadResult::Extracted},
    {"wrong password", [](const std::string& z) { WritePack(z, Payload, "AnotherPassword"); },
     TZipReadResult::Unreadable},
    {"DATA without password",
     [](const std::string& z) { Add(z, true, "DATA", Payload, std::nullopt); },
     TZipReadResult::Extracted},
    {"no DATA", [](const std::string& z) { Add(z, true, "INFO.TXT", Payload, std::nullopt); },
     TZipReadResult::NoEntry},
    {"x/DATA", [](const std::string& z) { Add(z, true, "x/DATA", Payload, TestPassword); },
     TZipReadResult::NoEntry},
    {"data", [](const std::string& z) { Add(z, true, "data", Payload, TestPassword); },
     TZipReadResult::NoEntry},
    {"not a zip", [](const std::string& z) { WriteFileBytes(z, SampleBytes(5000, 9)); },
     TZipReadResult::NotReadable},
    {"empty file", [](const std::string& z) { WriteFileBytes(z, {}); },
     TZipReadResult::NotReadable},
    {"central directory cut off",
     [](const std::string& z) {
       // The cut leaves all three entries whole but no directory, so DATA has to be found through
       // its local header.
       WritePack(z, Payload);
       Truncate(z, CentralDirectoryAt(z));
     },
     TZipReadResult::Extracted},
    {"end record cut off",
     [](const std::string& z) {
       WritePack(z, Payload);
       // The last 10 of the end record's 22 bytes hold the directory's size and offset and the
       // comment length, so the directory is still there but nothing points to it.
       Truncate(z, ReadFileBytes(z).size() - 10);
     },
     TZipReadResult::Extracted},
    {"cut inside DATA",
     [](const std::string& z) {
       WritePack(z, Payload);
       Truncate(z, FirstDataAt(ReadFileBytes(z)) + 500);
     },
     TZipReadResult::Unreadable},
    {"cut right after DATA's data descriptor",
     [](const std::string& z) { WritePackCutAtData(z, 0); }, TZipReadResult::Extracted},
    {"cut inside DATA's data descriptor, 1 byte short",
     [](const std::string& z) { WritePackCutAtData(z, 1); }, TZipReadResult::Unreadable},
    {"cut inside DATA's data descriptor, sizes gone",
     [](const std::string& z) { WritePackCutAtData(z, 8); }, TZipReadResult::Unreadable},
    {"cut before DATA's data descriptor", [](const std::string& z) { WritePackCutAtData(z, 16); },
     TZipReadResult::Unreadable},
    {"cut after DATA's data descriptor, CRC broken",
     [](const std::string& z) {
       WritePackCutAtData(z, 0);
       // The descriptor is now the last 16 bytes of the file, so 12 from the end is the first byte
       // of the CRC, just after the signature.
       FlipByte(z, ReadFileBytes(z).size() - 12);
     },
     TZipReadResult::Unreadable},
    {"CRC broken (stored, encrypted)",
     [](const std::string& z) {
       WriteStored(z, "DATA", Payload, TestPassword);
       // Skips the 12-byte encryption header to hit byte 20000 of the content. A stored entry has
       // no deflate stream to break, so the CRC has to show the change.
       FlipByte(z, FirstDataAt(ReadFileBytes(z)) + 12 + 20000);
     },
     TZipReadResult::Unreadable},
    {"CRC broken (stored)",
     [](const std::string& z) {
       WriteStored(z, "DATA", Payload, nullptr);
       FlipByte(z, FirstDataAt(ReadFileBytes(z)) + 100);
     },
     TZipReadResult::Unreadable},
    {"stored DATA", [](const std::string& z) { WriteStored(z, "DATA", Payload, TestPassword); },
     TZipReadResult::Extracted},
    {"oversized DATA", [](const std::string& z) { WritePack(z, Payload); },
     TZipReadResult::TooLarge, 29999},
    {"oversized DATA, central directory cut off",
     [](const std::string& z) {
       // DATA expands to 30000 bytes, above the limit of 20000, and the limit must hold although
       // no directory states the size.
       WritePack(z, Payload);
       Truncate(z, CentralDirectoryAt(z));
     },
     TZipReadResult::TooLarge, 20000},
};

// The quick reader takes the packs that builders write and nothing it cannot check.
std::optional<TByteBuffer> ReadDirect(const std::string& zip, const std::string& password) {
  const platform::TFile file = platform::OpenFile(platform::Utf8Path(zip), platform::ReadOnly);
  if (!file.IsOpen()) return std::nullopt;
  TByteBuffer out{1, 2, 3};
  TZipBufferSink sink(out);
  std::vector<int> reports;
  const bool read = ExtractZipEntryDirect(
      file, std::filesystem::file_size(zip), "DATA", password, sink,
      [&](int percent) { reports.push_back(percent); }, MaxPackPayloadBytes);
  if (!read) {
    EXPECT_TRUE(out.empty());
    return std::nullopt;
  }
  EXPECT_FALSE(reports.empty());
  if (!reports.empty()) {
    EXPECT_EQ(reports.back(), 100);
  }
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  return out;
}

TEST(ZipDirectReader, ReadsOurPackAndRefusesWhatItCannotCheck) {
  TTempDir dir;
  const std::string zip = dir.file("P.QVK");
  WritePack(zip, Payload);
  EXPECT_EQ(ReadDirect(zip, TestPassword), Payload);
  EXPECT_EQ(ReadDirect(zip, "AnotherPassword"), std::nullopt);
  EXPECT_EQ(ReadDirect(zip, ""), std::nullopt);
  // One byte of the encrypted stream changed: inflate or the CRC catches it.
  auto bytes = ReadFileBytes(zip);
  bytes[200] ^= 0x20;
  WriteFileBytes(zip, bytes);
  EXPECT_EQ(ReadDirect(zip, TestPassword), std::nullopt);
}

TEST(ZipDirectReader, ReadsADataOfManyChunksAndCatchesADamagedLastOne) {
  // Bytes that do not compress, so that the stream is read and decrypted in several pieces.
  std::vector<std::uint8_t> large(std::size_t{3} << 20);
  std::uint32_t seed = 12345;
  for (auto& byte : large) {
    // The uint32_t state wraps on overflow, which the generator relies on. The top eight bits are
    // used because the low bits of such a generator repeat after a short cycle.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  TTempDir dir;
  const std::string zip = dir.file("L.QVK");
  WritePack(zip, large);
  EXPECT_EQ(ReadDirect(zip, TestPassword), large);
  auto bytes = ReadFileBytes(zip);
  // The second entry follows DATA's 16-byte descriptor, so 100 back is 84 bytes before the end of
  // the stream. Everything before it decodes well, yet ReadDirect still expects an empty buffer.
  const std::size_t inLastChunk = SecondEntryAt(zip) - 100;
  bytes[inLastChunk] ^= 0x01;
  WriteFileBytes(zip, bytes);
  EXPECT_EQ(ReadDirect(zip, TestPassword), std::nullopt);
}

TEST(ZipDirectReader, ReadsInfoZipAndSevenZipPacks) {
  if (!HaveTool("zip") || !HaveTool("7z")) GTEST_SKIP() << "zip or 7z is not installed";
  TTempDir dir;
  // Both tools name the entry after the file, so it has to be called DATA on disk.
  WriteFileBytes(dir.file("DATA"), Payload);
  const std::string in = "cd '" + dir.path() + "' && ";
  ASSERT_EQ(RunShell(in + "zip -q -e -P " + TestPassword + " -9 I.QVK DATA >/dev/null"), 0);
  ASSERT_EQ(RunShell(in + "7z a -tzip -mem=ZipCrypto -p" + TestPassword + " S.QVK DATA >/dev/null"),
            0);
  EXPECT_EQ(ReadDirect(dir.file("I.QVK"), TestPassword), Payload);
  EXPECT_EQ(ReadDirect(dir.file("S.QVK"), TestPassword), Payload);
}

class ZipReader : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ZipReader, ExtractsOnlyACompleteCheckedData) {
  const TReadCase& c = GetParam();
  TTempDir dir;
  const std::string zip = dir.file("P.QVK");
  c.make(zip);
  TByteBuffer out{1, 2, 3};
  std::vector<int> reports;
  const TZipReadResult result = ExtractZipEntry(
      zip, "DATA", TestPassword, out, [&](int percent) { reports.push_back(percent); }, c.maxBytes);
  EXPECT_EQ(result, c.expected) << c.what;
  if (c.expected == TZipReadResult::Extracted) {
    EXPECT_EQ(out, Payload) << c.what;
    ASSERT_FALSE(reports.empty()) << c.what;
    EXPECT_EQ(reports.back(), 100) << c.what;
  } else {
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

// GoogleTest describes each row through PrintTo, which it finds because that function shares a
// namespace with TReadCase.
INSTANTIATE_TEST_SUITE_P(Table, ZipReader, ::testing::ValuesIn(ReadCases), TNameByWhat());

TEST(ZipReader, AFolderOrFifoIsNotAPackAndAMissingFileIsAnError) {
  TTempDir dir;
  TByteBuffer out;
  try {
    ExtractZipEntry(dir.file("GONE.QVK"), "DATA", TestPassword, out, nullptr);
    FAIL() << "no error";
  } catch (const StreamError& error) {
    EXPECT_EQ(error.what(),
              "Cannot open file " + dir.file("GONE.QVK") + ": no such file or directory");
  }
  EXPECT_EQ(ExtractZipEntry(dir.path(), "DATA", TestPassword, out, nullptr),
            TZipReadResult::NotReadable);
  // Opening a FIFO for reading normally waits for a writer. None comes here, so a reader that
  // simply opened the path would hang the test.
  ASSERT_EQ(RunShell("mkfifo " + dir.file("FIFO.QVK")), 0);
  EXPECT_EQ(ExtractZipEntry(dir.file("FIFO.QVK"), "DATA", TestPassword, out, nullptr),
            TZipReadResult::NotReadable);
}

// Our packs read with the standard tools, and theirs with our reader.
class ZipInterop : public ::testing::Test {
 protected:
  void RequireTool(const std::string& tool) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // Runs `command` in the test's folder, quietly unless it redirects its own output.
  std::string In(const std::string& command) const {
    // Looks for the bare character, so a > inside a quoted argument would count as a redirection
    // too.
    const bool redirects = command.find('>') != std::string::npos;
    // The braces apply the redirections to the whole command, pipes included. With /dev/null as
    // standard input, a tool that asks there gets end of file instead of waiting.
    return "cd '" + dir.path() + "' && { " + command + "; }" + (redirects ? "" : " >/dev/null") +
           " 2>/dev/null </dev/null";
  }
  void ExpectOurReaderExtracts(const std::string& zip) {
    TByteBuffer out;
    EXPECT_EQ(ExtractZipEntry(zip, "DATA", TestPassword, out, nullptr), TZipReadResult::Extracted)
        << zip;
    EXPECT_EQ(out, Payload) << zip;
  }
  // Must be declared before pack, since members are initialised in this order and pack's path
  // comes from dir.
  TTempDir dir;
  const std::string pack = dir.file("P.QVK");
  const std::string pw = TestPassword;
};

TEST_F(ZipInterop, UnzipTestsOurPackAndReadsInfoWithoutPassword) {
  RequireTool("unzip");
  WritePack(pack, Payload);
  EXPECT_EQ(RunShell(In("unzip -P " + pw + " -t P.QVK")), 0);
  EXPECT_NE(RunShell(In("unzip -P WrongOne -t P.QVK")), 0);
  EXPECT_EQ(RunShell(In("unzip -p P.QVK INFO.TXT > INFO.OUT")), 0);
  EXPECT_EQ(ReadFileBytes(dir.file("INFO.OUT")), BytesOf("\r\n Tarvanix Update Pack\r\n"));
  EXPECT_EQ(RunShell(In("unzip -P " + pw + " -p P.QVK DATA > DATA.OUT")), 0);
  EXPECT_EQ(ReadFileBytes(dir.file("DATA.OUT")), Payload);
}

TEST_F(ZipInterop, SevenZipTestsOurPack) {
  RequireTool("7z");
  WritePack(pack, Payload);
  EXPECT_EQ(RunShell(In("7z t -p" + pw + " P.QVK")), 0);
}

TEST_F(ZipInterop, PythonZipfileReadsOurPack) {
  RequireTool("python3");
  WritePack(pack, Payload);
  WriteFileBytes(dir.file("DATA.EXPECTED"), Payload);
  // INFO.TXT is read before setpassword, so it has to open without one. testzip returns None when
  // no entry fails its CRC check.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile('P.QVK')\n"
      "assert [i.filename for i in z.infolist()] == ['DATA', 'INFO.TXT', 'Tarvanix Data EX "
      "v0.97']\n"
      "assert z.read('INFO.TXT') == b'\\r\\n Tarvanix Update Pack\\r\\n'\n"
      "z.setpassword(sys.argv[1].encode())\n"
      "assert z.testzip() is None\n"
      "assert z.read('DATA') == open('DATA.EXPECTED', 'rb').read()\n";
  WriteFileBytes(dir.file("check.py"), BytesOf(script));
  EXPECT_EQ(RunShell(In("python3 check.py " + pw)), 0);
}

TEST_F(ZipInterop, OurReaderReadsInfoZipPacks) {
  RequireTool("zip");
  WriteFileBytes(dir.file("DATA"), Payload);
  ASSERT_EQ(RunShell(In("zip -e -P " + pw + " -9 P.QVK DATA")), 0);
  ExpectOurReaderExtracts(pack);
  // Written as a stream: sizes only in the data descriptors.
  ASSERT_EQ(RunShell(In("cat DATA | zip -e -P " + pw + " -9 - - > S.QVK")), 0);
  // An entry zipped from standard input is named -, so zipnote renames it: the line "@ -" selects
  // it and "@=DATA" gives the new name.
  ASSERT_EQ(RunShell(In("printf '@ -\\n@=DATA\\n' | zipnote -w S.QVK")), 0);
  ExpectOurReaderExtracts(dir.file("S.QVK"));
}

TEST_F(ZipInterop, InfoZipPackCutRightAfterDataAppliesAndOneByteLessDoesNot) {
  RequireTool("zip");
  WriteFileBytes(dir.file("DATA"), Payload);
  WriteFileBytes(dir.file("INFO.TXT"), BytesOf("\r\n Tarvanix Update Pack\r\n"));
  ASSERT_EQ(RunShell(In("zip -e -P " + pw + " -9 P.QVK DATA INFO.TXT")), 0);
  const auto whole = ReadFileBytes(pack);
  // 9 is bit 0 for encryption plus bit 3 for the descriptor, without which the cuts below would
  // land in the data itself.
  ASSERT_EQ(CentralDirectory(whole).at(0).flags & 9, 9) << "DATA not encrypted with a descriptor";
  // Taken before the cut, which removes the directory that this offset comes from.
  const std::size_t dataEnd = SecondEntryAt(pack);
  Truncate(pack, dataEnd);
  ExpectOurReaderExtracts(pack);
  Truncate(pack, dataEnd - 1);
  TByteBuffer out;
  EXPECT_EQ(ExtractZipEntry(pack, "DATA", TestPassword, out, nullptr), TZipReadResult::Unreadable);
  EXPECT_TRUE(out.empty());
}

TEST_F(ZipInterop, OurReaderReadsSevenZipPacks) {
  RequireTool("7z");
  WriteFileBytes(dir.file("DATA"), Payload);
  ASSERT_EQ(RunShell(In("7z a -tzip -mem=ZipCrypto -p" + pw + " P.QVK DATA")), 0);
  ExpectOurReaderExtracts(pack);
}

}  // namespace
}  // namespace tarvex
