#pragma once
// Progress and cancel. Every long operation reports through IProgress and calls CheckCancel
// where stopping is safe; a user cancel raises ECancelException ("cancel"), which unwinds the
// operation and is swallowed by whoever started it.
#include <cstdint>
#include <functional>
#include <string>

#include "core/exception.h"
#include "core/interfaced_object.h"

namespace tw::core {

// The user-cancel exception; its message is always "cancel".
class ECancelException : public Exception {
 public:
  ECancelException() : Exception(kCancelMessage) {}
  ~ECancelException() override;
};

class IProgress : public virtual IInterface {
 public:
  using CancelHandler = std::function<void()>;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual void ShowState(const std::string& state) = 0;
  virtual void AddLog(const std::string& line) = 0;
  // Range and step of bar 0 or bar 1; resets its position.
  virtual void SetProgress(int min, int max, int step, int bar) = 0;
  // Advances a bar by delta, not beyond its maximum.
  virtual void Step(int delta, int bar) = 0;
  virtual void StepIt(int bar) = 0;
  // Sets a bar's position, clamped to 0..max.
  virtual void SetPosition(int position, int bar) = 0;
  virtual int GetMax(int bar) = 0;
  virtual int GetPosition(int bar) = 0;
  // True once the user pressed cancel.
  virtual bool IsCancelled() = 0;
  // Raises ECancelException when cancelled; returns otherwise. The only raising operation.
  virtual void CheckCancel() = 0;
  // Shows or hides the cancel button and sets what a press calls (may be empty).
  virtual void SetCancelHandler(bool show, CancelHandler handler) = 0;
  virtual void ShowRemainingTime(bool flag, int bar) = 0;
  // Dispatches pending window messages so the display and its cancel button stay live.
  virtual void ProcessMessages() = 0;
  // Window handle of the display (owner for dialogs), 0 when there is none.
  virtual uintptr_t GetHandle() = 0;
};

// Forwards every operation to an inner progress when there is one and does nothing otherwise,
// so that code can always call its progress object. Created counted.
class TProxyProgress : public TMyInterfacedObject, public IProgress {
 public:
  TProxyProgress();
  ~TProxyProgress() override;

  void SetCaption(const std::string& caption) override;
  void ShowState(const std::string& state) override;
  void AddLog(const std::string& line) override;
  void SetProgress(int min, int max, int step, int bar) override;
  void Step(int delta, int bar) override;
  void StepIt(int bar) override;
  void SetPosition(int position, int bar) override;
  // Both ask the inner for bar 0 whatever bar is given, and answer bar unchanged without one.
  int GetMax(int bar) override;
  int GetPosition(int bar) override;
  bool IsCancelled() override;
  void CheckCancel() override;
  void SetCancelHandler(bool show, CancelHandler handler) override;
  void ShowRemainingTime(bool flag, int bar) override;
  void ProcessMessages() override;
  uintptr_t GetHandle() override;

  const Ref<IProgress>& Inner() const { return inner_; }
  void SetInner(Ref<IProgress> inner) { inner_ = std::move(inner); }

 protected:
  Ref<IProgress> inner_;
};

// One loop step: StepIt of bar 0, ProcessMessages, CheckCancel. Nothing without a progress.
void StepProgress(IProgress* progress);
inline void StepProgress(const Ref<IProgress>& progress) { StepProgress(progress.get()); }

}  // namespace tw::core
