// Any bytes of a text entry come back unchanged from the editor's text: as lines, and as the one
// text the editor holds, split again at its line breaks.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
  const auto fromLines = tarvex::BytesOfEditorLines(tarvex::EditorLinesOfBytes(bytes));
  if (!fromLines || *fromLines != expected) __builtin_trap();
  const QString text = tarvex::EditorTextOfBytes(bytes);
  const auto fromText = tarvex::BytesOfEditorLines(text.split(QLatin1Char('\n')));
  if (!fromText || *fromText != expected) __builtin_trap();
  return 0;
}
