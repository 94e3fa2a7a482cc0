/*
 * Passes progress calls on to an inner progress that may be absent, and offers one combined step
 * for loops. Each call looks at inner_ afresh, so SetInner takes effect from the next call on;
 * without an inner, calls that return nothing are dropped and the queries give fixed or passed-in
 * answers.
 */
#include "core/progress.h"

namespace tw::core {

ECancelException::~ECancelException() = default;

TProxyProgress::TProxyProgress() : TMyInterfacedObject(true) {}
TProxyProgress::~TProxyProgress() = default;

void TProxyProgress::SetCaption(const std::string& caption) {
  if (inner_) inner_->SetCaption(caption);
}
void TProxyProgress::ShowState(const std::string& state) {
  if (inner_) inner_->ShowState(state);
}
void TProxyProgress::AddLog(const std::string& line) {
  if (inner_) inner_->AddLog(line);
}
void TProxyProgress::SetProgress(int min, int max, int step, int bar) {
  if (inner_) inner_->SetProgress(min, max, step, bar);
}
void TProxyProgress::Step(int delta, int bar) {
  if (inner_) inner_->Step(delta, bar);
}
void TProxyProgress::StepIt(int bar) {
  if (inner_) inner_->StepIt(bar);
}
void TProxyProgress::SetPosition(int position, int bar) {
  if (inner_) inner_->SetPosition(position, bar);
}
int TProxyProgress::GetMax(int bar) { return inner_ ? inner_->GetMax(0) : bar; }
int TProxyProgress::GetPosition(int bar) { return inner_ ? inner_->GetPosition(0) : bar; }
bool TProxyProgress::IsCancelled() { return inner_ ? inner_->IsCancelled() : false; }
void TProxyProgress::CheckCancel() {
  if (inner_) inner_->CheckCancel();
}
// Without an inner the handler is dropped, not kept for one set later.
void TProxyProgress::SetCancelHandler(bool show, CancelHandler handler) {
  if (inner_) inner_->SetCancelHandler(show, std::move(handler));
}
void TProxyProgress::ShowRemainingTime(bool flag, int bar) {
  if (inner_) inner_->ShowRemainingTime(flag, bar);
}
void TProxyProgress::ProcessMessages() {
  if (inner_) inner_->ProcessMessages();
}
uintptr_t TProxyProgress::GetHandle() { return inner_ ? inner_->GetHandle() : 0; }

void StepProgress(IProgress* progress) {
  if (!progress) return;
  progress->StepIt(0);
  // Messages go first so that a cancel press still waiting in the queue is seen by CheckCancel in
  // this same step; CheckCancel stands last because it may throw.
  progress->ProcessMessages();
  progress->CheckCancel();
}

}  // namespace tw::core
