#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvex {

// A failed file or stream operation. It ends the command that ran into it; the front end shows
// what() in the application's error box. It carries the system's reason when there is one (a
// full disk, a missing folder, a file in use): what() is then the text, ": " and the reason.
class StreamError : public std::runtime_error {
 public:
  explicit StreamError(const std::string& text, std::error_code reason = {})
      : StreamError(text, reason ? ReasonText(reason) : std::string(), reason) {}
  StreamError(const std::string& text, const std::string& why)
      : StreamError(text, why, std::error_code()) {}

  // The text without the reason, and the reason alone (empty when there is none).
  const std::string& Text() const { return text_; }
  const std::string& Why() const { return why_; }
  std::error_code Reason() const { return reason_; }

  // The reason of an errno value; none for 0.
  static std::error_code SystemReason(int error) {
    return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
  }
  // How a reason reads after the text: the system's words, begun in lower case; a file that
  // another program holds "is in use".
  static std::string ReasonText(std::error_code reason) {
    if (reason == std::errc::resource_unavailable_try_again ||
        reason == std::errc::operation_would_block ||
        reason == std::errc::device_or_resource_busy || reason == std::errc::text_file_busy) {
      return "it is in use";
    }
    std::string text = reason.message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
        (text.size() < 2 || text[1] < 'A' || text[1] > 'Z')) {
      text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
  }

  static StreamError CannotOpen(const std::string& path, int error = 0) {
    return StreamError("Cannot open file " + path, SystemReason(error));
  }
  static StreamError CannotCreate(const std::string& path, int error = 0) {
    return StreamError("Cannot create file " + path, SystemReason(error));
  }
  static StreamError ReadFailed(int error = 0) {
    return StreamError("Stream read error", SystemReason(error));
  }
  static StreamError WriteFailed(int error = 0) {
    return StreamError("Stream write error", SystemReason(error));
  }
  // A path given from outside that is not a file of the kind needed: "it is a folder", ...
  static StreamError CannotOpenBecause(const std::string& path, const std::string& why) {
    return StreamError("Cannot open file " + path, why);
  }
  static StreamError CannotCreateBecause(const std::string& path, const std::string& why) {
    return StreamError("Cannot create file " + path, why);
  }

 private:
  StreamError(const std::string& text, const std::string& why, std::error_code reason)
      : std::runtime_error(why.empty() ? text : text + ": " + why),
        text_(text),
        why_(why),
        reason_(reason) {}

  std::string text_;
  std::string why_;
  std::error_code reason_;
};

}  // namespace tarvex
