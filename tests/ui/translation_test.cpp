/*
 * Checks that the window and the messages of the core read in German while a translator is
 * installed, and stay in English without one. One small holder object installs the translator and
 * takes it out again; as the first base of the window fixture it acts before the window is built,
 * and as a local variable it serves the tests that need no window. Window texts are read from
 * menus, buttons and the status after SetStatusText, core texts directly from TranslatedCoreText.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "ui/core_texts.h"
#include "ui/start_up.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// Installs the German translation for as long as it lives.
class TGermanTranslation {
 public:
  // The pointer stays null when InstallTranslation finds nothing to install, so a test asserts
  // Installed() before it compares texts.
  TGermanTranslation()
      : translator_(InstallTranslation(QLocale(QLocale::German, QLocale::Germany))) {}
  // Runs before the member is destroyed, so the application lets go of the translator while it
  // still exists, and later tests in the same process read English again.
  ~TGermanTranslation() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
  }
  bool Installed() const { return translator_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> translator_;
};

// The window built while the German translation is installed (the translation comes first, so
// that it outlives the window).
class GermanWindowTest : protected TGermanTranslation, public TWindowTest {};

TEST_F(GermanWindowTest, MenusButtonsAndStatusReadInGerman) {
  ASSERT_TRUE(Installed());
  QStringList menus;
  for (QAction* item : window->menuBar()->actions()) menus << item->text();
  EXPECT_TRUE(menus.contains("&Datei")) << menus.join(u'|').toStdString();
  EXPECT_TRUE(menus.contains("&Bearbeiten")) << menus.join(u'|').toStdString();
  EXPECT_TRUE(menus.contains("&Ansicht")) << menus.join(u'|').toStdString();
  EXPECT_EQ(window->M_OpenWarDir->text(), "War*.Dir öffnen");
  EXPECT_EQ(window->M_Exit->text(), "&Beenden");
  EXPECT_EQ(window->B_UpdateTxt->text(), "&Aktualisieren");

  // Within one menu no two items share an accelerator.
  for (QMenu* menu : {window->M_File, window->M_Edit, window->M_View, window->M_SortBy}) {
    // Collected anew per menu: the same letter may serve in two different menus.
    QList<QChar> keys;
    for (QAction* item : menu->actions()) {
      const QString text = item->text();
      const qsizetype at = text.indexOf(u'&');
      // Separators, texts without a mark and a mark at the very end have no letter to compare. In
      // "&Beenden" the mark is at 0, so the key is "b".
      if (item->isSeparator() || at < 0 || at + 1 >= text.size()) continue;
      // Accelerators ignore case, so "&A" and "&a" would clash.
      const QChar key = text.at(at + 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << menu->title().toStdString() << ": " << text.toStdString();
      keys << key;
    }
  }

  OpenDemoArchive();
  EXPECT_TRUE(Status().endsWith(" Einträge gefunden")) << Status().toStdString();
  // The text is handed over in English and translated on its way to the status bar, with the
  // number 1234 carried across.
  window->SetStatusText("DONE! Tarvanix Data File Updated! - 1234 bytes written.");
  EXPECT_EQ(Status(), "FERTIG! Tarvanix-Datendatei aktualisiert! - 1234 Bytes geschrieben.");
}

using WindowLanguageTest = TWindowTest;

// Uses the same status text as the German test, so the difference between the two results comes
// from the translator alone.
TEST_F(WindowLanguageTest, WithoutATranslationTheWindowReadsInEnglish) {
  EXPECT_EQ(window->M_File->title(), "&File");
  window->SetStatusText("DONE! Tarvanix Data File Updated! - 1234 bytes written.");
  EXPECT_EQ(Status(), "DONE! Tarvanix Data File Updated! - 1234 bytes written.");
}

TEST(CoreTextTest, KnownFormsAreTranslatedAndTheirNamesKept) {
  TGermanTranslation german;
  ASSERT_TRUE(german.Installed());
  struct TCase {
    const char* core;
    const char* shown;
  };
  const TCase cases[] = {
      {"12 Entry Found", "12 Einträge gefunden"},
      // A name that looks like a place marker stays as it is.
      {"File /tmp/%2 %1.DIR NOT FOUND!", "Datei /tmp/%2 %1.DIR NICHT GEFUNDEN!"},
      {"A.BMP Saved to /x/A.BMP", "A.BMP gespeichert als /x/A.BMP"},
      {"A.BMP Saved to /x/A~1.BMP (another entry has its name)",
       "A.BMP gespeichert als /x/A~1.BMP (ein anderer Eintrag trägt seinen Namen)"},
      // The longer form wins over "%1 undone".
      {"Import A.BMP partly undone: Nothing to undo",
       "Import A.BMP teilweise rückgängig gemacht: Nothing to undo"},
      {"ERROR! No free space on your disk\r\nUpdate Aborted!",
       "FEHLER! Kein freier Platz auf dem Datenträger\r\nAktualisierung abgebrochen!"},
      {"All Files|*.*", "Alle Dateien|*.*"},
      {"Load QVK Update Pack (3 entries)", "QVK-Update-Paket laden (3 Einträge)"},
      {"overlaps the directory", "überlappt das Verzeichnis"},
      {"overlaps B.PCX", "überlappt B.PCX"},
      // Texts of no known form come back unchanged.
      {"Entry Found", "Entry Found"},
      {"something else", "something else"},
  };
  for (const TCase& c : cases) {
    // Both sides are decoded as UTF-8 because the German texts hold letters outside ASCII; a
    // failure prints the core text to tell the cases apart.
    EXPECT_EQ(TranslatedCoreText(QString::fromUtf8(c.core)), QString::fromUtf8(c.shown)) << c.core;
  }
}

TEST(CoreTextTest, WithoutATranslationCoreTextsStayAsTheyAre) {
  for (const char* text : {"12 Entry Found", "File %1 NOT FOUND!", "Nothing to undo"}) {
    EXPECT_EQ(TranslatedCoreText(QString::fromUtf8(text)), QString::fromUtf8(text));
  }
}

// A null result means there is no translator to keep or to remove.
TEST(TranslationTest, ThereIsNoTranslationIntoEnglish) {
  EXPECT_EQ(InstallTranslation(QLocale(QLocale::English, QLocale::UnitedStates)), nullptr);
}

}  // namespace
}  // namespace tarvex::testing
