#include "support/settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <filesystem>

#include "support/folders.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv(SettingsFolderVariable, dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv(SettingsFolderVariable); }

  std::string StoreFile() const { return dir.path() + "/Ostrel/Tarvanix Data EX.conf"; }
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
  const TWindowSettings saved{"/home/player/war files/", 250, {-20, 30, 1024, 700}};
  SaveWindowSettings(saved);
  const TWindowSettings loaded = LoadWindowSettings();
  EXPECT_EQ(loaded.OpenFolder, saved.OpenFolder);
  EXPECT_EQ(loaded.ListWidth, 250);
  EXPECT_EQ(loaded.Dims, saved.Dims);
  // Under the key paths, every value as text.
  QSettings raw = Raw();
  const QVariant split = raw.value("Software/Ostrel/Tarvanix Data EX/SPLIT");
  EXPECT_EQ(split.typeId(), QMetaType::QString);
  EXPECT_EQ(split.toString(), "250");
  EXPECT_EQ(raw.value("Software/Ostrel/Tarvanix Data EX/F_Main - Dims/Width").toString(), "1024");
  EXPECT_EQ(FormDimsKey("F_Main"), "\\Software\\Ostrel\\Tarvanix Data EX\\F_Main - Dims\\");
}

TEST_F(SettingsTest, IntegersFromText) {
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
  WriteSettingString(SettingsBaseKey, "O_DIR", "");
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "");
  WriteSettingString(SettingsBaseKey, "O_DIR", std::string("C:\\GAME\0junk", 12));
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "C:\\GAME");
  WriteSettingString(SettingsBaseKey, "O_DIR", "a, b = @c;\"d\"");
  EXPECT_EQ(ReadSettingString(SettingsBaseKey, "O_DIR", "default"), "a, b = @c;\"d\"");
}

TEST_F(SettingsTest, ValueOfAnotherTypeIsAnError) {
  Raw().setValue("Software/Ostrel/Tarvanix Data EX/O_DIR", QStringList{"a", "b"});
  try {
    ReadSettingString(SettingsBaseKey, "O_DIR", "");
    FAIL() << "no error";
  } catch (const TSettingsError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'O_DIR'");
  }
  EXPECT_EQ(LoadWindowSettings().OpenFolder, ProgramDirectory());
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
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < 12; ++i)
    values.emplace_back("F" + std::to_string(i), "path" + std::to_string(i));
  ReplaceSettingValues(RecentFilesKey(), values);
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()), values);
  ReplaceSettingValues(RecentFilesKey(), {{"F0", "only"}});
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()),
            (std::vector<std::pair<std::string, std::string>>{{"F0", "only"}}));
  // The other settings stay.
  WriteSettingInteger(SettingsBaseKey, "SPLIT", 99);
  ReplaceSettingValues(RecentFilesKey(), {});
  EXPECT_EQ(ReadSettingInteger(SettingsBaseKey, "SPLIT", 0), 99);
  EXPECT_TRUE(ReadSettingValues(RecentFilesKey()).empty());
}

}  // namespace
}  // namespace tarvex
