#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "packs/pack_progress.h"

namespace tarvex::testing {

// Records what a pack command shows and "presses Escape" when `escape` says so.
class TFakePackProgress : public TPackProgress {
 public:
  std::vector<int> percents;  // every ShowPercent, in order
  int begins = 0;
  int ends = 0;
  int eventPumps = 0;
  int escapeTests = 0;
  bool inProgressMode = false;
  // Asked at each Escape test with the percentages shown so far.
  std::function<bool(const std::vector<int>& shown)> escape;

  void BeginProgress() override {
    ++begins;
    inProgressMode = true;
  }
  void EndProgress() override {
    ++ends;
    inProgressMode = false;
  }
  void ShowPercent(std::uint8_t percent) override { percents.push_back(percent); }
  void LetEventsThrough() override { ++eventPumps; }
  bool EscapePressed() override {
    ++escapeTests;
    return escape && escape(percents);
  }
};

}  // namespace tarvex::testing
