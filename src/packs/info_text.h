#pragma once

#include <cstdint>
#include <ctime>
#include <locale>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr const char* InfoTextEntryName = "INFO.TXT";
inline constexpr const char* DataEntryName = "DATA";

// "dddd dd mmmm yyyy - hh:nn:ss": full weekday name, two-digit day, full month name, four-digit
// year, 24-hour time, with the names of `names`.
std::string FormatPackDate(const std::tm& when, const std::locale& names);

// The user's locale for weekday and month names; the classic (English) one when the environment
// names a locale this system does not have or one without names.
std::locale UserDateLocale();

// The ten lines of "INFO.TXT" for a pack named `packFileName` (no folder) built from
// `selectedCount` selected entries at `builtAt`.
std::vector<std::string> BuildInfoLines(const std::string& homePageUrl,
                                        const std::string& packFileName, std::size_t selectedCount,
                                        const std::string& builtAt);

// The lines as a text file: each one, the last included, followed by CR LF.
std::vector<std::uint8_t> InfoTextBytes(const std::vector<std::string>& lines);

}  // namespace tarvex
