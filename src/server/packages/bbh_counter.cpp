/*
 * Counts steps and shows the running number through a progress object, which can also cancel the
 * work; without one, nothing is counted.
 */
#include "server/packages/bbh_counter.h"

#include "core/progress.h"

namespace tw::server {

TBbhCounter::TBbhCounter(std::string format) : format_(std::move(format)) {}

TBbhCounter::~TBbhCounter() = default;

void TBbhCounter::SetProgress(const core::Ref<core::IProgress>& progress) {
  progress_ = progress;
}

void TBbhCounter::Reset() {
  count_ = 0;
  skipCount_ = 0;
}

void TBbhCounter::Increment(bool noStep) {
  if (!progress_) return;
  ++count_;
  bool show = true;
  if (count_ > 100) {
    // Counts 101 to 110 are passed over while skipCount_ climbs to 10; 111 shows, then 122.
    show = skipCount_ == 10;
    skipCount_ = show ? 0 : skipCount_ + 1;
  }
  if (show) {
    std::string text = format_;
    size_t mark = text.find("%d");
    if (mark != std::string::npos) text.replace(mark, 2, std::to_string(count_));
    progress_->ShowState(text);
  }
  if (!noStep) progress_->StepIt(0);
  progress_->CheckCancel();
}

}  // namespace tw::server
