/*
 * Ties a long command to the main window for one object's lifetime: construction holds the other
 * commands off, destruction puts the status bar back and releases them. Progress goes straight to
 * the status bar. Escape is noted by an application-wide event filter as LetEventsThrough pumps
 * events, and the command collects it by polling.
 */
#include "ui/long_command.h"

#include <QApplication>
#include <QKeyEvent>

#include "ui/main_window.h"
#include "ui/status_bar.h"

namespace tarvex {

TEscapeWatcher::TEscapeWatcher() {
  qApp->installEventFilter(this);
}

TEscapeWatcher::~TEscapeWatcher() {
  qApp->removeEventFilter(this);
}

bool TEscapeWatcher::TakeEscape() {
  const bool pressed = pressed_;
  pressed_ = false;
  return pressed;
}

bool TEscapeWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      QApplication::activeModalWidget() == nullptr) {
    pressed_ = true;
  }
  // The press is noted but not consumed, so the key still reaches its target.
  return QObject::eventFilter(watched, event);
}

TLongCommand::TLongCommand(TF_Main& window) : window_(window) {
  window_.BeginLongCommand(this);
}

TLongCommand::~TLongCommand() {
  window_.SB->SetProgressMode(false);
  window_.EndLongCommand(this);
}

void TLongCommand::BeginProgress() {
  window_.SB->SetProgressPercent(window_.State().ProgressPercent);
  window_.SB->SetProgressMode(true);
  window_.SB->repaint();
}

void TLongCommand::EndProgress() {
  window_.SB->SetProgressMode(false);
}

void TLongCommand::ShowPercent(std::uint8_t percent) {
  window_.SB->SetProgressPercent(percent);
  window_.SB->SetPanelText(1, QString::fromStdString(PercentText(percent)));
  window_.SB->repaint();
}

void TLongCommand::LetEventsThrough() {
  QApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tarvex
