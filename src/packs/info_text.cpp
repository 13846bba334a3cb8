/*
 * Builds the text of a pack's information entry and the date line in it. UserDateLocale picks the
 * locale whose day and month names FormatPackDate puts into the date; BuildInfoLines takes that
 * finished string, and InfoTextBytes turns the lines into file bytes.
 */
#include "packs/info_text.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "archive/front_end.h"
#include "support/formatting.h"

namespace tarvex {

namespace {

// The stream is given the locale because put_time takes its names from there, not from the global
// locale.
std::string PutTime(const std::tm& when, const std::locale& names, const char* pattern) {
  std::ostringstream out;
  out.imbue(names);
  out << std::put_time(&when, pattern);
  return out.str();
}

}  // namespace

std::string FormatPackDate(const std::tm& when, const std::locale& names) {
  return PutTime(when, names, "%A %d %B %Y - %H:%M:%S");
}

std::locale UserDateLocale() {
  try {
    // Throws std::runtime_error when the environment names an unknown locale, which leads to the
    // classic one below.
    std::locale user("");
    std::tm probe{};
    // Monday 5 March 2001: tm counts years from 1900 and months from 0.
    probe.tm_year = 101;
    probe.tm_mon = 2;
    probe.tm_mday = 5;
    probe.tm_wday = 1;
    if (!PutTime(probe, user, "%A").empty() && !PutTime(probe, user, "%B").empty()) return user;
  } catch (const std::runtime_error&) {
  }
  return std::locale::classic();
}

std::vector<std::string> BuildInfoLines(const std::string& homePageUrl,
                                        const std::string& packFileName, std::size_t selectedCount,
                                        const std::string& builtAt) {
  return {"",
          " " + std::string(ProductTitle),
          " by Ostrel",
          " " + homePageUrl,
          "",
          " Tarvanix Update Pack",
          " Original File Name " + packFileName,
          " Update for " + PlainDecimal(static_cast<std::int64_t>(selectedCount)) + " files",
          " " + builtAt,
          ""};
}

std::vector<std::uint8_t> InfoTextBytes(const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace tarvex
