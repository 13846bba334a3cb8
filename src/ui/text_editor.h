#pragma once

#include <QPlainTextEdit>
#include <functional>

namespace tarvex {

// The text editor M: plain text, no word wrap, the desktop's fixed-pitch font. The window's own
// shortcuts take precedence over the editor's keys (Ctrl+C and Ctrl+V run the window's commands).
class TTextEditor : public QPlainTextEdit {
 public:
  explicit TTextEditor(QWidget* parent);

  // Answers whether a key belongs to one of the window's shortcuts.
  void SetWindowShortcutTest(std::function<bool(const QKeySequence&)> test) {
    isWindowShortcut_ = std::move(test);
  }

  // The editor's lines exactly as held (no character replaced).
  QStringList Lines() const;

 protected:
  bool event(QEvent* event) override;

 private:
  std::function<bool(const QKeySequence&)> isWindowShortcut_;
};

// True when the key event is one of the window's shortcuts, for widgets that would otherwise take
// the key for themselves.
bool IsShortcutOf(QKeyEvent* event, const std::function<bool(const QKeySequence&)>& test);

}  // namespace tarvex
