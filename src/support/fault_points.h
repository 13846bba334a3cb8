#pragma once

#include <cstdint>

namespace tarvex::faults {

// Every write and every sync that changes an archive or its journal, and every write of a pack's
// payload on its way in, passes one fault point. The tests count them and arm one to fail (or to
// end the process), to show that a failure or a crash at any of them leaves each entry whole.
// Unarmed, a fault point costs one increment and one test.

enum class TFault : std::uint8_t {
  None,
  FailOnce,      // the armed operation fails; those after it work again
  FailFromHere,  // the armed operation and every one after it fail: a disk gone bad
  Kill,          // the process dies by SIGKILL at the armed operation
};

struct TFaultState {
  std::uint64_t passed = 0;   // fault points passed so far
  std::uint64_t armedAt = 0;  // 1-based number of the point that faults
  TFault fault = TFault::None;
};

extern TFaultState g_faultState;

// Slow part of FaultHere: only reached while armed.
bool ArmedFaultHere();

// Counts one fault point; true when the operation at it is to fail. A write that fails here
// writes the first half of its bytes first, as a torn write would; a kill happens after that half.
inline bool FaultHere() {
  ++g_faultState.passed;
  if (g_faultState.fault == TFault::None) return false;
  return ArmedFaultHere();
}

// Ends the process when the armed fault is a kill (the write's half is already out).
void KillIfArmedToKill();

inline void Arm(std::uint64_t step, TFault fault) {
  g_faultState.passed = 0;
  g_faultState.armedAt = step;
  g_faultState.fault = fault;
}
inline void Disarm() {
  g_faultState = TFaultState{};
}
inline std::uint64_t PointsPassed() {
  return g_faultState.passed;
}

}  // namespace tarvex::faults
