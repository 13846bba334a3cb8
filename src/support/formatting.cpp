/*
 * Turns integers into decimal text, plain or grouped by thousands, and upper-cases ASCII letters
 * without regard to the locale.
 */
#include "support/formatting.h"

namespace tarvex {

std::string PlainDecimal(std::int64_t value) {
  return std::to_string(value);
}

std::string FormatThousands(std::int64_t value) {
  std::string digits = PlainDecimal(value);
  if (value < 1000) return digits;
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  // The first group takes what is left over: 1234567 has 7 digits, so lead is 1 and the result is
  // 1.234.567.
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    grouped.push_back('.');
    grouped.append(digits, i, 3);
  }
  return grouped;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace tarvex
