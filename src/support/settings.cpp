/*
 * Reads and writes the program's settings through QSettings, under backslash-separated keys in the
 * style of the Windows registry. The helpers open the store anew with OpenStore(), turn key and
 * name into a slash-separated path with PathOf(), and report trouble as TSettingsError. Values are
 * stored as text, integers included, and ReadText() refuses other types. Writers finish with
 * Commit(), which makes a failed write known. The window settings and the links fall back to
 * defaults when a value cannot be read, whereas the pack password turns that into an error.
 */
#include "support/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "support/folders.h"
#include "support/version.h"

namespace tarvex {

namespace {

// The store reads its file as it is made: a FIFO or a device in the file's place would hang
// it, so such a file is refused first (a folder Qt reports itself).
void RefuseOddStoreFile(const QString& file) {
  const std::string path = QFile::encodeName(file).toStdString();
  const platform::TKind kind = platform::StatusOf(platform::Utf8Path(path), true).kind;
  if (kind == platform::TKind::Other) {
    throw TSettingsError("Cannot read the settings in " +
                         QDir::toNativeSeparators(file).toStdString() +
                         ": it is not a regular file");
  }
}

// A folder named by the environment variable comes first, and an empty variable counts as unset.
// Otherwise Windows uses the registry and other systems the user's native settings file. Throws
// TSettingsError when something odd is in the file's place.
std::unique_ptr<QSettings> OpenStore() {
  const QByteArray folder = qgetenv(SettingsFolderVariable);
  if (!folder.isEmpty()) {
    const QString file =
        QFile::decodeName(folder) + QStringLiteral("/Ostrel/Tarvanix Data EX.conf");
    RefuseOddStoreFile(file);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
  }
#ifdef Q_OS_WIN
  return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
  // Where QSettings keeps a user's native settings on such systems.
  RefuseOddStoreFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Ostrel/Tarvanix Data EX.conf"));
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("Ostrel"), QStringLiteral("Tarvanix Data EX"));
#endif
}

// Text() and Bytes() convert through the local 8-bit encoding and undo each other for characters
// that it can hold.
QString Text(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string Bytes(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// "\Software\Ostrel\Tarvanix Data EX\Last WAR\" -> "Software/Ostrel/Tarvanix Data EX/Last WAR".
QString GroupOf(const std::string& key) {
  // Skipping empty parts drops the backslashes at either end and doubled ones between.
  QStringList parts = Text(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('/'));
}

QString PathOf(const std::string& key, const std::string& name) {
  const QString group = GroupOf(key);
  return group.isEmpty() ? Text(name) : group + QLatin1Char('/') + Text(name);
}

// The stored text, or nothing when the value is absent.
std::optional<std::string> ReadText(const QSettings& store, const std::string& key,
                                    const std::string& name) {
  const QString path = PathOf(key, name);
  if (!store.contains(path)) return std::nullopt;
  const QVariant value = store.value(path);
  // Qt reads an unquoted INI value with commas as a string list and a registry DWORD as a number;
  // both are refused here.
  if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
    throw TSettingsError("Invalid data type for '" + name + "'");
  }
  std::string text = Bytes(value.toString());
  // Cut at the first NUL: "ab\0cd" becomes "ab"; without one, find() gives npos and min() keeps
  // the full size.
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

std::optional<std::string> ReadText(const std::string& key, const std::string& name) {
  return ReadText(*OpenStore(), key, name);
}

// Where the store keeps `key`, as the user would look for it (UTF-8, for messages).
std::string StoreLocation(const QSettings& store, [[maybe_unused]] const std::string& key) {
#ifdef Q_OS_WIN
  // An INI file chosen by the environment variable has a file name on Windows too, so only the
  // native format is shown as a registry path.
  if (store.format() == QSettings::NativeFormat) {
    return "HKEY_CURRENT_USER\\" + QDir::toNativeSeparators(GroupOf(key)).toStdString();
  }
#endif
  return QDir::toNativeSeparators(store.fileName()).toStdString();
}

void Commit(QSettings& store, const std::string& name) {
  // setValue() only changes the store in memory; sync() writes it out and sets the status, so a
  // failure is noticed here and not lost.
  store.sync();
  if (store.status() != QSettings::NoError) {
    throw TSettingsError("Failed to set data for '" + name + "'");
  }
}

bool ParseInteger(const std::string& text, std::int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a '-' but no '+'; a sign after a '+' is no number.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return false;
  }
  // The whole text must be a number in the 32-bit range: "+5" gives 5, while "", "+", "12x" and
  // "3000000000" are refused.
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end;
}

// "F12" -> 12; other names sort after every F-number.
std::int64_t ListPosition(const QString& name) {
  if (name.size() < 2 || name[0] != QLatin1Char('F')) return INT64_MAX;
  bool ok = false;
  const qlonglong number = name.mid(1).toLongLong(&ok);
  // Compared with its own printed form, so "F07" and "F+7" do not count as F-numbers and sort
  // last.
  return ok && number >= 0 && name.mid(1) == QString::number(number) ? number : INT64_MAX;
}

}  // namespace

std::string RecentFilesKey() {
  return std::string(SettingsBaseKey) + "\\Last WAR\\";
}

std::string FormDimsKey(const std::string& formName) {
  std::string key = SettingsBaseKey;
  if (key.empty() || key.back() != '\\') key += '\\';
  return key + formName + " - Dims\\";
}

std::string ReadSettingString(const std::string& key, const std::string& name,
                              const std::string& defaultText) {
  // Only an absent value gives the default: a stored empty text is returned as it is, and a value
  // of another type throws.
  return ReadText(key, name).value_or(defaultText);
}

void WriteSettingString(const std::string& key, const std::string& name, const std::string& text) {
  const auto store = OpenStore();
  if (!store->isWritable()) throw TSettingsError("Failed to set data for '" + name + "'");
  store->setValue(PathOf(key, name), Text(text));
  Commit(*store, name);
}

std::int32_t ReadSettingInteger(const std::string& key, const std::string& name,
                                std::int32_t defaultValue) {
  const auto text = ReadText(key, name);
  std::int32_t value = 0;
  // A text that is no integer gives the default like an absent one, but a TSettingsError from
  // ReadText() passes through.
  return text && ParseInteger(*text, value) ? value : defaultValue;
}

void WriteSettingInteger(const std::string& key, const std::string& name, std::int32_t value) {
  // Written as text, since ReadText() refuses a value that comes back as a number.
  WriteSettingString(key, name, std::to_string(value));
}

TFormRect LoadFormDims(const std::string& formName, const TFormRect& defaults) {
  const std::string key = FormDimsKey(formName);
  TFormRect rect;
  rect.Left = ReadSettingInteger(key, "Left", defaults.Left);
  rect.Top = ReadSettingInteger(key, "Top", defaults.Top);
  rect.Width = ReadSettingInteger(key, "Width", defaults.Width);
  rect.Height = ReadSettingInteger(key, "Height", defaults.Height);
  return rect;
}

void SaveFormDims(const std::string& formName, const TFormRect& rect) {
  const std::string key = FormDimsKey(formName);
  // Each field is written and committed on its own, so a failure leaves the ones before it saved.
  WriteSettingInteger(key, "Left", rect.Left);
  WriteSettingInteger(key, "Top", rect.Top);
  WriteSettingInteger(key, "Width", rect.Width);
  WriteSettingInteger(key, "Height", rect.Height);
}

std::vector<std::pair<std::string, std::string>> ReadSettingValues(const std::string& key) {
  std::unique_ptr<QSettings> store;
  try {
    store = OpenStore();
  } catch (const TSettingsError&) {
    // A list that cannot be read starts empty; writing it back reports the store.
    return {};
  }
  store->beginGroup(GroupOf(key));
  QStringList names = store->childKeys();
  // Numbers are compared by value, so "F2" comes before "F10"; names without one follow in text
  // order.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const std::int64_t pa = ListPosition(a);
    const std::int64_t pb = ListPosition(b);
    return pa != pb ? pa < pb : a < b;
  });
  std::vector<std::pair<std::string, std::string>> values;
  for (const QString& name : names) {
    const QVariant value = store->value(name);
    // A value of another type is skipped, so one bad entry does not cost the whole list.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) continue;
    std::string text = Bytes(value.toString());
    text.resize(std::min(text.size(), text.find('\0')));
    values.emplace_back(Bytes(name), std::move(text));
  }
  return values;
}

void ReplaceSettingValues(const std::string& key,
                          const std::vector<std::pair<std::string, std::string>>& values) {
  const auto store = OpenStore();
  const QString group = GroupOf(key);
  if (!store->isWritable()) {
    throw TSettingsError("Failed to set data for '" + (values.empty() ? key : values[0].first) +
                         "'");
  }
  // Old names that are not in values must go too, so the group is emptied first. The key must name
  // a group, as QSettings takes an empty name here for everything in the store.
  store->remove(group);
  for (const auto& [name, text] : values) store->setValue(PathOf(key, name), Text(text));
  Commit(*store, values.empty() ? key : values[0].first);
}

TWindowSettings LoadWindowSettings() {
  TWindowSettings settings;
  // Each value has its own try, so an unreadable one falls back to its default while the others
  // are still loaded.
  try {
    settings.OpenFolder = ReadSettingString(SettingsBaseKey, "O_DIR", ProgramDirectory());
  } catch (const TSettingsError&) {
    settings.OpenFolder = ProgramDirectory();
  }
  try {
    settings.ListWidth = ReadSettingInteger(SettingsBaseKey, "SPLIT", DefaultListWidth);
  } catch (const TSettingsError&) {
    settings.ListWidth = DefaultListWidth;
  }
  const std::string key = FormDimsKey(MainFormName);
  const std::pair<const char*, std::int32_t TFormRect::*> dims[] = {{"Left", &TFormRect::Left},
                                                                    {"Top", &TFormRect::Top},
                                                                    {"Width", &TFormRect::Width},
                                                                    {"Height", &TFormRect::Height}};
  for (const auto& [name, field] : dims) {
    try {
      settings.Dims.*field = ReadSettingInteger(key, name, DefaultMainFormDims.*field);
    } catch (const TSettingsError&) {
      settings.Dims.*field = DefaultMainFormDims.*field;
    }
  }
  return settings;
}

void SaveWindowSettings(const TWindowSettings& settings) {
  // The first failed write throws, and the settings after it are not saved.
  WriteSettingString(SettingsBaseKey, "O_DIR", settings.OpenFolder);
  WriteSettingInteger(SettingsBaseKey, "SPLIT", settings.ListWidth);
  SaveFormDims(MainFormName, settings.Dims);
}

namespace {

// Gives the default not only for an absent value but also when the store is refused or the value
// is no text.
std::string ReadOrDefault(const char* name, const char* defaultText) {
  try {
    return ReadSettingString(SettingsBaseKey, name, defaultText);
  } catch (const TSettingsError&) {
    return defaultText;
  }
}

}  // namespace

// Unlike the other read-only settings, a password that is there but cannot be read is an error:
// the default in its place would build packs that anyone can open, or apply nothing.
std::string PackPassword() {
  const char* const name = "PackPassword";
  const auto store = OpenStore();
  std::optional<std::string> text;
  const char* why = nullptr;
  try {
    text = ReadText(*store, SettingsBaseKey, name);
  } catch (const TSettingsError&) {
    why = "it is not a single text; quote it or set it again";
  }
  // A store that could not be read may hold the value all the same.
  if (!text && !why && store->status() != QSettings::NoError) {
    why = store->status() == QSettings::AccessError
              ? "the file cannot be read; make it readable"
              : "the file has a line that is not a setting; mend it";
  }
  if (why) {
    throw TSettingsError(std::string("Cannot read the setting ") + name + " in " +
                         StoreLocation(*store, SettingsBaseKey) + ": " + why);
  }
  // The default applies only when the value is absent and the store was read without error; a
  // stored empty text is returned as it is.
  return text.value_or(DefaultPackPassword);
}
std::string HomePageUrl() {
  return ReadOrDefault("HomePageUrl", DefaultHomePageUrl);
}
std::string AuthorMailAddress() {
  return ReadOrDefault("AuthorMailAddress", DefaultAuthorMailAddress);
}
std::string ExternalEditorCommand() {
  return ReadOrDefault("ExternalEditor", "");
}
std::string AuthorMailLink(const std::string& authorMailAddress) {
  // The version macro must be a string literal, as the compiler joins it to the text before it.
  return "mailto:" + authorMailAddress + "?Subject=Tarvanix Data EX v" TARVEX_VERSION;
}
std::string AuthorMailLink() {
  return AuthorMailLink(AuthorMailAddress());
}

TReadOnlySettings LoadReadOnlySettings() {
  TReadOnlySettings settings;
  try {
    settings.PackPassword = PackPassword();
  } catch (const TSettingsError& error) {
    // The error is handed on beside an empty password instead of thrown, so a caller must look at
    // PackPasswordError before it uses the password.
    settings.PackPassword.clear();
    settings.PackPasswordError = error.what();
  }
  settings.HomePageUrl = HomePageUrl();
  settings.AuthorMailAddress = AuthorMailAddress();
  return settings;
}

}  // namespace tarvex
