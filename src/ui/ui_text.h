#pragma once

#include <QString>
#include <string>
#include <vector>

namespace tarvex {

// Entry names and entry texts are 8-bit; Latin-1 maps every byte to one character and back.
QString TextOfEntryName(const std::string& name);

// A text from the core, which joins entry names (8-bit) and paths (UTF-8 here): UTF-8 when the
// bytes are valid UTF-8, Latin-1 otherwise.
QString TextFromCore(const std::string& text);

// A status text from the core. Most begin with an entry's name and a blank; that name reads as the
// list shows it (TextOfEntryName), the rest as TextFromCore reads it. `entryNames` are the names
// to look for; the longest one that starts the text is taken.
QString StatusTextFromCore(const std::string& text, const std::vector<std::string>& entryNames);

// Paths travel in the file system's own encoding.
std::string PathToCore(const QString& path);
QString PathFromCore(const std::string& path);

// The text of the application's error box: the failure's message, followed by "." when its last
// character has a code above that of ".".
QString ErrorBoxText(const QString& message);

}  // namespace tarvex
