#include "ui/text_codec.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "ui/text_editor.h"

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

}  // namespace
}  // namespace tarvex::testing
