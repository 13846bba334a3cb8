// Linked into every test program: each runs with a temporary folder of its own. CTest runs many
// test programs at once, and the working file has one fixed name in the user's temporary folder.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace {

class TPrivateTempFolder {
 public:
  TPrivateTempFolder() {
    const tarvex::platform::TPath temporary = tarvex::platform::TemporaryFolder();
    if (temporary.empty()) return;
    path_ = tarvex::platform::MakeUniqueFolder(
        tarvex::platform::Utf8Of(temporary / "tarvex-test-run-"));
    if (path_.empty()) return;
    // Windows takes its temporary folder from TMP, POSIX from TMPDIR.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "XDG_RUNTIME_DIR"}) {
      tarvex::platform::SetEnvironment(name, path_);
    }
  }
  ~TPrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(tarvex::platform::Utf8Path(path_), ignored);
  }
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

 private:
  std::string path_;
};

const TPrivateTempFolder folder;

}  // namespace
