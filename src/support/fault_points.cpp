/*
 * Holds the state that fault points count into, and decides whether the point just counted is to
 * fail.
 */
#include "support/fault_points.h"

#include "platform/platform.h"

namespace tarvex::faults {

TFaultState g_faultState;

bool ArmedFaultHere() {
  const TFaultState& s = g_faultState;
  if (s.passed < s.armedAt) return false;
  // FaultHere has already counted this point, so armedAt 3 faults the third.
  if (s.passed == s.armedAt) return true;
  return s.fault == TFault::FailFromHere;
}

void KillIfArmedToKill() {
  if (g_faultState.fault == TFault::Kill) {
    platform::KillThisProcess();
  }
}

}  // namespace tarvex::faults
