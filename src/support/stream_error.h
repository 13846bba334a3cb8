#pragma once

#include <stdexcept>
#include <string>

namespace tarvex {

// A failed file or stream operation. It ends the command that ran into it; the front end shows
// what() in the application's error box.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  static StreamError CannotOpen(const std::string& path) {
    return StreamError("Cannot open file " + path);
  }
  static StreamError CannotCreate(const std::string& path) {
    return StreamError("Cannot create file " + path);
  }
  static StreamError ReadFailed() { return StreamError("Stream read error"); }
  static StreamError WriteFailed() { return StreamError("Stream write error"); }
};

}  // namespace tarvex
