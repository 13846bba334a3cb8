#pragma once

#include <QObject>
#include <cstdint>

#include "packs/pack_progress.h"

namespace tarvex {

class TF_Main;

// Records Escape presses anywhere in the application while it is installed. A check point reads
// and clears the record. An Escape that answers a modal box (a question asked during the command)
// belongs to that box and is not recorded.
class TEscapeWatcher : public QObject {
 public:
  TEscapeWatcher();
  ~TEscapeWatcher() override;

  // True when Escape was pressed (or an abort was asked for) since the last call.
  bool TakeEscape();
  void RecordEscape() { pressed_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool pressed_ = false;
};

// A long command of the main window (building or applying an update pack). While it lives every
// other command, and closing the window, is held off and Escape presses are recorded; between
// BeginProgress and EndProgress status panel 0 shows the progress bar and panel 1 the percentage.
// The window stays live where the command lets events through.
class TLongCommand : public TPackProgress {
 public:
  explicit TLongCommand(TF_Main& window);
  TLongCommand(const TLongCommand&) = delete;
  TLongCommand& operator=(const TLongCommand&) = delete;
  // Panel 0 back to text mode and the other commands allowed again, also when the command ends
  // through an error.
  ~TLongCommand() override;

  void BeginProgress() override;
  void EndProgress() override;
  // Panel 1 := PercentText(percent), the bar at `percent`; the status bar repainted at once.
  void ShowPercent(std::uint8_t percent) override;
  void LetEventsThrough() override;
  bool EscapePressed() override { return escape_.TakeEscape(); }

  // Closing the window while the command runs asks it to abort, as Escape does.
  void RequestAbort() { escape_.RecordEscape(); }

 private:
  TF_Main& window_;
  TEscapeWatcher escape_;
};

}  // namespace tarvex
