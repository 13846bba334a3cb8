#pragma once

#include <cstdint>
#include <string>

#include "archive/var_const.h"

namespace tarvex {

// What the two pack commands need of the window while they run: the progress display in the
// status bar, a way to let window events through, and the Escape key. The window, the command
// line and the tests implement it.
class TPackProgress {
 public:
  virtual ~TPackProgress() = default;

  // Status panel 0 to progress mode, where DrawPanel draws the bar of ProgressPercent.
  virtual void BeginProgress() = 0;
  // Status panel 0 back to text mode; the command sets its text right after.
  virtual void EndProgress() = 0;
  // Panel 1 := PercentText(percent), and the status bar repainted at once.
  virtual void ShowPercent(std::uint8_t percent) = 0;
  // Processes the pending window events.
  virtual void LetEventsThrough() = 0;
  // True when Escape is down now or was pressed since the previous call; clears the record.
  virtual bool EscapePressed() = 0;
};

inline constexpr const char* ProgressPanelText = "Press [ESC] to Abort";

// ProgressPercent in plain decimal followed by "%".
std::string PercentText(std::uint8_t percent);

// The width of the bar that DrawPanel fills from the panel's left edge.
int ProgressBarWidth(int left, int right, std::uint8_t percent);

// A check point: events let through first when told, then the Escape test.
bool CheckPoint(TPackProgress& progress, bool letEventsThrough);

enum class TZipComponent { Zip, UnZip };

// A progress report of the zip writer (Zip) or reader (UnZip): ProgressPercent := percent div 2,
// plus 50 for Zip; the percentage shown at once. For Zip, returns true when Escape asks to cancel
// the addition; reports of UnZip never cancel.
bool UpdatePerc(TVarConst& state, TPackProgress& progress, TZipComponent sender, int percent);

}  // namespace tarvex
