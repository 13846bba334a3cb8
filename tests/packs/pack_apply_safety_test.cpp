// Applying a pack writes its entries in groups, each one transaction, straight from the payload.
#include <gtest/gtest.h>

#include "archive/entry_data.h"
#include "pack_testbed.h"
#include "packs/pack_commands.h"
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

}  // namespace
}  // namespace tarvex
