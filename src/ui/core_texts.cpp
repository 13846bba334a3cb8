/*
 * Translates finished English messages, with names and numbers already filled in, by finding the
 * form each was made from. The table of forms is turned once into anchored patterns, which are
 * tried in table order. The first match supplies both the key for the translation and the captured
 * values that go into the translated form. A text that fits no form, or whose form has no
 * translation, comes back as it was. The table therefore has to follow the wording of the incoming
 * messages exactly, spaces and line breaks included.
 */
#include "ui/core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <iterator>
#include <vector>

namespace tarvex {

namespace {

// The macros in the table only mark their texts for the translation tools and leave the bare
// literal. The lookup has to name the same context as they do, or it finds no translation.
constexpr const char* CoreTextContext = "tarvex::CoreText";

// More particular forms come before the general ones that would also match them.
constexpr const char* CoreTexts[] = {
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Tarvanix WAR file Updated! - 1 entry added"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Tarvanix WAR file Updated! - %1 entries added"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "1 entry of this pack is not in the archive: add it?"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1 entries of this pack are not in the archive: add them?"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 entries added"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 added"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 entries deleted"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 deleted"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 renamed to %2"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 moved to entry %2"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Add %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Delete %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Rename %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Move %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "No archive is open"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 was opened read-only: no change can be written"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! The archive already has an entry named %1: to replace its bytes, "
                      "import the file into it\r\nNothing was added."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! The archive already has an entry named %1: to replace its bytes, "
                      "import the file into it\r\nNothing was renamed."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! %1 is longer than the 36 bytes an entry's name may have\r\nNothing "
                      "was renamed."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! %1 is longer than the 36 bytes an entry's name may have\r\nNothing "
                      "was added."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! An entry's name cannot be empty\r\nNothing was renamed."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! An archive holds at most 3000 entries; this one has %1\r\nNothing "
                      "was added."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! No free space on your disk\r\nNothing was changed."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! %1 is given twice: an archive's new entries need names of their "
                      "own\r\nNothing was added."),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "DONE! Tarvanix Data File Updated! - %1 bytes written."),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Entry Found - 1 record not read"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Entry Found - %2 records not read"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1: the directory goes on past the %2 entries the table holds; 1 more "
                      "record was not read, and only the first %3 entries are listed"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1: the directory goes on past the %2 entries the table holds; %3 more "
                      "records were not read, and only the first %4 entries are listed"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1 %2, and no change can be written while it is there.\r\nSet it aside? It "
                      "is renamed to %3.foreign-1 (or the next free number), not deleted."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1\r\nIt stays where it is, and no change can be written."),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Entry Found"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "File %1 NOT FOUND!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Not Saved: %2 is a symbolic link"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Not Saved: %2 exists"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Saved to %2 (another entry has its name)"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Saved to %2"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Dragged out as %2 (another entry has its name)"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 of %2 entries saved; %3"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 of %2 entries saved"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "ERROR! Input file is bigger than the current entry"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "ERROR! %1 shares its bytes with another entry"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "ERROR! No free space on your disk\r\nUpdate Aborted!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! %1 lies on the directory records\r\nUpdate Aborted!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Do you want to continue?"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Overwrite?"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Error"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Undo can go back no further"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Nothing to undo"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Load QVK Update Pack (%1 entries)"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Load QVK Update Pack (1 entry)"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Load QVK Update Pack partly undone: %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Load QVK Update Pack undone"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 partly undone: %2"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 restored"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 undone"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 set aside as %2"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Not Pasted: no picture on display"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1 Not Pasted: the picture is too large for an 8-bit BMP"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "%1 Not Pasted: not enough memory for the picture"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "You must select at least one files to build an Update Pack."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "You Must load a valid Tarvanix WAR file to load a Tarvex Update Pack"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "ERROR! %1 is larger than %2 bytes\r\nImport Aborted!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "ERROR! The archive cannot grow past %1 bytes\r\nUpdate Aborted!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "Update Pack CREATED! - %1 (but syncing its folder failed: %2; the pack may "
                      "be lost if the system stops now)"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Update Pack CREATED! - %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Tarvanix WAR file Updated!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "Update Pack DAMAGED! - record %1 of %2 is cut short: it and those after it "
                      "were not applied"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "Update Pack NOT APPLIED! - the file is not a readable zip archive"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Update Pack NOT APPLIED! - the pack holds no DATA"),
    QT_TRANSLATE_NOOP(
        "tarvex::CoreText",
        "Update Pack NOT APPLIED! - its DATA cannot be read: wrong password, or a damaged pack"),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "Update Pack NOT APPLIED! - its DATA is larger than any Update Pack can be"),
    QT_TRANSLATE_NOOP(
        "tarvex::CoreText",
        "The Update Pack password is empty: set a password to build or load Update Packs."),
    QT_TRANSLATE_NOOP(
        "tarvex::CoreText",
        "The selected entries hold more than %1 bytes: that is too much for one Update Pack."),
    QT_TRANSLATE_NOOP("tarvex::CoreText",
                      "%1 is the open archive: choose another name for the Update Pack."),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Tarvanix DIR Data File|%1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Tarvanix Data EX Update Pack|%1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "All Files|%1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "negative size or offset"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "runs past the end of the file"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "overlaps the directory"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "overlaps %1"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "FAILED!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "ABORTED!"),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Working..."),
    QT_TRANSLATE_NOOP("tarvex::CoreText", "Press [ESC] to Abort"),
};

// Capture group n holds the value of %n. This rests on each source numbering its places 1, 2, 3
// from left to right without repeats; a translation may put them in another order. The source
// pointer refers to a literal in the table, so it stays valid while the program runs.
struct TCoreTextForm {
  const char* source;
  QRegularExpression pattern;
};

// "%1 Saved to %2" becomes ^(.*?) Saved to (.*)$: each %N takes as little as it can, the last one
// the rest.
std::vector<TCoreTextForm> MakeForms() {
  std::vector<TCoreTextForm> forms;
  forms.reserve(std::size(CoreTexts));
  static const QRegularExpression marker(QStringLiteral("%[1-9]"));
  for (const char* source : CoreTexts) {
    const QString text = QString::fromUtf8(source);
    // Leaves the fixed pieces between the markers, one more than there are markers: "%1 Saved to
    // %2" gives "", " Saved to " and "". A marker thus stood before each piece except the first.
    const QStringList parts = text.split(marker);
    QString pattern = QStringLiteral("^");
    for (qsizetype i = 0; i < parts.size(); ++i) {
      // The group is greedy only when it is the last and no fixed text follows it. "%1 Entry
      // Found" ends in a fixed piece, so its group is lazy and grows until that piece meets the
      // end of the text.
      if (i > 0) pattern += i + 1 == parts.size() && parts[i].isEmpty() ? u"(.*)" : u"(.*?)";
      // Unescaped, the "?" of "Overwrite?" would make the "e" optional and the message would miss
      // its own form; parentheses would add groups and shift the capture numbers.
      pattern += QRegularExpression::escape(parts[i]);
    }
    // Anchored at both ends, a form has to cover the whole text. Otherwise "FAILED!" would claim a
    // longer message that merely contains it, and the rest would be lost.
    pattern += u'$';
    // The option lets a captured value hold line breaks; by default a dot stops at one, and a
    // message with a value of several lines would miss its form.
    forms.push_back(
        {source, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)});
  }
  return forms;
}

}  // namespace

// Captured values go in as they stand. One that is itself a text of the table, such as a reason
// after a colon, is not translated in turn.
QString TranslatedCoreText(const QString& text) {
  if (text.isEmpty()) return text;
  // Built on the first call with a text that is not empty, and only read after that.
  static const std::vector<TCoreTextForm> forms = MakeForms();
  for (const TCoreTextForm& form : forms) {
    // Order decides between forms that both fit. "a Saved to b (another entry has its name)" also
    // fits "%1 Saved to %2", which would take "b (another entry has its name)" as %2, so the
    // longer form has to stand earlier in the table.
    const QRegularExpressionMatch match = form.pattern.match(text);
    if (!match.hasMatch()) continue;
    const QString translated = QCoreApplication::translate(CoreTextContext, form.source);
    // translate() gives back the source when it finds no translation. The search ends here too, so
    // a later, more general form cannot claim the text.
    if (translated == QString::fromUtf8(form.source)) return text;
    // The names go in at their places in one pass, so a "%" in a name stays as it is.
    QString result;
    static const QRegularExpression marker(QStringLiteral("%([1-9])"));
    // The end of the last place handled. For the translation "%2: %1" with captures "a" and "b",
    // the first place starts at 0 and adds "b", and at becomes 2; the second starts at 4 and adds
    // ": " and "a", and at becomes 6, which leaves no tail. The result is "b: a".
    qsizetype at = 0;
    for (auto it = marker.globalMatch(translated); it.hasNext();) {
      const QRegularExpressionMatch place = it.next();
      result += translated.mid(at, place.capturedStart() - at);
      const int n = place.captured(1).toInt();
      // A number with no capture group, such as %3 in the translation of a form with two places,
      // stays visible as written; captured(3) would give an empty string and drop it silently.
      result += n <= match.lastCapturedIndex() ? match.captured(n) : place.captured();
      at = place.capturedEnd();
    }
    // Adds the fixed text after the last place. A translation without places passes through here
    // whole, since at is still 0.
    result += translated.mid(at);
    return result;
  }
  return text;
}

}  // namespace tarvex
