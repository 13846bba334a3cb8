/*
 * Checks how settings are stored, read back and defaulted, and which failures raise
 * TSettingsError. The fixture points the settings functions at a temporary folder through an
 * environment variable; the tests then go through those functions, or write the store file
 * directly to produce contents the functions would not write themselves. Window settings fall back
 * to defaults where a value cannot be used, while the pack password reports the error instead. On
 * Windows a second fixture runs without that variable and looks at the registry.
 */
#include "support/settings.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/folders.h"
#include "testsupport/settings_file.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own folder and
// starts without a store file.
class SettingsTest : public ::testing::Test {
 protected:
  // This must come before the first settings call of a test, or that call would use the store
  // outside the temporary folder.
  void SetUp() override { ::setenv(SettingsFolderVariable, dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv(SettingsFolderVariable); }

  std::string StoreFile() const { return dir.path() + "/Ostrel/Tarvanix Data EX.conf"; }
  // Opens the same store directly through Qt, so that tests can see key paths and value types that
  // the settings functions hide. QSettings cannot be copied; returning it as a temporary builds it
  // in the caller's place.
  QSettings Raw() const {
    return QSettings(QString::fromStdString(StoreFile()), QSettings::IniFormat);
  }

  testing::TTempDir dir;
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  const TWindowSettings settings = LoadWindowSettings();
  EXPECT_EQ(settings.OpenFolder, ProgramDirectory());
  EXPECT_EQ(settings.ListWidth, 180);
  EXPECT_EQ(settings.Dims, (TFormRect{10, 10, 400, 400}));
  EXPECT_TRUE(ReadSettingValues(RecentFilesKey()).empty());
  EXPECT_EQ(PackPassword(), "QqVvBbXxJjHhGgYy");
  EXPECT_EQ(AuthorMailLink(), "mailto:ostrel@tarvex.example.org?Subject=Tarvanix Data EX v0.97");
  // Reading writes nothing.
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

TEST_F(SettingsTest, ShutDownValuesComeBackAtTheNextStart) {
  // The negative left edge, as on a screen to the left of the main one, must survive the trip
  // through text.
  const TWindowSettings saved{"/home/player/war files/", 250, {-20, 30, 1024, 700}};
  SaveWindowSettings(saved);
  const TWindowSettings loaded = LoadWindowSettings();
  EXPECT_EQ(loaded.OpenFolder, saved.OpenFolder);
  EXPECT_EQ(loaded.ListWidth, 250);
  EXPECT_EQ(loaded.Dims, saved.Dims);
  // Under the key paths, every value as text.
  QSettings raw = Raw();
  // Qt separates groups with / and the key constants use backslashes, so the same place is spelled
  // differently here and in FormDimsKey below.
  const QVariant split = raw.value("Software/Ostrel/Tarvanix Data EX/SPLIT");
  EXPECT_EQ(split.typeId(), QMetaType::QString);
  EXPECT_EQ(split.toString(), "250");
  EXPECT_EQ(raw.value("Software/Ostrel/Tarvanix Data EX/F_Main - Dims/Width").toString(), "1024");
  EXPECT_EQ(FormDimsKey("F_Main"), "\\Software\\Ostrel\\Tarvanix Data EX\\F_Main - Dims\\");
}

TEST_F(SettingsTest, IntegersFromText) {
  // The whole text must be a 32-bit number with at most one sign, or the default 180 comes back.
  // So " 5", "12x" and "+-5" give 180, as does 2147483648, one above the largest value, while
  // -2147483648 still fits.
  const std::pair<std::string, std::int32_t> cases[] = {
      {"250", 250},        {"abc", 180}, {"", 180},
      {"-5", -5},          {"+7", 7},    {" 5", 180},
      {"2147483648", 180}, {"12x", 180}, {"-2147483648", INT32_MIN},
      {"+-5", 180}};
  for (const auto& [text, expected] : cases) {
    WriteSettingString(SettingsBaseKey, "SPLIT", text);
    EXPECT_EQ(ReadSettingInteger(SettingsBaseKey, "SPLIT", 180), expected) << text;
  }
}

TEST_F(SettingsTest, TextsAsStored) {
  // A stored empty text counts as a value, so the default is not used.
  WriteSettingString(SettingsBaseKey, "O_DIR", "");
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "");
  // The 12 bytes are 7 for C:\GAME, one NUL and 4 for junk; only the part before the NUL comes
  // back.
  WriteSettingString(SettingsBaseKey, "O_DIR", std::string("C:\\GAME\0junk", 12));
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "C:\\GAME");
  // Commas, semicolons, quotes, = and @ can carry meaning in Qt's INI format, so this text shows
  // that they are escaped on the way in and out.
  WriteSettingString(SettingsBaseKey, "O_DIR", "a, b = @c;\"d\"");
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "a, b = @c;\"d\"");
}

TEST_F(SettingsTest, ValueOfAnotherTypeIsAnError) {
  // The temporary QSettings writes its change to the file when it is destroyed at the end of this
  // statement, before the read below.
  Raw().setValue("Software/Ostrel/Tarvanix Data EX/O_DIR", QStringList{"a", "b"});
  try {
    ReadSettingString(SettingsBaseKey, "O_DIR", "");
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'O_DIR'");
  }
  // The window settings take the default for the same value instead of passing the error on.
  EXPECT_EQ(LoadWindowSettings().OpenFolder, ProgramDirectory());
}

// Only a PackPassword that is not there gives the default: the default in place of a password
// that could not be read would build packs that anyone can open.
TEST_F(SettingsTest, PackPasswordAsTheFileHoldsIt) {
  const std::string notText = "Cannot read the setting PackPassword in " +
                              testing::SettingsFileIn(dir.path()) +
                              ": it is not a single text; quote it or set it again";
  // A row with an empty error expects the password to be returned; any other row expects a throw
  // with exactly that text.
  struct Row {
    const char* what;
    std::vector<std::string> values;
    std::string password;
    std::string error;
  };
  // The values are lines as they stand in the file. Qt splits an unquoted a,b into a list of two,
  // while the quoted form stays one text.
  const Row rows[] = {
      {"not set", {"HomePageUrl=https://mods.example.org/"}, DefaultPackPassword, ""},
      {"plain", {"PackPassword=Open sesame"}, "Open sesame", ""},
      {"quoted comma", {"PackPassword=\"a,b\""}, "a,b", ""},
      {"empty, which the pack commands refuse", {"PackPassword="}, "", ""},
      {"unquoted comma: a list", {"PackPassword=a,b"}, "", notText},
      {"another type", {"PackPassword=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"}, "", notText},
      {"no value", {"PackPassword=@Invalid()"}, "", notText},
  };
  for (const Row& row : rows) {
    testing::WriteSettingsFile(dir.path(), row.values);
    try {
      EXPECT_EQ(PackPassword(), row.password) << row.what;
      // Reached only when nothing was thrown, so a row that expects an error fails here.
      EXPECT_EQ(row.error, "") << row.what << ": no error";
    } catch (const TSettingsError& error) {
      EXPECT_EQ(error.what(), row.error) << row.what;
    }
  }
}

TEST_F(SettingsTest, PackPasswordOfAStoreThatCannotBeRead) {
  const std::string cannotRead =
      "Cannot read the setting PackPassword in " + testing::SettingsFileIn(dir.path()) + ": ";
  // An unclosed section name: Qt still finds the values before it, and a value it finds is used.
  testing::WriteSettingsFile(dir.path(), {"PackPassword=Found"});
  // Appending keeps the password line ahead of the damaged one, and the temporary stream closes
  // the file before it is read.
  std::ofstream(StoreFile(), std::ios::app) << "[Damaged\n";
  EXPECT_EQ(PackPassword(), "Found");
  // Now no password precedes the damaged line, so it cannot be told whether one was set, and an
  // error takes the place of the default.
  testing::WriteSettingsFile(dir.path(), {});
  std::ofstream(StoreFile(), std::ios::app) << "[Damaged\n";
  try {
    PackPassword();
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_EQ(error.what(), cannotRead + "the file has a line that is not a setting; mend it");
  }
  std::filesystem::remove(StoreFile());
  std::filesystem::create_directories(StoreFile());  // a folder where the file should be
  try {
    PackPassword();
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_EQ(error.what(), cannotRead + "the file cannot be read; make it readable");
  }
#ifndef _WIN32
  // A FIFO would hang the store's read of its file; it is refused without a wait.
  std::filesystem::remove(StoreFile());
  // mkfifo fails if the name is taken, so the empty folder from the step before is removed first.
  ASSERT_EQ(::mkfifo(StoreFile().c_str(), 0600), 0);
  try {
    PackPassword();
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_EQ(error.what(), "Cannot read the settings in " + testing::SettingsFileIn(dir.path()) +
                                ": it is not a regular file");
  }
  // Reading the recent files meets the same FIFO but gives an empty list, without throwing or
  // waiting.
  EXPECT_TRUE(ReadSettingValues(RecentFilesKey()).empty());
#endif
}

// The window keeps the error for the pack commands; the other settings read as before, an
// unreadable one giving its default.
TEST_F(SettingsTest, ReadOnlySettingsWithAPackPasswordThatCannotBeRead) {
  // Both a,b and x,y are unquoted lists. The password's failure is kept as an error text, the mail
  // address quietly becomes its default.
  testing::WriteSettingsFile(
      dir.path(),
      {"PackPassword=a,b", "HomePageUrl=https://mods.example.org/", "AuthorMailAddress=x,y"});
  const TReadOnlySettings settings = LoadReadOnlySettings();
  // The password stays empty rather than becoming the default, so the failure cannot pass for a
  // password that was never set.
  EXPECT_EQ(settings.PackPassword, "");
  EXPECT_EQ(settings.PackPasswordError, "Cannot read the setting PackPassword in " +
                                            testing::SettingsFileIn(dir.path()) +
                                            ": it is not a single text; quote it or set it again");
  EXPECT_EQ(settings.HomePageUrl, "https://mods.example.org/");
  EXPECT_EQ(settings.AuthorMailAddress, DefaultAuthorMailAddress);
  try {
    // The general reader throws its own shorter message, even though a default is passed.
    ReadSettingString(SettingsBaseKey, "PackPassword", DefaultPackPassword);
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'PackPassword'");
  }

  // Quoting makes the value a single text, which clears the error at the next load.
  testing::WriteSettingsFile(dir.path(), {"PackPassword=\"a,b\""});
  EXPECT_EQ(LoadReadOnlySettings().PackPassword, "a,b");
  EXPECT_EQ(LoadReadOnlySettings().PackPasswordError, "");
}

TEST_F(SettingsTest, StoreThatCannotBeWritten) {
  std::filesystem::create_directories(StoreFile());  // a folder where the file should be
  try {
    WriteSettingInteger(SettingsBaseKey, "SPLIT", 5);
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_STREQ(error.what(), "Failed to set data for 'SPLIT'");
  }
}

TEST_F(SettingsTest, ValuesOfAKeyInTheOrderWritten) {
  // Twelve entries tell written order from sorted order: sorted by name, F10 and F11 would come
  // before F2.
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < 12; ++i)
    values.emplace_back("F" + std::to_string(i), "path" + std::to_string(i));
  ReplaceSettingValues(RecentFilesKey(), values);
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()), values);
  // Replacing drops the old entries F1 to F11 as well as overwriting F0.
  ReplaceSettingValues(RecentFilesKey(), {{"F0", "only"}});
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()),
            (std::vector<std::pair<std::string, std::string>>{{"F0", "only"}}));
  // The other settings stay.
  WriteSettingInteger(SettingsBaseKey, "SPLIT", 99);
  // An empty list clears this key's values only; SPLIT, stored under the base key, must remain.
  ReplaceSettingValues(RecentFilesKey(), {});
  EXPECT_EQ(ReadSettingInteger(SettingsBaseKey, "SPLIT", 0), 99);
  EXPECT_TRUE(ReadSettingValues(RecentFilesKey()).empty());
}

#ifdef _WIN32
// Without a settings folder given, Windows keeps the settings in the registry, under the user's
// Software\Ostrel\Tarvanix Data EX, each value as text, as the store file has them elsewhere.
class RegistrySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(SettingsFolderVariable);
    // Removing the empty name deletes everything under the opened key, so the test starts with no
    // stored values and the defaults can show.
    Raw().remove("");
  }
  void TearDown() override { Raw().remove(""); }
  static QSettings Raw() {
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrel\\Tarvanix Data EX"),
                     QSettings::NativeFormat);
  }
};

TEST_F(RegistrySettingsTest, KeysAndDefaultsInTheRegistry) {
  const TWindowSettings first = LoadWindowSettings();
  EXPECT_EQ(first.ListWidth, 180);
  EXPECT_EQ(first.Dims, (TFormRect{10, 10, 400, 400}));
  EXPECT_EQ(PackPassword(), "QqVvBbXxJjHhGgYy");
  // allKeys also lists values in subkeys, so this covers the window dimensions too.
  EXPECT_TRUE(Raw().allKeys().isEmpty());  // reading writes nothing

  SaveWindowSettings({"C:\\war files\\", 250, {-20, 30, 1024, 700}});
  QSettings raw = Raw();
  // Raw is opened at the program's own key, so names here are relative to it, unlike the full
  // paths in the store file.
  const QVariant split = raw.value("SPLIT");
  EXPECT_EQ(split.typeId(), QMetaType::QString);
  EXPECT_EQ(split.toString(), "250");
  EXPECT_EQ(raw.value("F_Main - Dims/Width").toString(), "1024");
  const TWindowSettings loaded = LoadWindowSettings();
  EXPECT_EQ(loaded.OpenFolder, "C:\\war files\\");
  EXPECT_EQ(loaded.ListWidth, 250);
  EXPECT_EQ(loaded.Dims, (TFormRect{-20, 30, 1024, 700}));
}
#endif

}  // namespace
}  // namespace tarvex
