// The verbs check, compact and export, list --json, and every verb on a directory longer than the
// table, on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tarvex_run.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::BytesOf;
using testing::RawRecord;
using testing::ReadFileBytes;
using testing::TTempDir;

using testing::TRun;

TRun Tarvex(const std::vector<std::string>& args) {
  return testing::RunTool(args);
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

class ArchiveVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Tarvex({"demo", demo}).status, 0);
    std::filesystem::create_directory(folder);
  }
  TTempDir dir;
  const std::string demo = dir.file("WARDEMO.DIR");
  const std::string folder = dir.file("out");
};

TEST_F(ArchiveVerbs, CheckFindsDamageOneLinePerProblem) {
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int status;
    std::string out;
  };
  auto archive = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  const std::int32_t past = 0x7FFFFFFF;
  const TCase cases[] = {
      {"clean", archive({RawRecord("A.DAT", 2, 96), RawRecord("", past, past), BytesOf("aa")}), 0,
       ""},
      {"picture that does not decode",
       archive({RawRecord("BAD.BMP", 5, 96), RawRecord("", past, past), BytesOf("nope!")}), 1,
       "entry 0 (BAD.BMP): the BMP reader answers 1 (the file is damaged)\n"},
      {"bytes past the end, with an odd name",
       archive({RawRecord("\x01.DAT", 10, 96), RawRecord("", past, past), BytesOf("aa")}), 1,
       "entry 0 (\\x01.DAT): bytes 96 to 105 (10) run past the end of the file (98 bytes)\n"},
      {"twins and left-over bytes",
       archive({RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 144), RawRecord("", past, past),
                BytesOf("aabb")}),
       1,
       "entry 0 (A.DAT) and entry 1 (B.DAT) are twins: the same bytes 144 to 145 (2)\n"
       "bytes 146 to 147 (2) are used by no entry\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("WARCHECK.DIR");
    testing::WriteFileBytes(path, c.bytes);
    const TRun run = Tarvex({"check", path});
    EXPECT_EQ(run.status, c.status);
    // The picture's result text is the reader's; only its number is fixed here.
    if (std::string(c.what).starts_with("picture")) {
      EXPECT_EQ(run.out.rfind("entry 0 (BAD.BMP): the BMP reader answers ", 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_NE(run.err.find(c.status == 0 ? "no problem" : "problem"), std::string::npos);
  }
}

TEST_F(ArchiveVerbs, JsonOfListAndCheck) {
  const std::string path = dir.file("WARJSON.DIR");
  const std::int32_t past = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes;
  for (const auto& part : {RawRecord("A\"\xE9.STR", 2, 144, 1), RawRecord("B.DAT", 2, 144),
                           RawRecord("", past, past), BytesOf("aa")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  testing::WriteFileBytes(path, bytes);
  const std::string twins =
      "entry 0 (A\\\"\xC3\xA9.STR) and entry 1 (B.DAT) are twins: the same bytes 144 to 145 (2)";
  TRun run = Tarvex({"list", "--json", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"index\":0,\"name\":\"A\\\"\\\\xE9.STR\",\"name_latin1\":\"A\\\"\xC3\xA9.STR\","
            "\"name_hex\":\"4122E92E535452\","
            "\"kind\":\"text\",\"size\":2,\"offset\":144,\"text_flag\":1,\"problems\":[\"" +
                twins +
                "\"]}\n"
                "{\"index\":1,\"name\":\"B.DAT\",\"name_latin1\":\"B.DAT\",\"name_hex\":"
                "\"422E444154\",\"kind\":\"other\","
                "\"size\":2,\"offset\":144,\"text_flag\":0,\"problems\":[\"" +
                twins + "\"]}\n");
  run = Tarvex({"check", path, "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "{\"entries\":[0,1],\"problem\":\"" + twins + "\"}\n");
  // The plain list stays as it was.
  EXPECT_EQ(Tarvex({"list", path}).out,
            "0\ttext\t2\t144\t1\tA\"\\xE9.STR\n1\tother\t2\t144\t0\tB.DAT\n");
}

TEST_F(ArchiveVerbs, CompactDropsLeftOverBytesAndKeepsEveryEntry) {
  const std::string grown = dir.file("WARGROWN.DIR");
  std::filesystem::copy_file(demo, grown);
  testing::WriteFileBytes(dir.file("long.str"), std::vector<std::uint8_t>(500, 'u'));
  ASSERT_EQ(Tarvex({"import", grown, "UNITS.STR", dir.file("long.str"), "--yes"}).status, 0);
  EXPECT_EQ(Tarvex({"check", grown}).status, 1);
  const auto before = ReadFileBytes(grown);

  const std::string copy = dir.file("WARSMALL.DIR");
  const TRun run = Tarvex({"compact", grown, "-o", copy});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto after = ReadFileBytes(copy);
  EXPECT_EQ(run.out, grown + ": " + std::to_string(before.size()) + " bytes\n" + copy + ": " +
                         std::to_string(after.size()) + " bytes, " +
                         std::to_string(before.size() - after.size()) + " fewer\n");
  EXPECT_EQ(before.size() - after.size(), 85u) << "the old UNITS.STR";
  EXPECT_EQ(ReadFileBytes(grown), before);
  EXPECT_EQ(Tarvex({"check", copy}).status, 0);
  const TRun listed = Tarvex({"list", grown});
  for (std::int32_t i = 0; i < 12; ++i) {
    const std::string index = std::to_string(i);
    EXPECT_EQ(Tarvex({"extract", copy, "-o", "-", index}).out,
              Tarvex({"extract", grown, "-o", "-", index}).out)
        << i;
  }
  // The same listing but for the offsets.
  auto withoutOffsets = [](const std::string& text) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t third = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
      const std::size_t fourth = line.find('\t', third + 1);
      kept += line.substr(0, third) + line.substr(fourth) + '\n';
    }
    return kept;
  };
  EXPECT_EQ(withoutOffsets(Tarvex({"list", copy}).out), withoutOffsets(listed.out));

  const TRun self = Tarvex({"compact", grown, "-o", dir.path() + "/./WARGROWN.DIR"});
  EXPECT_EQ(self.status, 1);
  EXPECT_NE(self.err.find("it is the archive itself"), std::string::npos) << self.err;
  EXPECT_EQ(ReadFileBytes(grown), before);
}

TEST_F(ArchiveVerbs, ExportWritesPicturesAsDecodeDoes) {
  TRun run = Tarvex({"export", demo, "-o", folder});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"BANNER.PCX.png", "GLOW.BMP.png", "MAP_OVERVIEW.BMP.png",
                                      "PORTRAIT.PCX.png", "TITLE.BMP.png"}));
  ASSERT_EQ(Tarvex({"extract", demo, "-o", dir.path(), "PORTRAIT.PCX"}).status, 0);
  const TRun decoded = Tarvex({"decode", dir.file("PORTRAIT.PCX"), "-o", "-"});
  ASSERT_EQ(decoded.status, 0);
  EXPECT_EQ(TextOf(ReadFileBytes(dir.file("out/PORTRAIT.PCX.png"))), decoded.out);

  struct TCase {
    std::vector<std::string> entries;
    int status;
    std::string errPart;
  };
  const TCase cases[] = {
      {{"*.PCX"}, 0, ""},
      {{"TITLE.BMP", "UNITS.STR"}, 3, "entry 5 (UNITS.STR) is not a BMP or PCX picture"},
      {{"CLICK.WAV"}, 1, "entry 9 (CLICK.WAV) is not a BMP or PCX picture"},
      {{"*.GIF"}, 1, "no entry matches *.GIF"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"export", demo, "-o", folder};
    args.insert(args.end(), c.entries.begin(), c.entries.end());
    run = Tarvex(args);
    EXPECT_EQ(run.status, c.status) << c.entries[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  EXPECT_EQ(Tarvex({"export", demo, "-o", dir.file("nowhere")}).status, 1);
}

// The first 3000 entries are read and used; every verb says that the rest were not, list and
// check exit 3, and compact, which would lose them, writes nothing.
TEST_F(ArchiveVerbs, ADirectoryLongerThanTheTableIsUsedInPartAndSaysSo) {
  struct TCase {
    std::size_t records;
    std::string status;
    std::string unread;
  };
  const TCase cases[] = {
      {3001, "3000 Entry Found - 1 record not read", "1 more record was"},
      {30000, "3000 Entry Found - 27000 records not read", "27000 more records were"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.records);
    const std::string path = dir.file("WARLONG.DIR");
    testing::WriteFileBytes(path, testing::LongDirectoryArchive(c.records));
    const auto before = ReadFileBytes(path);
    const std::string said =
        "WARLONG.DIR: the directory goes on past the 3000 entries the table holds; " + c.unread +
        " not read, and only the first 3000 entries are listed\n";

    TRun run = Tarvex({"list", path});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3000);
    EXPECT_TRUE(run.out.ends_with("\tE2999.DAT\n"));
    EXPECT_EQ(run.err, said + c.status + "\n");

    // The unread entries' bytes are not called unused.
    run = Tarvex({"check", path});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, said + path + ": " + c.status + ", no problem\n");

    const std::string copy = dir.file("WARCOPY.DIR");
    run = Tarvex({"compact", path, "-o", copy});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, said + "tarvex compact: Cannot create file " + copy +
                           ": the directory goes on past the 3000 entries the table holds (" +
                           c.status.substr(std::string("3000 Entry Found - ").size()) +
                           "), and a copy would lose them\n");
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_FALSE(item.path().filename().string().find("WARCOPY") != std::string::npos)
          << item.path();
    }

    run = Tarvex({"extract", path, "-o", folder, "E2999.DAT"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(ReadFileBytes(folder + "/E2999.DAT"), BytesOf(std::string(1, 'a' + 2999 % 26)));
    EXPECT_EQ(ReadFileBytes(path), before);
  }
}

// The first entry goes where the save dialog says (DIR and its name), the others beside it; one
// whose name an earlier file of the extract has gets its index after the name.
TEST_F(ArchiveVerbs, ExtractGivesALaterEntryOfOneNameItsIndex) {
  struct TCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> files;  // in the folder, sorted: entry i holds the digit i
    std::string out;
  };
  const std::string note = " (another entry has its name)";
  const TCase cases[] = {
      {"a name thrice",
       {"A.DAT", "B.DAT", "A.DAT", "A.DAT"},
       {"A.DAT.2=2", "A.DAT.3=3", "A.DAT=0", "B.DAT=1"},
       "A.DAT Saved to @/A.DAT\nB.DAT Saved to B.DAT\nA.DAT Saved to A.DAT.2" + note +
           "\nA.DAT Saved to A.DAT.3" + note + "\n"},
      {"letter case aside",
       {"a.dat", "A.DAT"},
       {"A.DAT.1=1", "a.dat=0"},
       "a.dat Saved to @/a.dat\nA.DAT Saved to A.DAT.1" + note + "\n"},
      {"an entry named like the index",
       {"A", "A.2", "A"},
       {"A.2.2=2", "A.2=1", "A=0"},
       "A Saved to @/A\nA.2 Saved to A.2\nA Saved to A.2.2" + note + "\n"},
      {"names made safe alike",
       {"X/Y", "X_Y"},
       {"X_Y.1=1", "X_Y=0"},
       "X/Y Saved to @/X_Y\nX_Y Saved to X_Y.1" + note + "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TNewEntry> entries;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      entries.push_back({c.names[i], BytesOf(std::to_string(i))});
    }
    const std::string path = dir.file("WARNAMES.DIR");
    testing::WriteArchive(path, entries);
    const std::string into = dir.file(std::string("names-") + std::to_string(&c - cases));
    std::filesystem::create_directory(into);
    const TRun run = Tarvex({"extract", path, "-o", into});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = c.out;
    out.replace(out.find('@'), 1, into);
    EXPECT_EQ(run.out, out);
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(into)) {
      files.push_back(item.path().filename().string() + "=" +
                      TextOf(ReadFileBytes(item.path().string())));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

}  // namespace
}  // namespace tarvex::cli
