#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/war_file.h"
#include "imaging/buffered_file.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/stream_failure.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::TTempDir;

using testing::FailureOf;

// The window holds its archive with no sharing: another opener of ours is refused while it is
// held and let in once it is closed.
TEST(HeldArchiveTest, OtherOpenersAreRefusedUntilItIsClosed) {
  TTempDir dir;
  for (const std::string& name :
       {std::string("WAR1.DIR"), std::string("\xC3\x84RGER \xE6\xA1\xA3.DIR")}) {
    const std::string path = dir.file(name);
    testing::WriteArchive(path, {{"A.STR", BytesOf("text\x0A\x1A\x0D\x0A")}});
    std::vector<std::uint8_t> bytes;
    const struct {
      const char* opener;
      std::function<void()> open;
      std::string refusal;
    } openers[] = {
        {"a second open of the archive", [&] { TWarFile::OpenExclusive(path); },
         "Cannot open file " + path},
        {"a reader that checks for holders",
         [&] { ReadWholeRegularFile(path, bytes, std::nullopt); }, "Cannot open file " + path},
        {"a picture reader", [&] { TBufferedFile reader(path); }, "Cannot open file " + path},
        {"a replacing writer", [&] { WriteWholeFile(path, BytesOf("x")); },
         "Cannot create file " + path},
#ifdef _WIN32
        // Share mode 0 turns away every opener, not only ours that look for a lock.
        {"any reader", [&] { ReadWholeFile(path, bytes); }, "Cannot open file " + path},
#endif
    };
    {
      const std::unique_ptr<TWarFile> held = TWarFile::OpenExclusive(path);
      for (const auto& opener : openers) {
        EXPECT_EQ(FailureOf(opener.open), opener.refusal + ": it is in use")
            << opener.opener << ", " << name;
      }
      // The holder itself reads and writes on.
      const std::vector<std::uint8_t> record(WarRecordSize, 0x1A);
      const std::int64_t end = held->Size();
      held->WriteAt(end, record);
      std::vector<std::uint8_t> back(WarRecordSize);
      held->ReadExactlyAt(end, back);
      EXPECT_EQ(back, record) << name;
      held->Truncate(end);
    }
    for (const auto& opener : openers) {
      if (opener.refusal.rfind("Cannot create", 0) == 0) continue;
      EXPECT_EQ(FailureOf(opener.open), "no failure") << opener.opener << ", " << name;
    }
  }
}

}  // namespace
}  // namespace tarvex
