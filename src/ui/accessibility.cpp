/*
 * Supplies Qt's accessibility layer with interfaces for two widgets that paint their own content,
 * and sends events when a status panel's text changes. The factory makes an interface when Qt asks
 * for one; the bar's interface creates and registers its panels' interfaces and deletes them with
 * itself. A panel keeps only a weak pointer to the bar and asks it for text and position at each
 * query. An announcement goes from the bar to its panel's interface and then to the stored
 * announcer, or to Qt when none is set.
 */
#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <array>

#include "ui/picture_view.h"
#include "ui/status_bar.h"

namespace tarvex {

namespace {

// One panel of the status bar, which the bar paints itself and so has no widget of its own.
class TStatusPanelAccessible : public QAccessibleInterface {
 public:
  TStatusPanelAccessible(TStatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

  // Assistive tools can hold a panel past the bar's life. The weak pointer then turns null, and
  // the queries that need the bar test it first.
  bool isValid() const override { return !bar_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text which) const override {
    if (!bar_) return {};
    switch (which) {
      case QAccessible::Name:
      case QAccessible::Value:
        return bar_->PanelReading(panel_);
      case QAccessible::Description:
        return panel_ == 0
                   ? QCoreApplication::translate("tarvex::TStatusBar", "Message")
                   : QCoreApplication::translate("tarvex::TStatusBar", "Size of the selection");
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!bar_) return {};
    const QRect panel = bar_->PanelRect(panel_);
    // Accessible rectangles are in screen coordinates, while PanelRect's are mapped from the bar's
    // own; childAt relies on this, as it is given screen points.
    return {bar_->mapToGlobal(panel.topLeft()), panel.size()};
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    if (!bar_ || !bar_->isVisible()) state.invisible = true;
    return state;
  }

 private:
  QPointer<TStatusBar> bar_;
  int panel_;
};

class TStatusBarAccessible : public QAccessibleWidget {
 public:
  explicit TStatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {
    for (std::size_t panel = 0; panel < panels_.size(); ++panel) {
      panels_[panel] = new TStatusPanelAccessible(bar, int(panel));
      // A panel has no QObject through which Qt could find or free it, so it is registered by
      // hand, and the id kept here is what the destructor deletes it by.
      ids_[panel] = QAccessible::registerAccessibleInterface(panels_[panel]);
    }
  }
  ~TStatusBarAccessible() override {
    for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return int(panels_.size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return panels_[std::size_t(index)];
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t panel = 0; panel < panels_.size(); ++panel) {
      if (panels_[panel] == child) return int(panel);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAccessibleInterface* panel : panels_) {
      if (panel->rect().contains(x, y)) return panel;
    }
    return nullptr;
  }

 private:
  std::array<QAccessibleInterface*, 2> panels_{};
  std::array<QAccessible::Id, 2> ids_{};
};

std::function<void(QAccessibleEvent&)>& Announcer() {
  static std::function<void(QAccessibleEvent&)> announcer;
  return announcer;
}

void Announce(QAccessibleEvent& event) {
  if (Announcer()) {
    Announcer()(event);
  } else {
    QAccessible::updateAccessibility(&event);
  }
}

QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
  // TStatusBar has no meta-object of its own and is asked for as a QStatusBar.
  if (className == QLatin1String("QStatusBar")) {
    // A qobject_cast cannot tell a TStatusBar from a plain QStatusBar without a meta-object, so
    // the C++ type decides; a plain bar falls through to the null return.
    if (auto* bar = dynamic_cast<TStatusBar*>(object)) return new TStatusBarAccessible(bar);
  }
  if (className == QLatin1String("tarvex::TPictureView")) {
    if (auto* view = qobject_cast<TPictureView*>(object)) {
      return new QAccessibleWidget(view, QAccessible::Graphic);
    }
  }
  // Null leaves the object to Qt's other factories, so widgets not handled here keep their usual
  // interfaces.
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeInterface);
    return true;
  }();
  (void)installed;
}

void SetAccessibleAnnouncer(std::function<void(QAccessibleEvent&)> announcer) {
  Announcer() = std::move(announcer);
}

void AnnounceStatusPanel(TStatusBar* bar, int panel) {
  // Without a listener the interfaces are not even made.
  if (!Announcer() && !QAccessible::isActive()) return;
  QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(bar);
  // The upper bound comes from the interface Qt returned, so a panel number that it has no child
  // for ends here without an event.
  if (whole == nullptr || panel < 0 || panel >= whole->childCount()) return;
  QAccessibleInterface* reading = whole->child(panel);
  if (reading == nullptr) return;
  // The panel gives the same reading as its name and its value, so a change to it is announced as
  // both.
  QAccessibleEvent named(reading, QAccessible::NameChanged);
  Announce(named);
  QAccessibleValueChangeEvent value(reading, reading->text(QAccessible::Value));
  Announce(value);
}

}  // namespace tarvex
