#pragma once

#include <string>

#include "archive/front_end.h"

namespace tarvex {

// The application's title: the task bar's name for the program and the caption of its error box.
inline constexpr const char* ApplicationTitle = "Tarvanix DATA EX by Ostrel";

// The author's home page and mail address. They are settings; these are the values used until the
// settings store holds others.
inline constexpr const char* DefaultHomePageUrl = "https://ostrel.example.org/tarvex/";
inline constexpr const char* DefaultAuthorMailAddress = "ostrel@ostrel.example.org";

inline std::string AuthorMailLink(const std::string& authorMailAddress) {
  return "mailto:" + authorMailAddress + "?Subject=" + std::string(ProductTitle);
}

}  // namespace tarvex
