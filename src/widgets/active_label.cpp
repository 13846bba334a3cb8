/*
 * A label that works as a link, plus the filter that decides which addresses may be opened. A
 * timer, running only between showEvent and hideEvent, drives Poll, and PollAt picks the colours
 * from the cursor's position. Clicks go through WebOrMailAddress before OpenAddress gets the URL.
 */
#include "widgets/active_label.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTimer>

namespace tarvex {

TOstActiveLabel::TOstActiveLabel(QWidget* owner) : QLabel(owner), timer_(new QTimer(this)) {
  // Both text colours start as the palette's own, so the label looks like plain text until its
  // owner assigns others.
  ActiveColor = palette().color(QPalette::WindowText);
  NotActiveColor = ActiveColor;
  OpenAddress = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  timer_->setInterval(PollInterval);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
}

void TOstActiveLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  // Looks at once, so the label does not show outdated colours until the first timer tick.
  Poll();
  timer_->start();
}

void TOstActiveLabel::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  timer_->stop();
}

void TOstActiveLabel::Poll() {
  PollAt(QCursor::pos());
}

void TOstActiveLabel::PollAt(const QPoint& globalCursor) {
  const QPoint at = mapFromGlobal(globalCursor);
  const bool over = at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height();
  const QColor& text = over ? ActiveColor : NotActiveColor;
  const QColor& background = over ? ActiveBKColor : NotActiveBKColor;
  // Polls come ten times a second; leaving here when nothing changes spares a palette change and
  // repaint each time.
  if (TextColor() == text && BackgroundColor() == background) return;
  QPalette colors = palette();
  colors.setColor(QPalette::WindowText, text);
  colors.setColor(QPalette::Window, background);
  setPalette(colors);
}

QColor TOstActiveLabel::TextColor() const {
  return palette().color(QPalette::WindowText);
}
QColor TOstActiveLabel::BackgroundColor() const {
  return palette().color(QPalette::Window);
}

std::optional<QUrl> WebOrMailAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  // A mail address sits in the URL's path and has no host, hence the separate test. A bare
  // "mailto:" gives nothing, as does text without a scheme.
  if (scheme == QLatin1String("mailto") && !url.path().isEmpty()) return url;
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
      !url.host().isEmpty()) {
    return url;
  }
  return std::nullopt;
}

bool OpenWebOrMailAddress(const QString& address) {
  const auto url = WebOrMailAddress(address);
  return url && QDesktopServices::openUrl(*url);
}

void TOstActiveLabel::Click() {
  if (CmdExec.isEmpty()) return;
  // Testing OpenAddress matters because calling an empty std::function throws.
  if (const auto url = WebOrMailAddress(CmdExec); url && OpenAddress) OpenAddress(*url);
}

void TOstActiveLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label cancels the click. rect() ends one pixel earlier than PollAt's
  // area: at width 50, x = 50 lights the label but does not click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

}  // namespace tarvex
