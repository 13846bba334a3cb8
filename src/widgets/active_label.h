#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>
#include <functional>
#include <optional>

class QTimer;

namespace tarvex {

// The URL an address stands for when it is one the program opens: http and https with a host,
// mailto with an address. Programs, files and other schemes give nothing.
std::optional<QUrl> WebOrMailAddress(const QString& address);

// Opens the address with the desktop's default handler (browser, mail program); anything that
// is not a web or mail address is not opened. False when nothing was opened.
bool OpenWebOrMailAddress(const QString& address);

// A label that takes its active colours while the mouse cursor is over it and opens an address
// when clicked. It looks for the cursor every 100 milliseconds while it is shown (a hidden label,
// or one in a hidden box, does not look); colours assigned take effect at the next look.
class TOstActiveLabel : public QLabel {
 public:
  explicit TOstActiveLabel(QWidget* owner = nullptr);

  QColor ActiveColor;
  QColor NotActiveColor;
  QColor ActiveBKColor = QColor(0, 0, 0);
  QColor NotActiveBKColor = QColor(0, 0, 0);
  // The address a click opens: a URL whose scheme is http, https or mailto. Anything else, such
  // as a program or a file, is not opened; empty means a click does nothing.
  QString CmdExec;

  // How the address is opened; the desktop's default handler unless replaced.
  std::function<void(const QUrl&)> OpenAddress;

  static constexpr int PollInterval = 100;

  // One look at the cursor: over the label when 0 <= x <= width and 0 <= y <= height in the
  // label's own coordinates (the column right of it and the row below it count).
  void Poll();
  void PollAt(const QPoint& globalCursor);
  void Click();

  QColor TextColor() const;
  QColor BackgroundColor() const;
  const QTimer* PollTimer() const { return timer_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* timer_;
};

}  // namespace tarvex
