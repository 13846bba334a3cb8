#include "ui/text_editor.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextBlock>

namespace tarvex {

bool IsShortcutOf(QKeyEvent* event, const std::function<bool(const QKeySequence&)>& test) {
  if (!test) return false;
  return test(QKeySequence(event->keyCombination()));
}

TTextEditor::TTextEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab and Shift+Tab move the focus, as in the game's own editor; a tab already in a text stays.
  setTabChangesFocus(true);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = palette();
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
}

QStringList TTextEditor::Lines() const {
  QStringList lines;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    lines.append(block.text());
  }
  return lines;
}

bool TTextEditor::event(QEvent* event) {
  // Leaving the override unaccepted hands the key to the window's shortcut.
  if (event->type() == QEvent::ShortcutOverride &&
      IsShortcutOf(static_cast<QKeyEvent*>(event), isWindowShortcut_)) {
    event->ignore();
    return true;
  }
  return QPlainTextEdit::event(event);
}

}  // namespace tarvex
