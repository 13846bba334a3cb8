#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {

// The per-user settings store. On Windows it is the registry under HKEY_CURRENT_USER; elsewhere
// the native settings file in the user's configuration folder ("Ostrel/Tarvanix Data EX.conf"),
// in which every key path is a group of the same path. A key path that begins with "\" is taken
// from the root; every value is stored as text. Each call opens the store, does its one read or
// write, and closes it again. When the environment variable TARVEX_SETTINGS_DIR names a folder,
// the store is the settings file "Ostrel/Tarvanix Data EX.conf" in that folder instead (for tests
// and portable use).
inline constexpr const char* SettingsFolderVariable = "TARVEX_SETTINGS_DIR";

inline constexpr const char* SettingsBaseKey = "\\Software\\Ostrel\\Tarvanix Data EX";
inline constexpr const char* MainFormName = "F_Main";

// SettingsBaseKey + "\Last WAR\": the recent-files list.
std::string RecentFilesKey();
// The key of a window's position and size: the base key, the window's name and " - Dims\".
std::string FormDimsKey(const std::string& formName);

// "Invalid data type for '%s'" (a value stored as something other than text) and
// "Failed to set data for '%s'" (a value the store did not take).
class TSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stored text up to its first zero character, or `defaultText` when the value is absent.
std::string ReadSettingString(const std::string& key, const std::string& name,
                              const std::string& defaultText);
void WriteSettingString(const std::string& key, const std::string& name, const std::string& text);

// The stored integer; `defaultValue` when the value is absent or its text is not a decimal
// 32-bit integer.
std::int32_t ReadSettingInteger(const std::string& key, const std::string& name,
                                std::int32_t defaultValue);
// Stored as plain decimal text.
void WriteSettingInteger(const std::string& key, const std::string& name, std::int32_t value);

struct TFormRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TFormRect&) const = default;
};

// "Left", "Top", "Width" and "Height" under FormDimsKey(formName), each from its value or its
// default, in that order. Nothing is checked: a rectangle off the screen comes back as stored.
TFormRect LoadFormDims(const std::string& formName, const TFormRect& defaults);
void SaveFormDims(const std::string& formName, const TFormRect& rect);

// The text values of a key in the order they were written: "F0", "F1", ... by number, then any
// other names. Values that are not text are left out.
std::vector<std::pair<std::string, std::string>> ReadSettingValues(const std::string& key);
// Deletes the key with all its values and subkeys, then writes these values into it.
void ReplaceSettingValues(const std::string& key,
                          const std::vector<std::pair<std::string, std::string>>& values);

// What the main window keeps between runs: the open dialog's folder ("O_DIR"), the entry list's
// width ("SPLIT") and the window's rectangle.
struct TWindowSettings {
  std::string OpenFolder;
  std::int32_t ListWidth = 180;
  TFormRect Dims{10, 10, 400, 400};
};
inline constexpr TFormRect DefaultMainFormDims{10, 10, 400, 400};
inline constexpr std::int32_t DefaultListWidth = 180;

// Start-up: "O_DIR" (default the program's folder), "SPLIT" (default 180), then the dimensions
// of F_Main (default 10, 10, 400, 400). A value that cannot be read gives its default.
TWindowSettings LoadWindowSettings();
// Shut-down: "O_DIR", "SPLIT", then the dimensions of F_Main. Throws TSettingsError.
void SaveWindowSettings(const TWindowSettings& settings);

// Read-only settings under the base key, with their defaults when absent.
// "PackPassword": the password of update packs. Only an absent value gives the default; one that
// is present but not a single text (in the settings file, a value with an unquoted comma is a
// list), or a settings file that could not be read, throws TSettingsError "Cannot read the setting
// PackPassword in <file or registry key>: <why and what to do>". An empty text is a text: it
// comes back empty.
std::string PackPassword();
inline constexpr const char* DefaultPackPassword = "QqVvBbXxJjHhGgYy";
// "HomePageUrl" and "AuthorMailAddress": the addresses the window and the About box open.
std::string HomePageUrl();
inline constexpr const char* DefaultHomePageUrl = "https://tarvex.example.org/";
std::string AuthorMailAddress();
inline constexpr const char* DefaultAuthorMailAddress = "ostrel@tarvex.example.org";
// "mailto:" + the address + "?Subject=" + the product's title and version.
std::string AuthorMailLink(const std::string& authorMailAddress);
std::string AuthorMailLink();

// "ExternalEditor": the command that File > Edit Externally runs for an entry's file, its program
// and arguments as a shell would split them (no shell runs it), the file's path added as the last
// argument; empty (the default) for the desktop's program for that kind of file. Read each time
// the command runs.
std::string ExternalEditorCommand();

// The three read-only settings as the window reads them, once at start-up: a change made to the
// store while the program runs takes effect at the next start.
struct TReadOnlySettings {
  std::string PackPassword = DefaultPackPassword;
  // The message of PackPassword's TSettingsError when it had one; PackPassword is then empty and
  // the pack commands show this message instead of running.
  std::string PackPasswordError;
  std::string HomePageUrl = DefaultHomePageUrl;
  std::string AuthorMailAddress = DefaultAuthorMailAddress;
};
TReadOnlySettings LoadReadOnlySettings();

}  // namespace tarvex
