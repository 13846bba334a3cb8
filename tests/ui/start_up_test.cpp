/*
 * Checks the main window from its first display through opening archives to its exit, with the
 * message boxes and the About box on the way. The fixture's services object takes the place of
 * real dialogs: a test queues the files to choose in openFiles and reads back what was asked or
 * shown. Exit codes are collected in exitCodes instead of ending the process. What the window
 * reads while it is being built can be tested only by preparing it first and then calling
 * MakeWindow for a fresh window.
 */
#include "ui/start_up.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "widgets/about_box.h"
#include "widgets/active_label.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

using StartUpTest = TWindowTest;

TEST_F(StartUpTest, AFirstStartShowsAnEmptyWindow) {
  EXPECT_EQ(window->windowTitle(), "Tarvanix Data EX v0.97");
  EXPECT_EQ(QCoreApplication::applicationName(), "Tarvanix DATA EX by Ostrel");
  EXPECT_EQ(window->LV->count(), 0);
  EXPECT_FALSE(window->img->HasPicture());
  EXPECT_FALSE(window->P_M->isVisible());
  // A child counts as visible only while its window is shown, so this line gives the hidden checks
  // around it their meaning.
  EXPECT_TRUE(window->ScrollImg->isVisible());
  EXPECT_EQ(window->ScrollImg->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(window->SB->height(), 19);
  EXPECT_FALSE(window->B_ReloadTXt->isVisible());
  // The icons are hidden until needed, yet their 16 by 16 pictures are loaded from the start.
  for (QLabel* icon : {window->I_bmp, window->I_all, window->I_wav, window->I_TXT, window->I_PCX}) {
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->pixmap().size(), QSize(16, 16));
  }
}

TEST_F(StartUpTest, TheProgramIconComesInEveryThemeSize) {
  const QIcon icon = ProgramIcon();
  // Both checks are needed: QIcon scales a larger picture down on request, so pixmap(22) could
  // succeed with only a 24 pixel picture, while availableSizes tells which sizes are really there.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
  }
}

// A desktop finds the window's entry and metainfo by the name the window gives: the three must
// agree (the tests run in the source folder).
TEST_F(StartUpTest, TheDesktopFileNameIsTheMetainfoIdAndItsLaunchable) {
  const QString id = DesktopFileName();
  EXPECT_TRUE(QFile::exists(QStringLiteral("packaging/%1.desktop").arg(id))) << id.toStdString();
  QFile metainfo(QStringLiteral("packaging/%1.metainfo.xml").arg(id));
  ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly)) << id.toStdString();
  const QString text = QString::fromUtf8(metainfo.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("<id>%1</id>").arg(id)));
  EXPECT_TRUE(text.contains(
      QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(id)));
}

TEST_F(StartUpTest, OpeningAnArchiveNamesItInTheCaption) {
  OpenArchive({{"A.DAT", {}}, {"B.DAT", {}}}, "WAR7.DIR");
  // The caption takes the file's name without its folder and puts it before the program's title.
  EXPECT_EQ(window->windowTitle(), "WAR7.DIR - Tarvanix Data EX v0.97");
  EXPECT_EQ(Status(), "2 Entry Found");
  EXPECT_EQ(services->opened.back().filter, "Tarvanix DIR Data File|*.dir");
}

// The window lists the first 3000 entries of a longer directory and says, once, how many
// records it did not read.
TEST_F(StartUpTest, ADirectoryLongerThanTheTableIsListedInPartAndSaidOnce) {
  // One record past 3000 gives the singular; 30000 - 3000 leaves 27000 and the plural.
  const std::pair<std::size_t, const char*> cases[] = {{3001, "1 record not read"},
                                                       {30000, "27000 records not read"}};
  for (const auto& [records, unread] : cases) {
    SCOPED_TRACE(records);
    // Emptied in each round, so that a size of 1 below means one message for this archive.
    services->messages.clear();
    const std::string path = temp.file("WARLONG.DIR");
    WriteFileBytes(path, LongDirectoryArchive(records));
    services->openFiles.push_back(QString::fromStdString(path));
    window->Command([this] { window->OpenWarDIR(); });
    EXPECT_EQ(window->LV->count(), 3000);
    EXPECT_EQ(Status(), QStringLiteral("3000 Entry Found - ") + unread);
    ASSERT_EQ(services->messages.size(), 1);
    EXPECT_TRUE(services->messages[0].contains(
        "WARLONG.DIR: the directory goes on past the 3000 entries the table holds; "))
        << services->messages[0].toStdString();
    // The last row the table holds, 2999 counted from 0, can be selected, and doing so does not
    // repeat the message.
    ClickRow(2999);
    EXPECT_EQ(services->messages.size(), 1);
  }
  // A directory that fits brings no message, so the count stays at the 1 left by the last round,
  // and the status text loses its addition.
  OpenArchive({{"A.DAT", {}}});
  EXPECT_EQ(Status(), "1 Entry Found");
  EXPECT_EQ(services->messages.size(), 1);
}

TEST_F(StartUpTest, ARecentFileOpensWithoutTheDialog) {
  const std::string first = OpenArchive({{"A.DAT", {}}}, "WAR1.DIR");
  const std::string second = temp.file("WAR2.DIR");
  WriteArchive(second, {{"B.DAT", {}}, {"C.DAT", {}}});
  // GONE.DIR is never written; the archive opened before must stay open when its name is chosen.
  window->Command([&] { window->OpenWarDIRfromMRU(nullptr, temp.file("GONE.DIR")); });
  EXPECT_EQ(state.WarFileName, first) << "a name whose file is gone opens nothing";
  window->Command([&] { window->OpenWarDIRfromMRU(nullptr, second); });
  EXPECT_EQ(state.WarFileName, second);
  EXPECT_EQ(window->LV->count(), 2);
  // The one dialog counted is that of OpenArchive at the top; neither recent name added another.
  EXPECT_EQ(services->opened.size(), 1u) << "no dialog";
}

TEST_F(StartUpTest, ExitAndClosingTheWindowEndTheSameWayWithCodeZero) {
  window->M_Exit->trigger();
  EXPECT_EQ(exitCodes, std::vector<int>{0});
  window->close();
  EXPECT_EQ(exitCodes, std::vector<int>{0}) << "the shut-down runs once";

  // The first window has already shut down, so closing by itself is tried on a new one, with the
  // codes of the first cleared away.
  MakeWindow<TF_Main>();
  exitCodes.clear();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(StartUpTest, TheMessageLoopEndsWithCodeZero) {
  // Here the window really ends the event loop instead of noting the code.
  window->EndProcess = [](int code) { QCoreApplication::exit(code); };
  // The exit has to wait until the loop runs: QCoreApplication::exit does nothing before exec, and
  // the loop would then never end.
  QTimer::singleShot(0, window.get(), [this] { window->M_Exit->trigger(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(StartUpTest, TheErrorBoxAddsAFullStopAfterALetter) {
  // The rows show the rule: a letter or a slash at the end gets a full stop, while "!" and "."
  // stay as they are.
  const std::pair<const char*, const char*> rows[] = {
      {"Stream read error", "Stream read error."},
      {"Cannot open file /tmp/x/WAR1.DIR", "Cannot open file /tmp/x/WAR1.DIR."},
      {"Disk full!", "Disk full!"},
      {"Ends with a dot.", "Ends with a dot."},
      {"Ends with a slash/", "Ends with a slash/."}};
  for (const auto& [message, shown] : rows) {
    window->ShowErrorBox(message);
    EXPECT_EQ(services->errors.back(), QString("Tarvanix DATA EX by Ostrel: ") + shown);
  }
}

TEST_F(StartUpTest, QuestionsAndMessagesHaveTheirCaptions) {
  EXPECT_TRUE(window->AskYesNo("Overwrite?"));
  EXPECT_EQ(services->questions.back(), "Tarvanix Data EX v0.97: Overwrite?");
  window->ShowAppMessage("You must select at least one files to build an Update Pack.");
  EXPECT_TRUE(services->messages.back().endsWith(
      ": You must select at least one files to build an Update Pack."));
  // The caption of a message starts with the name of the running program, here the test binary; a
  // question carries the product title instead.
  EXPECT_TRUE(services->messages.back().startsWith("ui_tests"));
}

TEST_F(StartUpTest, F1ShowsTheAboutBoxMadeOnceAtStartUp) {
  TF_About* about = window->F_About;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->parent(), window.get());
  EXPECT_FALSE(about->isVisible());
  bool modal = false;
  // The hook runs while a box is up, the one moment at which its modality and its identity with
  // F_About can be seen.
  services->whileModal = [&](QDialog& dialog) { modal = &dialog == about && dialog.isModal(); };
  window->M_About->trigger();
  EXPECT_TRUE(modal);
  window->M_Info->trigger();
  // Two menu items lead to the same box, so its title is recorded twice while the pointer stays
  // the same.
  EXPECT_EQ(services->modals, QStringList({"About...", "About..."}));
  EXPECT_EQ(window->F_About, about);
}

TEST_F(StartUpTest, TheAboutBoxLinksToTheAddressesOfTheSettings) {
  // Written before MakeWindow because the box is made along with the window; the fixture's first
  // window was built without these values.
  WriteSettingString(SettingsBaseKey, "HomePageUrl", "https://mods.example.net/");
  WriteSettingString(SettingsBaseKey, "AuthorMailAddress", "someone@mods.example.net");
  MakeWindow<TF_Main>();
  EXPECT_EQ(window->F_About->OAL_URL->text(), "https://mods.example.net/");
  // The page address serves as both text and command, while the mail address is wrapped in a
  // mailto command with the program's title as subject.
  EXPECT_EQ(window->F_About->OAL_URL->CmdExec, "https://mods.example.net/");
  EXPECT_EQ(window->F_About->OAL_NAME->CmdExec,
            "mailto:someone@mods.example.net?Subject=Tarvanix Data EX v0.97");
}

}  // namespace
}  // namespace tarvex::testing
