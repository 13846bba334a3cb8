// Applying a pack writes its entries in groups, each one transaction, straight from the payload.
#include <gtest/gtest.h>

#include "archive/entry_data.h"
#include "pack_testbed.h"
#include "packs/pack_commands.h"
#include "support/fault_points.h"
#include "testsupport/fault_sweep.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

std::vector<TNewEntry> Source() {
  return {{"TITLE.BMP", SampleBytes(300, 1)},
          {"UNITS.STR", BytesOf("Knight 10 4\r\n")},
          {"MAP.BMP", SampleBytes(500, 3)}};
}

// The same names; TITLE.BMP shorter (it grows: appended), UNITS.STR longer (it shrinks in place),
// MAP.BMP as long (overwritten in place).
std::vector<TNewEntry> Target() {
  return {{"TITLE.BMP", SampleBytes(100, 11)},
          {"UNITS.STR", BytesOf("Knight 10 4\r\nArcher 6 8\r\n")},
          {"MAP.BMP", SampleBytes(500, 14)}};
}

TEST(PackApplySafety, FaultSweepLeavesEveryEntryOldOrNew) {
  TPackTestbed source;
  source.OpenArchive(Source(), "A.DIR");
  const std::string pack = source.dir.file("P.QVK");
  source.BuildPack({0, 1, 2}, pack);

  TTempDir dir;
  const std::uint64_t points = SweepFaults(
      dir.file("B.DIR"), BuildWarArchive(Target()),
      [&](TVarConst& state, TFakeFrontEnd& frontEnd) {
        TFakePackProgress progress;
        frontEnd.openFiles.push_back(pack);
        return LoadUpdatePack(state, frontEnd, progress, TestPassword) == TPackCommandResult::Done;
      },
      TSweepCheck::EachEntry);
  EXPECT_GE(points, 20u);  // one transaction: a journal of six ranges, three kinds of write
}

TEST(PackApplySafety, EntriesAreWrittenFromThePayloadWithoutACopy) {
  TPackTestbed source;
  source.OpenArchive(Source(), "A.DIR");
  const std::string pack = source.dir.file("P.QVK");
  source.BuildPack({0, 1, 2}, pack);

  TPackTestbed target;
  target.OpenArchive(Target(), "B.DIR");
  target.state.EntryBuffer = TByteBuffer();
  target.frontEnd.openFiles.push_back(pack);
  EXPECT_EQ(LoadUpdatePack(target.state, target.frontEnd, target.progress, TestPassword),
            TPackCommandResult::Done);
  // A second copy of each entry would have gone through EntryBuffer.
  EXPECT_EQ(target.state.EntryBuffer.capacity(), 0u);
  ReadEntry(target.state, 0);
  EXPECT_EQ(target.state.EntryBuffer, Source()[0].bytes);
}

// The payload waits in a file without a name beside the archive, or in PackBuffer when the disk
// has no room for it twice over or a write to that file fails; either way the pack is applied
// whole and nothing is left beside the archive.
TEST(PackApplySafety, ThePayloadWaitsInAFileOrInMemoryAndIsAppliedEitherWay) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  // Over a megabyte: the reader hands it on in two writes.
  const std::vector<TNewEntry> source = {{"TITLE.BMP", SampleBytes(MiB + MiB / 2, 21)},
                                         {"UNITS.STR", BytesOf("Knight 10 4\r\n")}};
  TPackTestbed builder;
  builder.OpenArchive(source, "A.DIR");
  const std::string pack = builder.dir.file("P.QVK");
  builder.BuildPack({0, 1}, pack);

  struct TCase {
    const char* what;
    std::uint64_t freeSpace;
    std::uint64_t failingWrite;  // the fault point armed to fail once; 0 for none
    bool inMemory;
  };
  for (const TCase& c : {TCase{"room on the disk", std::uint64_t{1} << 40, 0, false},
                         TCase{"a disk too full", 64 * MiB, 0, true},
                         TCase{"its second write fails", std::uint64_t{1} << 40, 2, true}}) {
    SCOPED_TRACE(c.what);
    TPackTestbed target;
    target.OpenArchive(
        {{"TITLE.BMP", SampleBytes(100, 11)}, {"UNITS.STR", BytesOf("Archer 6 8\r\n")}}, "B.DIR");
    target.state.FreeSpaceOf = [&](const std::string&) {
      return std::optional<std::uint64_t>(c.freeSpace);
    };
    target.frontEnd.openFiles.push_back(pack);
    if (c.failingWrite != 0) faults::Arm(c.failingWrite, faults::TFault::FailOnce);
    const TPackCommandResult result =
        LoadUpdatePack(target.state, target.frontEnd, target.progress, TestPassword);
    faults::Disarm();
    EXPECT_EQ(result, TPackCommandResult::Done);
    EXPECT_EQ(target.state.PackBuffer.capacity() > 0, c.inMemory);
    for (std::int32_t index = 0; index < 2; ++index) {
      ReadEntry(target.state, index);
      EXPECT_EQ(target.state.EntryBuffer, source[static_cast<std::size_t>(index)].bytes);
    }
    EXPECT_EQ(target.FolderNames(), std::vector<std::string>{"B.DIR"});
  }
}

}  // namespace
}  // namespace tarvex
