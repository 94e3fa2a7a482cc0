/*
 * Shows the progress of an import over several files and gives the user chances to cancel. Start
 * sets the file count and BeginFile the current file, and At places the bar from both. Without a
 * progress object nothing is shown.
 */
#include "output/excel/import_pace.h"

#include <algorithm>

#include "core/progress.h"
#include "platform/win/timers.h"

namespace tw::output {

void TImportPace::Start(size_t files) {
  // At least 1, because BeginFile and At divide by it.
  files_ = std::max<size_t>(files, 1);
  if (progress_ == nullptr) return;
  progress_->SetCancelHandler(true, nullptr);
  progress_->SetProgress(0, kBarSteps, 1, 0);
  progress_->ShowState("正在导入数据...");
  Check();
}

void TImportPace::BeginFile(size_t index, const std::string& name) {
  file_ = index;
  if (progress_ == nullptr) return;
  progress_->AddLog("正在导入文件:" + name + " 的数据...");
  progress_->SetPosition(static_cast<int>(kBarSteps * file_ / files_), 0);
  Check();
}

void TImportPace::At(double part) {
  if (progress_ == nullptr) return;
  const uint64_t now = win::GetTickCount64();
  if (now - last_ < kIntervalMs) return;
  // With 4 files, half of the file at index 1 gives (1 + 0.5) / 4 = 0.375 of the bar.
  const double whole = (static_cast<double>(file_) + std::clamp(part, 0.0, 1.0)) / static_cast<double>(files_);
  progress_->SetPosition(static_cast<int>(kBarSteps * whole), 0);
  Check();
}

void TImportPace::Check() {
  if (progress_ == nullptr) return;
  progress_->ProcessMessages();
  progress_->CheckCancel();
  // Taken after the messages are handled, so At's interval does not include that time.
  last_ = win::GetTickCount64();
}

}  // namespace tw::output
