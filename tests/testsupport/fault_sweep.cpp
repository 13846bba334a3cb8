#include "testsupport/fault_sweep.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/temp_dir.h"

namespace tarvex::testing {

namespace {

using faults::TFault;

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// Opens the archive afresh (which plays back a journal left behind) and returns its bytes.
std::vector<std::uint8_t> Reopened(const std::string& path, std::int32_t& entryCount) {
  TVarConst state(FolderOf(path));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  entryCount = state.EntryCount;
  EXPECT_TRUE(state.WarStream) << frontEnd.status();
  state.WarStream.reset();
  return ReadFileBytes(path);
}

// Runs the change in this process; nothing when it threw.
std::optional<bool> RunHere(const std::string& path, const TArchiveChange& change,
                            const TArchiveChange& prepare) {
  TVarConst state(FolderOf(path));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  if (prepare) {
    const faults::TFaultState armed = faults::g_faultState;
    faults::Disarm();
    if (!prepare(state, frontEnd)) ADD_FAILURE() << "the preparation did not write";
    faults::g_faultState = armed;
  }
  try {
    return change(state, frontEnd);
  } catch (const StreamError&) {
    return std::nullopt;
  }
}

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::FailOnce:
      return "failing once";
    case TFault::FailFromHere:
      return "failing from here on";
    case TFault::Kill:
      return "killed";
    case TFault::None:
      break;
  }
  return "none";
}

TWarDirEntry RecordOf(const std::vector<std::uint8_t>& file, std::size_t index) {
  return TWarDirEntry::FromBytes(file.data() + index * WarRecordSize);
}

std::vector<std::uint8_t> BytesOf(const std::vector<std::uint8_t>& file, const TWarDirEntry& r) {
  if (r.Offset < 0 || r.Size < 0 ||
      static_cast<std::uint64_t>(r.Offset) + static_cast<std::uint64_t>(r.Size) > file.size()) {
    return {};
  }
  return {file.begin() + r.Offset, file.begin() + r.Offset + r.Size};
}

// Each entry old or new, whole; every byte of the old archive that neither held a record nor
// belonged to an entry before or after is as it was.
void ExpectEachEntryOldOrNew(const std::vector<std::uint8_t>& original,
                             const std::vector<std::uint8_t>& changed,
                             const std::vector<std::uint8_t>& after, std::int32_t entryCount) {
  ASSERT_GE(after.size(), original.size());
  ASSERT_LE(after.size(), changed.size());
  std::vector<bool> covered(original.size(), false);
  auto cover = [&](std::int64_t from, std::int64_t length) {
    for (std::int64_t p = std::max<std::int64_t>(from, 0);
         p < from + length && p < static_cast<std::int64_t>(covered.size()); ++p) {
      covered[static_cast<std::size_t>(p)] = true;
    }
  };
  cover(0, static_cast<std::int64_t>(entryCount) * static_cast<std::int64_t>(WarRecordSize));
  for (std::int32_t i = 0; i < entryCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const TWarDirEntry now = RecordOf(after, index);
    const TWarDirEntry old = RecordOf(original, index);
    const TWarDirEntry fresh = RecordOf(changed, index);
    cover(old.Offset, old.Size);
    cover(fresh.Offset, fresh.Size);
    const bool isOld = now == old && BytesOf(after, now) == BytesOf(original, old);
    const bool isNew = now == fresh && BytesOf(after, now) == BytesOf(changed, fresh);
    EXPECT_TRUE(isOld || isNew) << "entry " << i << " is torn";
  }
  for (std::size_t p = 0; p < original.size(); ++p) {
    if (!covered[p] && after[p] != original[p]) {
      ADD_FAILURE() << "byte " << p << " changed";
      break;
    }
  }
}

}  // namespace

std::uint64_t SweepFaults(const std::string& archivePath, const std::vector<std::uint8_t>& original,
                          const TArchiveChange& change, TSweepCheck check,
                          const TArchiveChange& prepare) {
  const std::string journal = JournalPathFor(archivePath);
  std::vector<std::uint8_t> old = original;
  if (prepare) {
    WriteFileBytes(archivePath, original);
    RunHere(
        archivePath, [](TVarConst&, TFakeFrontEnd&) { return true; }, prepare);
    old = ReadFileBytes(archivePath);
  }
  WriteFileBytes(archivePath, original);
  faults::Disarm();
  const std::optional<bool> clean = RunHere(archivePath, change, prepare);
  const std::uint64_t points = faults::PointsPassed();
  EXPECT_TRUE(clean.has_value() && *clean) << "the change without a fault did not write";
  const std::vector<std::uint8_t> changed = ReadFileBytes(archivePath);
  EXPECT_NE(changed, old) << "the change changed nothing";
  EXPECT_FALSE(FileExists(journal));

  for (std::uint64_t step = 1; step <= points; ++step) {
#ifdef _WIN32
    // A kill needs a child process that runs on from here, which only fork makes.
    const TFault faults[] = {TFault::FailOnce, TFault::FailFromHere};
#else
    const TFault faults[] = {TFault::FailOnce, TFault::FailFromHere, TFault::Kill};
#endif
    for (TFault fault : faults) {
      SCOPED_TRACE(std::string(FaultName(fault)) + " at write or sync " + std::to_string(step) +
                   " of " + std::to_string(points));
      WriteFileBytes(archivePath, original);
      RemoveFileIfPresent(journal);
      std::optional<bool> reported;
      if (fault == TFault::Kill) {
#ifndef _WIN32
        const pid_t child = ::fork();
        if (child < 0) {
          ADD_FAILURE() << "fork failed";
          return points;
        }
        if (child == 0) {
          faults::Arm(step, fault);
          RunHere(archivePath, change, prepare);
          ::_exit(0);
        }
        // A child forked while another thread of ours held a lock of the allocator (a journal
        // closed on a thread of its own, under a sanitizer's allocator) waits for it forever.
        // Killed there, it is one more crash at some point of the write: the checks below hold
        // for it as for the armed one.
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < 3000 && ended == 0; ++waited) {
          ended = ::waitpid(child, &status, WNOHANG);
          if (ended == 0) ::usleep(10000);
        }
        if (ended == 0) {
          ::kill(child, SIGKILL);
          ended = ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(ended, child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
#endif
      } else {
        faults::Arm(step, fault);
        reported = RunHere(archivePath, change, prepare);
        faults::Disarm();
        if (fault == TFault::FailOnce && check == TSweepCheck::WholeArchive) {
          // The journal is gone at once: the write either committed or was rolled back.
          EXPECT_FALSE(FileExists(journal));
          EXPECT_EQ(ReadFileBytes(archivePath), reported.value_or(false) ? changed : old);
        }
      }
      std::int32_t entryCount = 0;
      const std::vector<std::uint8_t> after = Reopened(archivePath, entryCount);
      EXPECT_FALSE(FileExists(journal));
      if (check == TSweepCheck::EachEntry) {
        ExpectEachEntryOldOrNew(old, changed, after, entryCount);
        if (reported.value_or(false)) {
          EXPECT_EQ(after, changed) << "the outcome was misreported";
        }
        continue;
      }
      EXPECT_TRUE(after == old || after == changed) << "the archive is torn";
      if (reported.has_value()) {
        EXPECT_EQ(after, *reported ? changed : old) << "the outcome was misreported";
      } else if (fault != TFault::Kill) {
        EXPECT_EQ(after, old) << "a failed write left its change";
      }
    }
  }
  faults::Disarm();
  return points;
}

}  // namespace tarvex::testing
