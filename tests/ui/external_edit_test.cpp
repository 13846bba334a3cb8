/*
 * Takes entries out to another program and back: an entry is handed out as a file, the file is
 * changed the way an editor would change it, and the window asks whether to bring the change into
 * the archive. EditExternally starts the trip and Asked runs the event loop, without which no
 * question can arrive. The fixture's services object holds both the answer to give and the
 * questions asked, so a test sets the answer before it writes the file and clears the questions
 * before it waits for the next one. Most results are read back from the archive on disk.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <filesystem>

#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/external_edits.h"
#include "ui/picture_view.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// Asked compares the end of a question after ": ", so whatever the window puts before that is left
// out here.
constexpr const char* NoteQuestion = "Bring the changes to NOTE.TXT back into the archive?";

QImage Filled(Qt::GlobalColor colour) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(colour);
  return picture;
}

class ExternalEditTest : public TWindowTest {
 protected:
  // The tests rely on this order: entry 0 is a text, entry 1 a picture that reads, and entry 2 a
  // PCX whose bytes are no picture.
  std::string OpenNotes(const std::string& name = "WAR1.DIR") {
    return OpenArchive({{"NOTE.TXT", BytesOf("old text")},
                        {"PIC.BMP", FileOf(Filled(Qt::red))},
                        {"BAD.PCX", BytesOf("\x0A not a picture")}},
                       name);
  }
  // Edit Externally on entry `index`: the file it was handed out as.
  std::string EditExternally(int index) {
    // The entry index serves as the row number, which holds as long as the list is neither sorted
    // nor filtered.
    ClickRow(index);
    const qsizetype before = services->localFiles.size();
    window->Command([this] { window->M_EditExternally->trigger(); });
    // Exactly one more file must have been handed out. Otherwise the path is empty, which callers
    // check before they use it.
    if (services->localFiles.size() != before + 1) return {};
    return services->localFiles.back().toStdString();
  }
  // Lets events through until `question` is asked, or a while has passed.
  bool Asked(const QString& question, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
      // This returns as soon as nothing is pending, so the loop keeps polling until the deadline.
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      for (const QString& asked : services->questions) {
        // The whole list is searched on every pass, so a question left from an earlier save would
        // match at once. That is why tests clear the list between saves.
        if (asked.endsWith(": " + question)) return true;
      }
    }
    return false;
  }
};

TEST_F(ExternalEditTest, ASavedTextComesBackOnYesAndCanBeUndone) {
  const std::string archive = OpenNotes();
  const std::string file = EditExternally(0);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::filesystem::path(file).filename(), "NOTE.TXT");
  EXPECT_EQ(ReadFileBytes(file), BytesOf("old text"));
  EXPECT_TRUE(Status().startsWith("NOTE.TXT Opened in another program: "));
  // The mask keeps only the read, write and execute bits of owner, group and others, so the folder
  // must be exactly 0700.
  EXPECT_EQ(std::filesystem::status(std::filesystem::path(file).parent_path()).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "the folder is the user's own";

  // The answer has to be in place before the file changes, because the question is put and
  // answered inside Asked.
  services->answer = true;
  WriteFileBytes(file, BytesOf("new text, saved by the editor"));
  ASSERT_TRUE(Asked(NoteQuestion));
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("new text, saved by the editor"));
  EXPECT_EQ(window->WrittenEntries().count(0), 1u);
  ASSERT_TRUE(window->M_Undo->isEnabled());
  window->Command([this] { window->M_Undo->trigger(); });
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("old text"));

  // No leaves the archive as it is, and the same bytes are not offered again.
  services->questions.clear();
  services->answer = false;
  WriteFileBytes(file, BytesOf("declined"));
  ASSERT_TRUE(Asked(NoteQuestion));
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("old text"));
  services->questions.clear();
  // The file is not written again here, so this wait runs its full second. The timeout is short
  // because the expected result is that nothing comes.
  EXPECT_FALSE(Asked(NoteQuestion, 1000));
}

TEST_F(ExternalEditTest, SeveralSelectedEntriesAreEachHandedOut) {
  OpenArchive({{"NOTE.TXT", BytesOf("a")}, {"UNITS.STR", BytesOf("b")}, {"PIC.BMP", {}}});
  ClickRow(0);
  ClickRow(1, Qt::ControlModifier);
  window->Command([this] { window->M_EditExternally->trigger(); });
  // PIC.BMP is not selected, so three entries give two files.
  ASSERT_EQ(services->localFiles.size(), 2);
  EXPECT_TRUE(services->localFiles[0].endsWith("/NOTE.TXT"));
  EXPECT_TRUE(services->localFiles[1].endsWith("/UNITS.STR.txt"))
      << "a text gets the extension the desktop knows";
  EXPECT_EQ(ReadFileBytes(services->localFiles[1].toStdString()), BytesOf("b"));
}

TEST_F(ExternalEditTest, AFileReplacedByRenameIsFollowed) {
  const std::string archive = OpenNotes();
  const std::string file = EditExternally(0);
  ASSERT_FALSE(file.empty());
  services->answer = true;
  // A rename puts a different file under the same path. Two rounds are needed: a watch that held
  // on to the file and not the path could report the first save and miss the second.
  for (const char* text : {"first save", "second save"}) {
    services->questions.clear();
    const std::string written = file + ".new";
    WriteFileBytes(written, BytesOf(text));
    std::filesystem::rename(written, file);
    ASSERT_TRUE(Asked(NoteQuestion)) << text;
    EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf(text));
  }
}

// The "program" is a script set in the settings: run without a shell, its arguments as set and
// the file's path as one more, a path with a space in it included.
TEST_F(ExternalEditTest, TheCommandInTheSettingsEditsTheFile) {
  const std::string archive = OpenNotes();
  const std::string script = temp.file("my editor.sh");
  const std::string arguments = temp.file("arguments");
  // The script writes each argument on a line of its own, so an argument split at a space would
  // show as an extra line. It then overwrites its second argument, which is the entry's file
  // because --wait comes first.
  WriteFileBytes(script, BytesOf("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + arguments +
                                 "\"\nprintf 'edited by the script' > \"$2\"\n"));
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The inner quotes keep the script's path, which has a space in it, together as one word.
  WriteSettingString(SettingsBaseKey, "ExternalEditor", "\"" + script + "\" --wait");
  services->answer = true;
  ClickRow(0);
  window->Command([this] { window->M_EditExternally->trigger(); });
  // With a command set, the file goes to that command and is not passed to the services as well.
  EXPECT_TRUE(services->localFiles.isEmpty());
  ASSERT_TRUE(Asked(NoteQuestion));
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("edited by the script"));
  // The script writes this list before it edits the file, so the list is complete once the
  // question has been asked.
  const auto said = ReadFileBytes(arguments);
  const QStringList lines =
      QString::fromUtf8(reinterpret_cast<const char*>(said.data()), qsizetype(said.size()))
          .split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "--wait");
  EXPECT_TRUE(lines[1].endsWith("/NOTE.TXT"));

  // A program that cannot be started is told, and nothing is asked.
  WriteSettingString(SettingsBaseKey, "ExternalEditor", temp.file("no such editor"));
  window->Command([this] { window->M_EditExternally->trigger(); });
  EXPECT_TRUE(Status().contains("Not Opened")) << Status().toStdString();
}

TEST_F(ExternalEditTest, AFileChangedWhileItsArchiveIsClosedIsOfferedWhenItOpens) {
  const std::string first = OpenNotes();
  const std::string file = EditExternally(0);
  ASSERT_FALSE(file.empty());
  // Opening a second archive closes the first. It has an entry of the same name, which shows below
  // that the change goes back to the right archive.
  OpenNotes("WAR2.DIR");
  services->answer = true;
  WriteFileBytes(file, BytesOf("changed meanwhile"));
  EXPECT_FALSE(Asked(NoteQuestion, 1000)) << "the watch ended with its archive";
  // The file is not touched again: opening its archive is enough to bring the question up.
  services->openFiles.push_back(QString::fromStdString(first));
  window->Command([this] { window->OpenWarDIR(); });
  ASSERT_TRUE(Asked(NoteQuestion));
  EXPECT_EQ(EntryBytesOf(first, 0), BytesOf("changed meanwhile"));
  EXPECT_EQ(EntryBytesOf(temp.file("WAR2.DIR"), 0), BytesOf("old text"));

  // At exit the files handed out go.
  window->ExitProc();
  EXPECT_FALSE(std::filesystem::exists(file));
  // The folder made for the file must go too, not just the file in it.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path()));
}

TEST_F(ExternalEditTest, PicturesComeBackThroughImportPicturesChecks) {
  const std::string archive = OpenNotes();
  services->answer = true;
  const std::string bmp = EditExternally(1);
  ASSERT_FALSE(bmp.empty());
  EXPECT_EQ(std::filesystem::path(bmp).filename(), "PIC.BMP");
  EXPECT_EQ(ReadFileBytes(bmp), EntryBytesOf(archive, 1));
  // The new picture has the same size and only another colour, so the pixel checked below tells
  // which of the two is shown.
  WriteFileBytes(bmp, FileOf(Filled(Qt::blue)));
  ASSERT_TRUE(Asked("Bring the changes to PIC.BMP back into the archive?"));
  EXPECT_EQ(window->WrittenEntries().count(1), 1u);
  const QImage shown = window->ShownPictureOf(1);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::blue));

  // A PCX that no longer reads is refused before anything is asked.
  const std::string pcx = EditExternally(2);
  ASSERT_FALSE(pcx.empty());
  const auto before = EntryBytesOf(archive, 2);
  services->questions.clear();
  WriteFileBytes(pcx, BytesOf("\x0A still not a picture"));
  QDeadlineTimer deadline(10000);
  // The refusal shows only in the status bar, so the loop waits for that text. If it never comes,
  // the deadline ends the loop and the check after it fails.
  while (!Status().contains("Not Imported") && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(Status(), "BAD.PCX Not Imported: the picture cannot be read");
  EXPECT_TRUE(services->questions.isEmpty());
  EXPECT_EQ(EntryBytesOf(archive, 2), before);
}

}  // namespace
}  // namespace tarvex::testing
