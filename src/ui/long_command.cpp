#include "ui/long_command.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "support/formatting.h"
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
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    pressed_ = true;
  }
  return QObject::eventFilter(watched, event);
}

TLongCommand::TLongCommand(TF_Main& window) : window_(window) {
  window_.BeginLongCommand(this);
  window_.State().ProgressPercent = 0;
  window_.SB->SetProgressPercent(0);
  window_.SB->SetProgressMode(true);
  window_.SB->repaint();
}

TLongCommand::~TLongCommand() {
  window_.SB->SetProgressMode(false);
  window_.EndLongCommand(this);
}

void TLongCommand::Progress(std::uint8_t percent) {
  if (percent > 100) percent = 100;
  window_.State().ProgressPercent = percent;
  window_.SB->SetProgressPercent(percent);
  window_.SB->SetPanelText(1, QString::fromStdString(PlainDecimal(percent)) + u'%');
  window_.SB->repaint();
}

bool TLongCommand::CheckPoint(bool letEventsThrough) {
  if (letEventsThrough) QApplication::processEvents(QEventLoop::AllEvents);
  return escape_.TakeEscape();
}

bool TLongCommand::UpdatePerc(bool fromZipWriter, int percent) {
  percent = std::clamp(percent, 0, 100);
  Progress(static_cast<std::uint8_t>(percent / 2 + (fromZipWriter ? 50 : 0)));
  return fromZipWriter && EscapePressed();
}

void TLongCommand::Finish(const QString& text) {
  window_.SB->SetProgressMode(false);
  window_.SB->SetPanelText(0, text);
}

}  // namespace tarvex
