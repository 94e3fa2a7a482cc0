#pragma once
// TReportButton: a push button inside a button cell of a report view, sized and aligned inside
// the cell's rectangle, captioned like the cell, reporting its click with its name and a
// parameter. The editors hold it through IReportButton and refresh it with a new
// TReportButtonInfo whenever the layout changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/interfaced_object.h"
#include "model/defs/style_pool.h"
#include "platform/win/types.h"

namespace tw::ui {
class TMyButton;
}

namespace tw::view {

using TButtonClickEvent = std::function<void(const std::string& name, const std::string& param)>;

// The rectangle is the cell's in the parent window's client coordinates (zoomed and scrolled).
struct TReportButtonInfo {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string Name;
  std::string ClickParam;
  std::string Caption;
  const model::TFontRec* Font = nullptr;  // not owned
  uint8_t VertAlign = 0;  // 0 top, 1 bottom, 2 centre, else at TopOffset
  uint8_t HorzAlign = 0;  // 0 left, 1 right, 2 centre, else at LeftOffset
  int32_t TopOffset = 0, LeftOffset = 0;
  int32_t Width = 0, Height = 0;  // below 1: keep the current size
  TButtonClickEvent OnClick;
  bool Enabled = true, Visible = true;
};

// A size text of a button cell: pixels ("40") or a share of the cell's extent ("50%", rounded to
// the nearest integer, halves to even); raises "既不是整数也不是百分比" for other texts.
int ParseButtonSize(const std::string& text, int extent);

class IReportButton : public virtual core::IInterface {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string GetCaption() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetTop(int top) = 0;
  virtual int GetTop() = 0;
  virtual void SetLeft(int left) = 0;
  virtual int GetLeft() = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() = 0;
  virtual void SetHeight(int height) = 0;
  virtual int GetHeight() = 0;
  virtual void SetBoundsRect(const win::RECT& rect) = 0;
  virtual win::RECT GetBoundsRect() = 0;
  virtual std::string GetClickParam() = 0;
  virtual std::string GetInfoText() = 0;
  virtual void SetOnClick(TButtonClickEvent handler) = 0;
  virtual void SetParentWindow(win::HWND parent) = 0;
  virtual void RefreshCaption(bool applyInfo) = 0;
  virtual void SetButtonInfo(const TReportButtonInfo& info) = 0;
};

class TReportButton : public core::TMyInterfacedObject, public IReportButton {
 public:
  // Enabled and shown whatever the info says; a later SetButtonInfo applies its flags.
  static core::Ref<IReportButton> Create(const TReportButtonInfo& info, win::HWND parent);
  ~TReportButton() override;

  void SetCaption(const std::string& caption) override;
  std::string GetCaption() override;
  void SetVisible(bool visible) override;
  bool GetVisible() override;
  void SetEnabled(bool enabled) override;
  bool GetEnabled() override;
  void SetTop(int top) override;
  int GetTop() override;
  void SetLeft(int left) override;
  int GetLeft() override;
  void SetWidth(int width) override;
  int GetWidth() override;
  void SetHeight(int height) override;
  int GetHeight() override;
  void SetBoundsRect(const win::RECT& rect) override;
  win::RECT GetBoundsRect() override;
  std::string GetClickParam() override { return Info_.ClickParam; }
  std::string GetInfoText() override { return Info_.Name; }
  void SetOnClick(TButtonClickEvent handler) override { OnClick_ = std::move(handler); }
  void SetParentWindow(win::HWND parent) override;
  void RefreshCaption(bool applyInfo) override;
  void SetButtonInfo(const TReportButtonInfo& info) override;

  ui::TMyButton& Button() { return *Button_; }

 private:
  TReportButton(const TReportButtonInfo& info, win::HWND parent);
  void Apply();
  void Relayout(bool fromInfo);
  void Place();
  void DoClick();

  std::unique_ptr<ui::TMyButton> Button_;
  win::HFONT Font_ = nullptr;
  TButtonClickEvent OnClick_;
  std::string ClickName_;
  TReportButtonInfo Info_;
  int WantedWidth_ = 0, WantedHeight_ = 0;
  bool WidthCut_ = false, HeightCut_ = false;
  int X_ = 0, Y_ = 0;
  int Width_ = 75, Height_ = 25;
};

}  // namespace tw::view
