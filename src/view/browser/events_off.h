#pragma once
// A browser's events switched off for a scope; the previous state comes back however the scope
// ends.
namespace tw::view {

class TEventsOff {
 public:
  explicit TEventsOff(bool& flag) : flag_(flag), old_(flag) { flag_ = false; }
  ~TEventsOff() { flag_ = old_; }
  TEventsOff(const TEventsOff&) = delete;
  TEventsOff& operator=(const TEventsOff&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace tw::view
