#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvex {

// How the text of an entry passes through the editor and back without losing a byte.
//
// Every byte is one Latin-1 character, and CR LF is a line break. The bytes that a plain-text
// editor cannot hold as they are (control bytes other than TAB, a CR or LF that is not part of a
// CR LF pair, DEL) are shown as the matching character of the Control Pictures block
// (U+2400 + byte, U+2421 for DEL), which no Latin-1 byte produces; writing the text back turns each
// of them into its byte again. Loading an entry and writing it back unedited gives its bytes.

// The editor's lines for an entry's bytes.
QStringList EditorLinesOfBytes(std::span<const std::uint8_t> bytes);

// The lines joined as one text with "\n" between them, for QPlainTextEdit::setPlainText.
QString EditorTextOfBytes(std::span<const std::uint8_t> bytes);

// The bytes of the editor's lines, joined with CR LF. Nothing when a line holds a character that
// has no 8-bit form (neither Latin-1 nor a stand-in).
std::optional<std::vector<std::uint8_t>> BytesOfEditorLines(const QStringList& lines);

}  // namespace tarvex
