#pragma once
// TBbhCounter: shows how many units a package maker or reader has handled. Up to 100 units
// every count is shown; above that only every eleventh, so long runs do not drown the display.
#include <string>

#include "core/ref.h"

namespace tw::core {
class IProgress;
}

namespace tw::server {

class TBbhCounter {
 public:
  // format holds one "%d" for the count.
  explicit TBbhCounter(std::string format);
  ~TBbhCounter();

  void SetProgress(const core::Ref<core::IProgress>& progress);
  void Reset();
  // Nothing without a progress. Counts one, shows the text when due, steps bar 0 unless
  // noStep, then tests for cancel (raising "cancel").
  void Increment(bool noStep);
  int Count() const { return count_; }

 private:
  int count_ = 0;
  int skipCount_ = 0;
  core::Ref<core::IProgress> progress_;
  std::string format_;
};

}  // namespace tw::server
