/*
 * Converts between the core's byte strings and QString. TextFromCore falls back on TextOfEntryName
 * for bytes that are not UTF-8, and StatusTextFromCore splits a text between the two.
 */
#include "ui/ui_text.h"

#include <QFile>
#include <QStringDecoder>

namespace tarvex {

QString TextOfEntryName(const std::string& name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString TextFromCore(const std::string& text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!utf8.hasError()) return decoded;
  return TextOfEntryName(text);
}

QString StatusTextFromCore(const std::string& text, const std::vector<std::string>& entryNames) {
  std::size_t nameLength = 0;
  for (const std::string& name : entryNames) {
    // The size test keeps text[name.size()] in range. With names "A" and "A B", the text "A B
    // saved" gives length 3, and " saved" keeps its blank.
    if (name.size() > nameLength && text.size() > name.size() && text[name.size()] == ' ' &&
        text.compare(0, name.size(), name) == 0) {
      nameLength = name.size();
    }
  }
  if (nameLength == 0) return TextFromCore(text);
  return TextOfEntryName(text.substr(0, nameLength)) + TextFromCore(text.substr(nameLength));
}

std::string PathToCore(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString PathFromCore(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

QString ErrorBoxText(const QString& message) {
  // "Failed" ends in a code above 46 and becomes "Failed."; "Failed!" ends in 33 and stays as it
  // is.
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

}  // namespace tarvex
