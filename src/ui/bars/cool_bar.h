#pragma once
// TCoolBar2: the system rebar on the window framework; its bands hold child windows. A tool
// bar band that changes height tells the cool bar (WM_BAND_CHILD_RESIZED), which gives the
// band the new height.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "ui/window.h"

namespace tw::ui {

class TCoolBar2 : public TWindow {
 public:
  explicit TCoolBar2(win::HWND parent);
  ~TCoolBar2() override;

  // Index -1 = after the last band. The child is re-parented to the bar. A caption shows with
  // a gripper; a fixed band has none.
  void InsertBand(int index, TWindow* child, const std::string& caption, int width, bool lineBreak, bool fixed);
  void ShowBand(int index, bool visible);
  bool IsBandVisible(int index) const;
  std::string GetBandText(int index) const;  // "" when there is no such band
  int BandCount() const { return bandCount_; }
  // Takes the bitmap (the old one is deleted) and gives it to every band.
  void SetBackground(win::HBITMAP bitmap);

  std::function<void(TCoolBar2* sender, int height)> OnSizeChanged;

 protected:
  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;
  void AfterCreate() override;
  void Dispatch(TMessage& message) override;
  // WM_SIZE: fires OnSizeChanged with the new height and updates the window.
  virtual void SizeChanged(int height);
  const std::vector<TWindow*>& BandChildren() const { return children_; }

 private:
  void ChildResized(win::HWND child, int height);

  std::vector<TWindow*> children_;
  int bandCount_ = 0;
  win::HBITMAP background_ = nullptr;
};

// The version of the common controls (major in the high word); 0 when it cannot be read.
win::DWORD GetComCtlVersion();

}  // namespace tw::ui
