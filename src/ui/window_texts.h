#pragma once

namespace tarvex {

// The application's title: the task bar's name for the program and the caption of its error box.
inline constexpr const char* ApplicationTitle = "Tarvanix DATA EX by Ostrel";

}  // namespace tarvex
