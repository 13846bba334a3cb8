#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tarvex {

// The names of the files that one command writes entries to, in one folder: two entries of one
// name never overwrite each other's file. The first keeps its name; a later one gets its index
// before the suffix ("TITLE.BMP.7", "TITLE.BMP.7.png"). Names are told apart regardless of
// letter case, as some file systems tell them.
class TEntryFileNames {
 public:
  // True when a file of this command already has `fileName`.
  bool Taken(const std::string& fileName) const;

  // Takes `fileName` as it is, such as the one a save dialog chose.
  void Take(const std::string& fileName);

  // Takes and returns `fileName` for entry `index` when it is free, else `fileName` with
  // "." and the index before `suffix`, its last part (again until the name is free).
  std::string TakeFor(const std::string& fileName, std::int32_t index,
                      std::string_view suffix = {});

 private:
  std::set<std::string> taken_;
};

// What a status text adds when an entry's file got its index: " (another entry has its name)".
inline constexpr std::string_view RenamedFileNote = " (another entry has its name)";

}  // namespace tarvex
