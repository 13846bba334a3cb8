#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace tarvex {

class TF_Main;

// Records Escape presses anywhere in the application while it is installed. A check point reads
// and clears the record.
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
// other command is held off, status panel 0 shows the progress bar, panel 1 the percentage, and
// Escape presses are recorded; the window stays live at the check points.
class TLongCommand {
 public:
  explicit TLongCommand(TF_Main& window);
  TLongCommand(const TLongCommand&) = delete;
  TLongCommand& operator=(const TLongCommand&) = delete;
  // Panel 0 back to text mode and the other commands allowed again, also when the command ends
  // through an error.
  ~TLongCommand();

  // ProgressPercent := percent; panel 1 := percent + "%"; the status bar is repainted at once.
  void Progress(std::uint8_t percent);

  // A check point: lets pending window events through first when asked, then answers whether the
  // command is to abort (Escape pressed since the previous check point).
  bool CheckPoint(bool letEventsThrough);

  // Escape pressed since the previous test, for progress reports that may cancel on their own.
  bool EscapePressed() { return escape_.TakeEscape(); }

  // A per-entry progress report of the zip writer (the second half of the bar) or of the zip
  // reader (the first half): ProgressPercent := percent div 2, plus 50 for the writer. True when
  // the writer's addition is to be cancelled (Escape since the previous test); the reader's
  // reports never cancel.
  bool UpdatePerc(bool fromZipWriter, int percent);

  // Panel 0 back to text mode, showing `text` ("ABORTED!", the outcome).
  void Finish(const QString& text);

  void RequestAbort() { escape_.RecordEscape(); }

 private:
  TF_Main& window_;
  TEscapeWatcher escape_;
};

}  // namespace tarvex
