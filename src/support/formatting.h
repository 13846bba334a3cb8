#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

// The shortest decimal form: a leading "-" for negative values, no separators.
std::string PlainDecimal(std::int64_t value);

// Groups of three digits separated by "." from 1000 on; smaller and negative values stay plain.
std::string FormatThousands(std::int64_t value);

// Upper-cases the bytes a-z only; every other byte is kept.
std::string UpperCaseAscii(std::string_view text);

}  // namespace tarvex
