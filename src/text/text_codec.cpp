#include "text/text_codec.h"

namespace tarvex {

namespace {

constexpr char16_t StandInBase = 0x2400;
constexpr char16_t DeleteStandIn = 0x2421;

bool NeedsStandIn(std::uint8_t byte) {
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

QChar StandInFor(std::uint8_t byte) {
  return QChar(byte == 0x7F ? DeleteStandIn : static_cast<char16_t>(StandInBase + byte));
}

}  // namespace

QStringList EditorLinesOfBytes(std::span<const std::uint8_t> bytes) {
  QStringList lines;
  QString line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t byte = bytes[i];
    // A pair needs a byte after the CR: 41 0D 0A 42 gives "A" and "B", while a CR as the last byte
    // becomes U+240D.
    if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.append(line);
      line.clear();
      ++i;
    } else if (NeedsStandIn(byte)) {
      line.append(StandInFor(byte));
    } else {
      line.append(QChar(static_cast<char16_t>(byte)));
    }
  }
  // Appended even when empty: no bytes give one empty line, and a final CR LF leaves an empty last
  // line that brings the pair back on encoding.
  lines.append(line);
  return lines;
}

QString EditorTextOfBytes(std::span<const std::uint8_t> bytes) {
  return EditorLinesOfBytes(bytes).join(u'\n');
}

std::optional<std::vector<std::uint8_t>> BytesOfEditorLines(const QStringList& lines) {
  std::vector<std::uint8_t> bytes;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    if (n > 0) bytes.insert(bytes.end(), {'\r', '\n'});
    for (QChar c : lines[n]) {
      const char16_t code = c.unicode();
      if (code <= 0xFF) {
        bytes.push_back(static_cast<std::uint8_t>(code));
      } else if (code >= StandInBase && code < StandInBase + 0x20) {
        bytes.push_back(static_cast<std::uint8_t>(code - StandInBase));
      } else if (code == DeleteStandIn) {
        bytes.push_back(0x7F);
      } else {
        return std::nullopt;
      }
    }
  }
  return bytes;
}

}  // namespace tarvex
