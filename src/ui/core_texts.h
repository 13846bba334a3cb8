#pragma once

#include <QString>

namespace tarvex {

// The core's messages are English and joined from fixed words and names. A message that has the
// form of one of the known ones reads in the user's language; the names and numbers in it stay as
// they are. Any other text comes back unchanged.
QString TranslatedCoreText(const QString& text);

}  // namespace tarvex
