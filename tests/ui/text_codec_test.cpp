#include "text/text_codec.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "ui/text_editor.h"
#include "ui/ui_text.h"

namespace tarvex::testing {
namespace {

TEST(TextCodecTest, CrLfIsTheLineBreakAndOtherControlBytesHaveStandIns) {
  const auto lines = EditorLinesOfBytes(BytesOf(std::string("a\tb\r\nc\nd\re\0f\x7F", 13)));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "a\tb");
  EXPECT_EQ(lines[1], QString::fromUtf8("c\u240Ad\u240De\u2400f\u2421"));
}

TEST(TextCodecTest, EveryByteSequenceComesBackThroughTheEditor) {
  std::vector<std::uint8_t> bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  const std::vector<std::vector<std::uint8_t>> rows = {
      {}, BytesOf("\r\n"), BytesOf("\r\n\r\n"), BytesOf("\n\r"), BytesOf("x\r"), bytes};
  TTextEditor editor(nullptr);
  for (const auto& row : rows) {
    editor.setPlainText(EditorTextOfBytes(row));
    EXPECT_EQ(BytesOfEditorLines(editor.Lines()), row);
  }
}

TEST(TextCodecTest, CharactersWithoutAnEightBitFormAreRefused) {
  EXPECT_EQ(BytesOfEditorLines({QString::fromUtf8("price \u20AC")}), std::nullopt);
  EXPECT_EQ(BytesOfEditorLines({QString::fromUtf8("\u2400"), "b"}),
            BytesOf(std::string("\0\r\nb", 4)));
}

// The name that starts a status text reads byte for byte; what follows it reads as UTF-8 where it
// is valid UTF-8 (paths).
TEST(StatusTextTest, TheLeadingEntryNameReadsByteForByte) {
  const std::vector<std::string> names = {"\xC3\xA9", "\xC3\xA9X.DAT"};
  const std::pair<std::string, QString> rows[] = {
      {"\xC3\xA9X.DAT Saved to /d/\xC3\xBC",
       QString::fromUtf8("\u00C3\u00A9X.DAT Saved to /d/\u00FC")},
      {"\xC3\xA9 Sound", QString::fromUtf8("\u00C3\u00A9 Sound")},
      // Not followed by a blank, or not at the start: not a name.
      {"\xC3\xA9X.DATA Sound", QString::fromUtf8("\u00E9X.DATA Sound")},
      {"File /d/\xC3\xA9X.DAT NOT FOUND!", QString::fromUtf8("File /d/\u00E9X.DAT NOT FOUND!")},
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(StatusTextFromCore(text, names), shown) << text;
}

}  // namespace
}  // namespace tarvex::testing
