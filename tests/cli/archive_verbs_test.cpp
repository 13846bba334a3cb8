// The verbs check, compact and export, list --json, and every verb on a directory longer than the
// table, on the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // demo archive.
    ASSERT_EQ(Tarvex({"demo", demo}).status, 0);
    // The tool is given a folder that exists; export to a missing one fails with status 1, as the
    // export test checks.
    std::filesystem::create_directory(folder);
  }
  // Has to stay the first member: demo and folder are initialized from it, and members are built
  // in the order they are declared.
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
  // Joins records and data into the bytes of one archive file. The offsets in the records are
  // written by hand, so they have to agree with the number of records put in front of the data.
  auto archive = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  // Size and offset of the record with an empty name that closes the directory. Records take 48
  // bytes, so with this one the data starts at 96 after one entry and at 144 after two.
  const std::int32_t past = 0x7FFFFFFF;
  // In the last case A.DAT covers bytes 144 to 145 and B.DAT 145 to 148, so they share byte 145.
  // The six data bytes end at 149, and that last one belongs to neither. Sharing a part of the
  // bytes is a problem and gives status 1, while twins, which share exactly the same range, are a
  // note and leave it at 0.
  const TCase cases[] = {
      {"clean", archive({RawRecord("A.DAT", 2, 96), RawRecord("", past, past), BytesOf("aa")}), 0,
       ""},
      {"picture that does not decode",
       archive({RawRecord("BAD.BMP", 5, 96), RawRecord("", past, past), BytesOf("nope!")}), 1,
       "entry 0 (BAD.BMP): the BMP reader answers 1 (the file is damaged)\n"},
      {"bytes past the end, with an odd name",
       archive({RawRecord("\x01.DAT", 10, 96), RawRecord("", past, past), BytesOf("aa")}), 1,
       "entry 0 (\\x01.DAT): bytes 96 to 105 (10) run past the end of the file (98 bytes)\n"},
      // Notes: nothing is lost or hidden.
      {"twins and left-over bytes",
       archive({RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 144), RawRecord("", past, past),
                BytesOf("aabb")}),
       0,
       "note: entry 0 (A.DAT) and entry 1 (B.DAT) are twins: the same bytes 144 to 145 (2)\n"
       "note: bytes 146 to 147 (2) are used by no entry\n"},
      {"a note beside a problem",
       archive({RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 4, 145), RawRecord("", past, past),
                BytesOf("aabbcc")}),
       1,
       "entry 0 (A.DAT) and entry 1 (B.DAT) share bytes 145 to 145 (1)\n"
       "note: bytes 149 to 149 (1) are used by no entry\n"},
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
    // The summary goes to the error stream, so the output holds the lines about problems and notes
    // and stays empty for an archive without them.
    EXPECT_NE(run.err.find(c.status == 0 ? "no problem" : "problem"), std::string::npos);
  }
}

// What a script needs from check --json: the kind of every problem, which are notes, and an exit
// status that notes alone leave at 0 (3 for a directory longer than the table).
TEST_F(ArchiveVerbs, CheckJsonNamesTheKindAndTheNotesLeaveTheStatusAlone) {
  auto archive = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  const std::int32_t past = 0x7FFFFFFF;
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int status;
    std::string kinds;  // each line's kind, with " note" after a note
    std::string summary;
  };
  // The text file has 16 bytes, less than one 48-byte record, so it is both cut short and no
  // archive. The entry over the directory claims bytes 40 to 41, inside the first record, which
  // leaves the two real data bytes at 96 unused. In the overlapping case the entries cover 144 to
  // 146 and the file ends at 148, so 147 and 148 are left over.
  const TCase cases[] = {
      {"no archive", BytesOf("just some notes\n"), 1, "cut-short no-archive", "2 problems"},
      {"negative", archive({RawRecord("A.DAT", -1, 96), RawRecord("", past, past)}), 1, "negative",
       "1 problem"},
      {"past the end", archive({RawRecord("A.DAT", 9, 96), RawRecord("", past, past)}), 1,
       "past-end", "1 problem"},
      {"over the directory",
       archive({RawRecord("A.DAT", 2, 40), RawRecord("", past, past), BytesOf("aa")}), 1,
       "over-directory unused note", "1 problem, 1 note"},
      {"overlapping and unused",
       archive({RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 145), RawRecord("", past, past),
                BytesOf("abcde")}),
       1, "overlapping unused note", "1 problem, 1 note"},
      {"twins and unused",
       archive({RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 144), RawRecord("", past, past),
                BytesOf("aabb")}),
       0, "twins note unused note", "no problem, 2 notes"},
      {"picture header",
       archive({RawRecord("BAD.PCX", 5, 96), RawRecord("", past, past), BytesOf("nope!")}), 1,
       "picture-header", "1 problem"},
      {"table full", testing::LongDirectoryArchive(3001), 3, "table-full note",
       "no problem, 1 note"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("WARKINDS.DIR");
    testing::WriteFileBytes(path, c.bytes);
    const TRun run = Tarvex({"check", "--json", path});
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string kinds;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const std::string kind = "{\"kind\":\"";
      // The kind has to be the first key of the line, so that a script can tell the lines apart by
      // their beginning.
      ASSERT_EQ(line.rfind(kind, 0), 0u) << line;
      const std::size_t end = line.find('"', kind.size());
      // The note key has to follow the kind's closing quote directly. A match further on, for
      // example inside a problem's text, gives another position and does not count.
      const bool note = line.find(",\"note\":true,", end) == end + 1;
      EXPECT_TRUE(note || line.find(",\"note\":false,", end) == end + 1) << line;
      kinds += (kinds.empty() ? "" : " ") + line.substr(kind.size(), end - kind.size()) +
               (note ? " note" : "");
    }
    EXPECT_EQ(kinds, c.kinds);
    // The leading comma and space make sure that the summary is matched whole: "1 problem" would
    // otherwise also pass as the end of a larger count such as "11 problem".
    EXPECT_TRUE(run.err.ends_with(", " + c.summary + "\n")) << run.err;
  }
}

// check || compact: the copy of an archive with twins and bytes left over checks clean, and the
// original needs no compact to pass.
TEST_F(ArchiveVerbs, CheckPassesAfterOneCompact) {
  const std::int32_t past = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes;
  // The data is 11 bytes from 144 on. Both entries point at the first two, and the nine of "left
  // over" belong to no entry.
  for (const auto& part : {RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 144),
                           RawRecord("", past, past), BytesOf("aaleft over")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  const std::string path = dir.file("WARTWINS.DIR");
  testing::WriteFileBytes(path, bytes);
  EXPECT_EQ(Tarvex({"check", path}).status, 0);
  const std::string copy = dir.file("WARCOPY.DIR");
  ASSERT_EQ(Tarvex({"compact", path, "-o", copy}).status, 0);
  // The flag stands after the path here and before it in other tests; both orders have to work.
  const TRun run = Tarvex({"check", path, "--json"});
  EXPECT_NE(run.out.find("\"kind\":\"unused\""), std::string::npos) << run.out;
  const TRun copied = Tarvex({"check", copy, "--json"});
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(copied.out.find("\"kind\":\"unused\""), std::string::npos) << copied.out;
  // Compact drops the unused bytes but does not split twins: both entries still point at one
  // shared range in the copy.
  EXPECT_NE(copied.out.find("\"kind\":\"twins\""), std::string::npos) << copied.out;
}

TEST_F(ArchiveVerbs, InfoTellsOfTheArchiveAsAWhole) {
  const std::int32_t past = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes;
  for (const auto& part : {RawRecord("A.DAT", 2, 144), RawRecord("B.DAT", 2, 144),
                           RawRecord("", past, past), BytesOf("aaleft over")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  const std::string path = dir.file("WARINFO.DIR");
  testing::WriteFileBytes(path, bytes);
  TRun run = Tarvex({"info", path});
  EXPECT_EQ(run.status, 0) << run.err;
  // The directory's 144 bytes count as used and the twins' two bytes count once, which makes 146
  // of 155 and leaves 9. The twins figure counts entries, not pairs.
  EXPECT_EQ(run.out,
            "entries: 2\ntable: 2 of 3000 entries, 0% full\nfile size: 155 bytes\n"
            "bytes used: 146\nbytes unused: 9\ntwins: 2 entries\njournal: none\nlinks: 1\n");
  EXPECT_EQ(run.err, "");
  // The demo archive has no gaps and no shared bytes, so its bytes used equal the size of the
  // file.
  EXPECT_EQ(Tarvex({"info", "--json", demo}).out,
            "{\"entries\":12,\"table_size\":3000,\"unread_records\":0,\"file_size\":" +
                std::to_string(std::filesystem::file_size(demo)) +
                ",\"bytes_used\":" + std::to_string(std::filesystem::file_size(demo)) +
                ",\"bytes_unused\":0,\"twins\":0,\"journal\":\"none\",\"links\":1}\n");

  // A journal the open leaves alone, and a second name.
  const std::string journal = path + "-journal";
  testing::WriteFileBytes(journal, BytesOf("planted"));
  // Being writable by others is what makes the journal foreign. The mode is set after the file is
  // made because the umask would usually take those write bits away at creation.
  ASSERT_EQ(::chmod(journal.c_str(), 0666), 0);
  // A hard link is a second name for the same file, so the link count goes from 1 to 2 while the
  // archive's contents stay the same.
  std::filesystem::create_hard_link(path, dir.file("OTHER.DIR"));
  run = Tarvex({"info", "--json", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "{\"entries\":2,\"table_size\":3000,\"unread_records\":0,\"file_size\":155,"
      "\"bytes_used\":146,\"bytes_unused\":9,\"twins\":2,\"journal\":\"foreign\","
      "\"journal_why\":\"is not a journal to trust (other users may write it)\",\"links\":2}\n");
  run = Tarvex({"info", path});
  EXPECT_NE(run.out.find("\njournal: foreign, " + journal +
                         ": is not a journal to trust (other users may write it)\nlinks: 2\n"),
            std::string::npos)
      << run.out;
  // Two runs of info have seen the foreign journal by now. It has to be neither played back, nor
  // removed, nor rewritten.
  EXPECT_EQ(ReadFileBytes(journal), BytesOf("planted"));

  const std::string longPath = dir.file("WARLONG.DIR");
  testing::WriteFileBytes(longPath, testing::LongDirectoryArchive(3002));
  run = Tarvex({"info", "--json", longPath});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.out.find("{\"entries\":3000,\"table_size\":3000,\"unread_records\":2,"),
            std::string::npos)
      << run.out;
  // The two records that were not read may use bytes too, so the used and unused totals are
  // unknown and given as null instead of a wrong number.
  EXPECT_NE(run.out.find(",\"bytes_used\":null,\"bytes_unused\":null,"), std::string::npos)
      << run.out;

  const std::string text = dir.file("notes.txt");
  testing::WriteFileBytes(text, BytesOf("just some notes\n"));
  run = Tarvex({"info", text});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("is not an archive of the game"), std::string::npos) << run.err;
}

// A stream with an entry missing in its middle would pass for whole: cat writes nothing then.
TEST_F(ArchiveVerbs, CatWritesNothingWhenAnEntryCannotBeRead) {
  const std::int32_t past = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes;
  // CUT.DAT claims bytes 146 to 154, but the file has 148 bytes. A.DAT lies wholly inside it.
  for (const auto& part : {RawRecord("A.DAT", 2, 144), RawRecord("CUT.DAT", 9, 146),
                           RawRecord("", past, past), BytesOf("aabb")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  const std::string path = dir.file("WARCUT.DIR");
  testing::WriteFileBytes(path, bytes);
  // Asked for by itself, the sound entry is still written: damage elsewhere in the archive does
  // not stop cat.
  EXPECT_EQ(Tarvex({"cat", path, "A.DAT"}).out, "aa");
  const TRun run = Tarvex({"cat", path, "A.DAT", "CUT.DAT"});
  EXPECT_EQ(run.status, 1);
  // A.DAT comes first and can be read, yet not even its bytes come out. Cat therefore has to know
  // that the last entry is readable before it writes the first one.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tarvex cat: entry 1 (CUT.DAT) lies outside the file and cannot be read; nothing was "
            "written\n");
}

TEST_F(ArchiveVerbs, JsonOfListAndCheck) {
  const std::string path = dir.file("WARJSON.DIR");
  const std::int32_t past = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes;
  // The name holds a quote, which JSON must escape, and the byte E9, which is no valid UTF-8 by
  // itself. The last argument sets the text flag.
  for (const auto& part : {RawRecord("A\"\xE9.STR", 2, 144, 1), RawRecord("B.DAT", 2, 144),
                           RawRecord("", past, past), BytesOf("aa")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  testing::WriteFileBytes(path, bytes);
  // Problem texts inside JSON carry the name as Latin-1 turned into UTF-8, so E9 becomes C3 A9,
  // and the quote is escaped.
  const std::string twins =
      "entry 0 (A\\\"\xC3\xA9.STR) and entry 1 (B.DAT) are twins: the same bytes 144 to 145 (2)";
  TRun run = Tarvex({"list", "--json", path});
  EXPECT_EQ(run.status, 0) << run.err;
  // The name is given in three forms. The first shows the odd byte as the text \xE9, with its
  // backslash doubled by JSON; the second has the character itself; the third spells the stored
  // bytes in hex: 41 for A, 22 for the quote, E9 as it is. The pair's problem is listed under both
  // entries.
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
  EXPECT_EQ(run.status, 0);
  // The pair gives one line here that names both indexes, whereas list repeats the problem for
  // each twin.
  EXPECT_EQ(run.out,
            "{\"kind\":\"twins\",\"note\":true,\"entries\":[0,1],\"problem\":\"" + twins + "\"}\n");
  // The plain list stays as it was.
  EXPECT_EQ(Tarvex({"list", path}).out,
            "0\ttext\t2\t144\t1\tA\"\\xE9.STR\n1\tother\t2\t144\t0\tB.DAT\n");
}

TEST_F(ArchiveVerbs, CompactDropsLeftOverBytesAndKeepsEveryEntry) {
  const std::string grown = dir.file("WARGROWN.DIR");
  std::filesystem::copy_file(demo, grown);
  testing::WriteFileBytes(dir.file("long.str"), std::vector<std::uint8_t>(500, 'u'));
  // 500 bytes do not fit in the place of the old UNITS.STR, so they are appended and the old bytes
  // become unused. The --yes option is given because growing an entry asks a question first.
  ASSERT_EQ(Tarvex({"import", grown, "UNITS.STR", dir.file("long.str"), "--yes"}).status, 0);
  const TRun grownCheck = Tarvex({"check", grown});
  EXPECT_EQ(grownCheck.status, 0);
  EXPECT_NE(grownCheck.out.find("note: bytes "), std::string::npos) << grownCheck.out;
  const auto before = ReadFileBytes(grown);

  const std::string copy = dir.file("WARSMALL.DIR");
  const TRun run = Tarvex({"compact", grown, "-o", copy});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto after = ReadFileBytes(copy);
  EXPECT_EQ(run.out, grown + ": " + std::to_string(before.size()) + " bytes\n" + copy + ": " +
                         std::to_string(after.size()) + " bytes, " +
                         std::to_string(before.size() - after.size()) + " fewer\n");
  // The difference is exactly the 85 bytes the import left behind, so compact drops those and adds
  // nothing of its own.
  EXPECT_EQ(before.size() - after.size(), 85u) << "the old UNITS.STR";
  EXPECT_EQ(ReadFileBytes(grown), before);
  const TRun copyCheck = Tarvex({"check", copy});
  EXPECT_EQ(copyCheck.status, 0);
  EXPECT_EQ(copyCheck.out, "");
  const TRun listed = Tarvex({"list", grown});
  // The demo archive has 12 entries. They are fetched by index and written to the output with "-o
  // -", so the comparison needs no files.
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
      // The offset is the fourth of the tab-separated fields, between the third and the fourth
      // tab. The line "0, text, 2, 144, 1, A.STR" keeps 0, text, 2, 1, A.STR: the cut starts at
      // the third tab, and the fourth stays as the separator.
      const std::size_t third = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
      const std::size_t fourth = line.find('\t', third + 1);
      kept += line.substr(0, third) + line.substr(fourth) + '\n';
    }
    return kept;
  };
  EXPECT_EQ(withoutOffsets(Tarvex({"list", copy}).out), withoutOffsets(listed.out));

  // The path is spelled differently from the source but leads to the same file, so comparing the
  // two strings would not notice that the copy is about to replace the archive it is read from.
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
  // A directory iterator gives the files in no fixed order.
  std::sort(files.begin(), files.end());
  // Five of the 12 entries are pictures; with no entry named, the others are passed over without
  // an error. The ending is added to the whole name, so a BMP and a PCX that differ in nothing
  // else would still get separate files.
  EXPECT_EQ(files,
            (std::vector<std::string>{"BANNER.PCX.png", "GLOW.BMP.png", "MAP_OVERVIEW.BMP.png",
                                      "PORTRAIT.PCX.png", "TITLE.BMP.png"}));
  ASSERT_EQ(Tarvex({"extract", demo, "-o", dir.path(), "PORTRAIT.PCX"}).status, 0);
  const TRun decoded = Tarvex({"decode", dir.file("PORTRAIT.PCX"), "-o", "-"});
  ASSERT_EQ(decoded.status, 0);
  // Export has to give the same PNG bytes as extracting the entry and running decode on it.
  EXPECT_EQ(TextOf(ReadFileBytes(dir.file("out/PORTRAIT.PCX.png"))), decoded.out);

  struct TCase {
    std::vector<std::string> entries;
    int status;
    std::string errPart;
  };
  // Status 3 means that some of the named entries were exported and others could not be; status 1
  // means that nothing was. Naming an entry that is no picture is an error, unlike passing over it
  // when no entry is named.
  const TCase cases[] = {
      {{"*.PCX"}, 0, ""},
      {{"TITLE.BMP", "UNITS.STR"}, 3, "entry 5 (UNITS.STR) is not a BMP or PCX picture"},
      {{"CLICK.WAV"}, 1, "entry 9 (CLICK.WAV) is not a BMP or PCX picture"},
      {{"*.GIF"}, 1, "no entry matches *.GIF"},
  };
  // The folder still holds the files of the first export, so the runs that succeed also have to
  // cope with existing files.
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"export", demo, "-o", folder};
    args.insert(args.end(), c.entries.begin(), c.entries.end());
    run = Tarvex(args);
    EXPECT_EQ(run.status, c.status) << c.entries[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  // Export does not make the missing folder but fails.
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
    // The list is complete as far as the table goes, and the status still tells a script that it
    // is not the whole directory.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3000);
    // Entries count from 0, so E2999.DAT is the last one that fits in the table.
    EXPECT_TRUE(run.out.ends_with("\tE2999.DAT\n"));
    EXPECT_EQ(run.err, said + c.status + "\n");

    // The unread entries' bytes are not called unused.
    run = Tarvex({"check", path});
    EXPECT_EQ(run.status, 3);
    // The part of the status after "3000 Entry Found - " is reused here: for 3001 records the note
    // ends in "1 record not read, nor checked".
    EXPECT_EQ(run.out, "note: the directory goes on past the 3000 entries the table holds: " +
                           c.status.substr(std::string("3000 Entry Found - ").size()) +
                           ", nor checked\n");
    EXPECT_EQ(run.err, said + path + ": " + c.status + ", no problem, 1 note\n");

    const std::string copy = dir.file("WARCOPY.DIR");
    run = Tarvex({"compact", path, "-o", copy});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, said + "tarvex compact: Cannot create file " + copy +
                           ": the directory goes on past the 3000 entries the table holds (" +
                           c.status.substr(std::string("3000 Entry Found - ").size()) +
                           "), and a copy would lose them\n");
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
      // Looks for the name anywhere in the file name, so a temporary file named after the copy
      // would be noticed as well as the copy itself.
      EXPECT_FALSE(item.path().filename().string().find("WARCOPY") != std::string::npos)
          << item.path();
    }

    run = Tarvex({"extract", path, "-o", folder, "E2999.DAT"});
    // The entry asked for is among those that were read, so the extract succeeds with status 0 and
    // the warning goes to the error stream.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, said);
    // 2999 is 115 times 26 plus 9, so the entry's single byte is j.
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
  // The third entry of the last-but-one case would become A.2, which the second entry has already
  // taken, so the index is added once more: A.2.2. Names that differ in letter case alone count as
  // the same, since a file system that ignores case would let the second file replace the first.
  // In the last case the slash becomes an underscore, and the clash shows up after that change.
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
      // The content is the entry's index, so a file shows which of the entries with one name it
      // came from.
      entries.push_back({c.names[i], BytesOf(std::to_string(i))});
    }
    const std::string path = dir.file("WARNAMES.DIR");
    testing::WriteArchive(path, entries);
    // The distance from the start of the array is the case's number. With a folder for each case,
    // files of an earlier one neither cause clashes nor turn up in the listing.
    const std::string into = dir.file(std::string("names-") + std::to_string(&c - cases));
    std::filesystem::create_directory(into);
    const TRun run = Tarvex({"extract", path, "-o", into});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = c.out;
    // The @ in the expected text stands for this folder, whose path is not known when the table is
    // written. It occurs once in each case, in the first line, because the later entries are
    // reported by file name alone.
    out.replace(out.find('@'), 1, into);
    EXPECT_EQ(run.out, out);
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(into)) {
      files.push_back(item.path().filename().string() + "=" +
                      TextOf(ReadFileBytes(item.path().string())));
    }
    // The name and content are sorted as one string. A dot sorts before the equals sign, so
    // A.DAT.2=2 comes before A.DAT=0, and the expected lists follow that order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

}  // namespace
}  // namespace tarvex::cli
