#pragma once

#include <functional>
#include <string>

#include "support/stream_error.h"

namespace tarvex::testing {

// The message of the StreamError that `action` throws, or "no failure".
inline std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const StreamError& error) {
    return error.what();
  }
  return "no failure";
}

}  // namespace tarvex::testing
