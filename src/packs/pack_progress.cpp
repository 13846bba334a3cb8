#include "packs/pack_progress.h"

#include <algorithm>
#include <cstdlib>

#include "support/formatting.h"

namespace tarvex {

std::string PercentText(std::uint8_t percent) {
  return PlainDecimal(percent) + "%";
}

int ProgressBarWidth(int left, int right, std::uint8_t percent) {
  const std::int64_t width = std::abs(static_cast<std::int64_t>(right) - left);
  return static_cast<int>(width * percent / 100);
}

bool CheckPoint(TPackProgress& progress, bool letEventsThrough) {
  if (letEventsThrough) progress.LetEventsThrough();
  return progress.EscapePressed();
}

bool UpdatePerc(TVarConst& state, TPackProgress& progress, TZipComponent sender, int percent) {
  const int share = std::clamp(percent, 0, 100) / 2;
  state.ProgressPercent =
      static_cast<std::uint8_t>(sender == TZipComponent::Zip ? share + 50 : share);
  progress.ShowPercent(state.ProgressPercent);
  // Events go through inside the zip components while they work; for UnZip the Escape record is
  // left for the check point that follows the extraction.
  progress.LetEventsThrough();
  return sender == TZipComponent::Zip && progress.EscapePressed();
}

}  // namespace tarvex
