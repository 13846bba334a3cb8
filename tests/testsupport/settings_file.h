#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace tarvex::testing {

// The settings file of the store while TARVEX_SETTINGS_DIR names `folder`.
inline std::string SettingsFileIn(const std::string& folder) {
  return folder + Separator + "Ostrel" + Separator + "Tarvanix Data EX.conf";
}

// Writes that file as a user edits it by hand: `values` are lines such as "PackPassword=a,b" of
// the values under the base key.
inline void WriteSettingsFile(const std::string& folder, const std::vector<std::string>& values) {
  std::filesystem::create_directories(folder + Separator + "Ostrel");
  std::string text = "[Software]\n";
  for (const std::string& value : values) text += "Ostrel\\Tarvanix%20Data%20EX\\" + value + '\n';
  WriteFileBytes(SettingsFileIn(folder), BytesOf(text));
}

}  // namespace tarvex::testing
