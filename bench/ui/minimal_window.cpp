// A minimal Qt window for the start-up benchmark: a plain widget of the main window's first size
// that reports its first paint as the window does (see TARVEX_REPORT_FIRST_PAINT) and quits.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class TFirstPaint : public QWidget {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, this, [] {
        QGuiApplication::sync();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "first paint at %lld\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        QCoreApplication::exit(0);
      });
    }
    return QWidget::event(event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TFirstPaint window;
  window.resize(476, 346);
  window.show();
  return application.exec();
}
