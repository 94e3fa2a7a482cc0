#pragma once
// TStaticText: the system's static control as text (15 pixels high, the GUI font) or as a
// picture it owns. Every notification of the control fires OnNotify.
#include <string>

#include "ui/window.h"

namespace tw::ui {

class TStaticText : public TWindow {
 public:
  enum class Kind { Text, Bitmap };
  TStaticText(win::HWND parent, Kind kind);
  ~TStaticText() override;

  TNotifyEvent OnNotify;
  // Takes ownership of the bitmap (the previous one is deleted) and sizes the window to it.
  void SetBitmap(win::HBITMAP bitmap);
  void LoadBitmapFile(const std::string& fileName);
  win::HBITMAP Bitmap() const { return bitmap_; }

 protected:
  void GetWindowClassName(std::string& name) override;
  void Dispatch(TMessage& message) override;
  void AfterCreate() override;
  virtual void DoClick();

 private:
  Kind kind_;
  win::HBITMAP bitmap_ = nullptr;
};

}  // namespace tw::ui
