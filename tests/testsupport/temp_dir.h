#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::testing {

// What the system puts between a folder and a name: '/', or '\\' on Windows.
inline constexpr char Separator = static_cast<char>(std::filesystem::path::preferred_separator);

// A fresh folder for one test, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  ~TTempDir();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + Separator + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> BytesOf(const std::string& text);

// The shared public fixtures folder, or empty when this clone has none.
std::string SharedFixturesFolder();

}  // namespace tarvex::testing
