/*
 * Tests building an update pack from the open archive and applying it to another, driven through
 * the window's own menu actions. The fixture queues dialog answers in services, triggers the
 * action, and the tests then read the status text, the files on disk and the entries of the target
 * archive. Interruptions are injected by TActWhen, which acts once a condition on the shared
 * progress state holds, while the command is still running. Making a new window stands for a
 * restart, since the pack password is read only then.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "archive/undo_history.h"
#include "support/file_io.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "testsupport/settings_file.h"
#include "ui/entry_list.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// Bytes that deflate poorly, so that the zip writer reports many steps for them.
std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) {
    // Unsigned arithmetic wraps at 2^32, so a seed gives the same bytes on each call; the tests
    // rely on this when they call Entries again for the expected contents. The top byte is used
    // because the low bits of such a generator repeat after a few steps.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

class PackWindowTest : public TWindowTest {
 protected:
  std::vector<TNewEntry> Entries(std::uint32_t seed) {
    // The names do not depend on the seed, only the contents do. A pack built from Entries(1)
    // therefore matches all three entries of an archive made from Entries(7), and each replacement
    // shows in the bytes.
    return {{"A.DAT", Noise(300000, seed)},
            {"B.TXT", BytesOf("text " + std::to_string(seed))},
            {"C.DAT", Noise(300000, seed + 1)}};
  }

  // Builds a pack of every entry of the open archive through the window's F6 command.
  void Build(const std::string& pack) {
    for (int row = 0; row < window->LV->count(); ++row) {
      // The plain click on row 0 starts a new selection, and Ctrl adds each further row to it.
      ClickRow(row, row == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    // The name is queued before the trigger because the dialog takes its answer from this list
    // while the command runs. A name still queued afterwards means that the dialog was not shown.
    services->saveFiles.push_back(QString::fromStdString(pack));
    window->M_SaveQVKUpdatePack->trigger();
  }

  void Apply(const std::string& pack) {
    services->openFiles.push_back(QString::fromStdString(pack));
    window->M_LoadQVKUpdatePack->trigger();
  }

  // What the window showed when the interruption came.
  struct TSeen {
    // The defaults are the opposite of what a running command must show, and -1 is no valid
    // percentage, so a TSeen that was never filled fails the checks.
    bool progressMode = false;
    bool openEnabled = true;
    int percent = -1;
  };
  std::function<void()> Escape(TSeen& seen) {
    // seen is captured by reference and must outlive the returned function. The state is stored
    // before the key is sent, so that it is the state at the interruption and not after it.
    return [this, &seen] {
      Remember(seen);
      QTest::keyClick(window.get(), Qt::Key_Escape);
    };
  }
  void Remember(TSeen& seen) {
    seen.progressMode = window->SB->ProgressMode();
    seen.openEnabled = window->M_OpenWarDir->isEnabled();
    seen.percent = state.ProgressPercent;
  }
};

// The password is read from the settings once, at start-up: a change while the window runs takes
// effect at the next start.
TEST_F(PackWindowTest, BuildThenApplyWithThePasswordOfTheSettings) {
  // Written before MakeWindow, because a window made earlier would not pick this password up.
  WriteSettingString(SettingsBaseKey, "PackPassword", "Another secret");
  MakeWindow<TF_Main>();
  const auto source = Entries(1);
  OpenArchive(source, "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  Build(pack);
  EXPECT_EQ(Status(), QString::fromStdString("Update Pack CREATED! - " + pack));
  EXPECT_EQ(SizePanel(), "100%");
  EXPECT_FALSE(window->SB->ProgressMode());
  EXPECT_TRUE(window->M_OpenWarDir->isEnabled());
  EXPECT_EQ(services->saved.back().filter, "Tarvanix Data EX Update Pack|*.QVK");
  EXPECT_EQ(services->saved.back().defaultExtension, "QVK");
  EXPECT_EQ(services->saved.back().fileName, "Tarvex_UpPack.QVK");

  // The running window keeps the password it started with, so Apply below must still succeed. The
  // window made after that reads this value and must refuse the same pack.
  WriteSettingString(SettingsBaseKey, "PackPassword", "Wrong one");
  const std::string target = OpenArchive(Entries(7), "WAR2.DIR");
  Apply(pack);
  EXPECT_EQ(Status(), "Tarvanix WAR file Updated!");
  EXPECT_EQ(services->opened.back().filter, "Tarvanix Data EX Update Pack|*.QVK");
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(EntryBytesOf(target, index), source[static_cast<std::size_t>(index)].bytes) << index;
  }
  EXPECT_TRUE(window->LV->isEnabled());

  MakeWindow<TF_Main>();
  const std::string other = OpenArchive(Entries(7), "WAR3.DIR");
  Apply(pack);
  EXPECT_TRUE(Status().startsWith("Update Pack NOT APPLIED!")) << Status().toStdString();
  EXPECT_EQ(EntryBytesOf(other, 0), Entries(7)[0].bytes);
}

// A PackPassword that the start-up could not read stops both commands before their dialogs: no
// pack is made, no entry replaced, and the message says which setting, where, and what to do.
TEST_F(PackWindowTest, APasswordThatCannotBeReadStopsBothCommands) {
  OpenArchive(Entries(1), "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  Build(pack);
  ASSERT_EQ(Status(), QString::fromStdString("Update Pack CREATED! - " + pack));
  // The unquoted comma makes the value something other than a single text. The valid pack is built
  // before this line, so the refusal below comes from the setting and not from the pack.
  WriteSettingsFile(temp.path(), {"PackPassword=a,b"});
  MakeWindow<TF_Main>();
  const std::string target = OpenArchive(Entries(7), "WAR2.DIR");
  const QString message = QString::fromStdString(
      ": Cannot read the setting PackPassword in " + SettingsFileIn(temp.path()) +
      ": it is not a single text; quote it or set it again");

  Apply(pack);
  ASSERT_FALSE(services->messages.isEmpty());
  EXPECT_TRUE(services->messages.back().endsWith(message))
      << services->messages.back().toStdString();
  EXPECT_EQ(services->openFiles.size(), 1u) << "the open dialog was not shown";
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(EntryBytesOf(target, index), Entries(7)[static_cast<std::size_t>(index)].bytes)
        << index;
  }

  const std::string other = temp.file("OTHER.QVK");
  // Cleared so that the count of exactly one belongs to the build alone.
  services->messages.clear();
  Build(other);
  ASSERT_EQ(services->messages.size(), 1);
  EXPECT_TRUE(services->messages.back().endsWith(message))
      << services->messages.back().toStdString();
  EXPECT_EQ(services->saveFiles.size(), 1u) << "the save dialog was not shown";
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_FALSE(Status().startsWith("Update Pack CREATED!")) << Status().toStdString();
}

// The entries of an applied pack are one change: one Undo takes back every one of their marks.
TEST_F(PackWindowTest, UndoingAnAppliedPackEndsTheMarksOfAllItsEntries) {
  OpenArchive(Entries(1), "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  Build(pack);
  // The history is put in place before the second archive is opened, so that both the import and
  // the pack are recorded as changes to it.
  state.History = std::make_shared<TUndoHistory>(temp.file("cache"));
  OpenArchive(Entries(7), "WAR2.DIR");
  const std::string file = temp.file("new.dat");
  WriteFileBytes(file, BytesOf("new"));
  ClickRow(1);
  services->openFiles.push_back(QString::fromStdString(file));
  window->Command([this] { window->ImporttoSelectedEntry1->trigger(); });
  ASSERT_EQ(window->WrittenEntries(), std::set<std::int32_t>{1});
  Apply(pack);
  ASSERT_EQ(Status(), "Tarvanix WAR file Updated!");
  EXPECT_EQ(window->WrittenEntries(), (std::set<std::int32_t>{0, 1, 2}));
  window->Command([this] { window->M_Undo->trigger(); });
  // Undoing the pack takes back its three marks but not the import that came before it, so entry 1
  // stays marked until the second Undo.
  EXPECT_EQ(window->WrittenEntries(), std::set<std::int32_t>{1});
  window->Command([this] { window->M_Undo->trigger(); });
  EXPECT_TRUE(window->WrittenEntries().empty());
}

// A real key press reaching the window while the build runs, or the window being closed.
TEST_F(PackWindowTest, EscapeOrClosingAbortsTheBuildAndKeepsTheOldPack) {
  struct Row {
    const char* what;
    bool closeWindow;
    int fromPercent;  // the interruption comes once ProgressPercent lies in [from, to)
    int toPercent;
  };
  // Collecting entries takes the progress up to 50 and the zip writer the rest, so the first two
  // rows hit different phases. 0 and 100 are left out, so that the command is surely under way and
  // not yet finished.
  const Row rows[] = {
      {"Escape while the entries are collected", false, 1, 50},
      {"Escape while the zip writer adds DATA", false, 51, 100},
      {"closing the window", true, 1, 100},
  };
  OpenArchive(Entries(1));
  const std::string pack = temp.file("MOD.QVK");
  for (const Row& row : rows) {
    // Each round restores the old pack, so that the overwrite question comes up and the comparison
    // below can show that an aborted build left the file alone.
    WriteFileBytes(pack, BytesOf("the old pack"));
    TSeen seen;
    TActWhen interruption(
        [&] {
          return window->SB->ProgressMode() && state.ProgressPercent >= row.fromPercent &&
                 state.ProgressPercent < row.toPercent;
        },
        row.closeWindow ? std::function<void()>([&] {
          Remember(seen);
          EXPECT_FALSE(window->close());
        })
                        : Escape(seen));
    Build(pack);
    // If the progress never fell within the row's range, the build would run to its end and the
    // checks below would test no abort.
    ASSERT_TRUE(interruption.Acted()) << row.what;
    EXPECT_TRUE(seen.progressMode) << row.what;
    EXPECT_FALSE(seen.openEnabled) << row.what << ": other commands are held off";
    EXPECT_EQ(Status(), "ABORTED!") << row.what;
    // The size panel keeps the percentage reached when the interruption came.
    EXPECT_EQ(SizePanel(), QString::number(seen.percent) + "%") << row.what;
    EXPECT_FALSE(window->SB->ProgressMode()) << row.what;
    EXPECT_TRUE(window->M_OpenWarDir->isEnabled()) << row.what;
    EXPECT_EQ(ReadFileBytes(pack), BytesOf("the old pack")) << row.what;
    EXPECT_EQ(services->questions.back(), "Tarvanix Data EX v0.97: Overwrite?");
    std::vector<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(temp.path())) {
      if (file.is_regular_file()) left.push_back(file.path().filename().string());
    }
    // Directory iteration has no specified order, hence the sort. Finding just these two names
    // shows that no partly written file stays behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"MOD.QVK", "WAR1.DIR"})) << row.what;
  }
  EXPECT_TRUE(exitCodes.empty()) << "closing during the command does not end the program";
  EXPECT_TRUE(window->isVisible());
}

TEST_F(PackWindowTest, EscapeWhileApplyingKeepsTheEntriesAlreadyReplaced) {
  const auto source = Entries(1);
  OpenArchive(source, "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  Build(pack);
  const std::string target = OpenArchive(Entries(7), "WAR2.DIR");
  TSeen seen;
  // 66 %: the first of the three records has been applied.
  TActWhen interruption([&] { return window->SB->ProgressMode() && state.ProgressPercent >= 66; },
                        Escape(seen));
  Apply(pack);
  ASSERT_TRUE(interruption.Acted());
  // The condition accepts 66 or more, so this exact check shows that the interruption came right
  // after the first record and not after a later one.
  EXPECT_EQ(seen.percent, 66);
  EXPECT_EQ(Status(), "ABORTED!");
  // Unlike an aborted build, an aborted apply is not rolled back: entry 0 has the pack's bytes,
  // while 1 and 2 still have their own.
  EXPECT_EQ(EntryBytesOf(target, 0), source[0].bytes);
  EXPECT_EQ(EntryBytesOf(target, 1), Entries(7)[1].bytes);
  EXPECT_EQ(EntryBytesOf(target, 2), Entries(7)[2].bytes);
  EXPECT_TRUE(window->LV->isEnabled());
}

// A pack of entries the archive lacks: after the pack is read the window asks whether to add
// them; No leaves the archive's entries as the pack found them, Yes adds them, and one Undo takes
// the whole pack back.
TEST_F(PackWindowTest, EntriesTheArchiveLacksAreAddedWhenTheUserSaysSo) {
  state.History = std::make_shared<TUndoHistory>(temp.file("cache"));
  MakeWindow<TF_Main>();
  OpenArchive({{"B.TXT", BytesOf("new text")}, {"NEW.DAT", BytesOf("new")}}, "WARNEW.DIR");
  const std::string pack = temp.file("MOD.QVK");
  Build(pack);
  const std::vector<TNewEntry> old = {{"B.TXT", BytesOf("old text")}};
  // No comes before Yes, so that the archive open after the loop is the one that gained an entry,
  // which the final Undo must remove.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    const std::string target = OpenArchive(old, yes ? "WARYES.DIR" : "WARNO.DIR");
    // Cleared after the archive is opened, so that the count of one covers only what Apply asks.
    services->questions.clear();
    services->answer = yes;
    Apply(pack);
    ASSERT_EQ(services->questions.size(), 1);
    EXPECT_EQ(services->questions[0].toStdString(),
              std::string(ProductTitle) + ": 1 entry of this pack is not in the archive: add it?");
    EXPECT_EQ(EntryBytesOf(target, 0), BytesOf("new text"));
    EXPECT_EQ(window->LV->count(), yes ? 2 : 1);
    EXPECT_EQ(Status(),
              yes ? "Tarvanix WAR file Updated! - 1 entry added" : "Tarvanix WAR file Updated!");
    if (yes) {
      EXPECT_EQ(EntryBytesOf(target, 1), BytesOf("new"));
    }
  }
  window->Command([this] { window->M_Undo->trigger(); });
  EXPECT_EQ(window->LV->count(), 1);
  // The two entries are the replaced B.TXT and the added NEW.DAT, undone together as one change.
  EXPECT_EQ(Status().toStdString(), "Load QVK Update Pack (2 entries) undone");
}

}  // namespace
}  // namespace tarvex::testing
