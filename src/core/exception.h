#pragma once
// The one exception base of the system. Messages are GBK texts shown to the user; a user
// cancel is an Exception whose message is "cancel", which the operation's starter swallows.
#include <stdexcept>
#include <string>

namespace tw::core {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  ~Exception() override;
  std::string message() const { return what(); }
};

inline constexpr const char* kCancelMessage = "cancel";

// True for the exception a user cancel raises.
inline bool IsCancel(const std::exception& e) { return std::string(e.what()) == kCancelMessage; }

// Raises the user-cancel exception.
[[noreturn]] inline void RaiseCancel() { throw Exception(kCancelMessage); }

}  // namespace tw::core
