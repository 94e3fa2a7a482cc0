#pragma once
// The formatted box: a small window that shows and edits the value of one report cell in a form
// of its own (check boxes, radio buttons). One object plays two roles: drawn through
// IFormatedBox::DrawContent straight onto the report's canvas it shows the value inside the
// cell's rectangle without a window of its own; placed as a child over the cell it is the
// in-place editor. Kinds derive from TFormatedBox and register in the class collection; a cell
// asks the collection for the first kind that accepts its value holder.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"
#include "model/defs/border_line.h"
#include "model/defs/text_layout.h"
#include "ui/canvas.h"
#include "ui/window.h"

namespace tw::model {
class TDataCellImpl;
}

namespace tw::ui {

class IFormatedBox;

// (box, in/out text, in/out flag): the box changed its text.
using TBoxTextChanged = std::function<void(IFormatedBox& box, std::string& text, bool& flag)>;
// (sender, direction): asked to move the focus out of the box: "left", "up", "right", "down"
// or empty (past the last button).
using TBoxLeave = std::function<void(TWindow* sender, const std::string& direction)>;
// (sender, the bound value holder or none, in/out allow): asked whether the value may be changed.
using TBoxCanEdit = std::function<void(TWindow* sender, model::TDataCellImpl* holder, bool& allow)>;

class IFormatedBox : public virtual core::IInterface {
 public:
  virtual void SetBorder(const model::TBorderLine& line) = 0;
  virtual void SetFocus() = 0;
  virtual void SetOnLeave(TBoxLeave handler) = 0;
  virtual void SetOnCanEdit(TBoxCanEdit handler) = 0;
  virtual TColor GetColor() const = 0;
  virtual void SetColor(TColor color) = 0;
  virtual model::TTextLayout GetTextFormat() const = 0;
  virtual void SetTextFormat(const model::TTextLayout& format) = 0;
  virtual void SetDrawState(uint32_t state) = 0;
  virtual const TFontState& GetFont() const = 0;
  // Copies and applies the font unless it equals the box's own.
  virtual void SetFont(const TFontState& font) = 0;
  virtual std::string GetText() const = 0;
  // Stores the text; no repaint.
  virtual void SetText(const std::string& text) = 0;
  virtual void Show() = 0;
  virtual void Reserved1() = 0;
  // The box's window, for the report view to place and size it.
  virtual TWindow* GetWindow() = 0;
  virtual void SetCell(model::TDataCellImpl* cell) = 0;
  virtual model::TDataCellImpl* GetCell() const = 0;
  virtual bool Reserved2() = 0;
  virtual void SetScale(float x, float y) = 0;
  virtual std::pair<float, float> GetScale() const = 0;
  virtual void SetScaleY(float y) = 0;
  virtual float GetScaleY() const = 0;
  virtual void SetScaleX(float x) = 0;
  virtual float GetScaleX() const = 0;
  virtual win::HWND GetParentHandle() const = 0;
  virtual void SetParentHandle(win::HWND parent) = 0;
  // Draws the value into the rectangle of the canvas; draw state bit 0x20 means a report cell.
  virtual void DrawContent(TCanvas& canvas, const win::RECT& rect, float scaleX, float scaleY,
                           uint32_t drawState) = 0;
  virtual void SetOnTextChanged(TBoxTextChanged handler) = 0;
};

// What every kind shares: colour, text, text format, font, border line, scales, draw state, the
// bound cell and three events. The box lives as long as references to it; the last Release
// destroys it and its window.
class TFormatedBox : public TWindow, public IFormatedBox {
 public:
  // Makes a box of a kind: styles from InitStyles, the window, bounds 0, 0, 100, 100.
  template <class T, class... Args>
  static core::Ref<T> New(win::HWND parent, Args&&... args) {
    auto box = std::make_unique<T>(parent, std::forward<Args>(args)...);
    box->Build(parent);
    return core::Ref<T>(box.release());
  }
  // Records the parent; New makes the window.
  explicit TFormatedBox(win::HWND parent);
  ~TFormatedBox() override;

  int AddRef() override;
  int Release() override;

  void SetBorder(const model::TBorderLine& line) override;
  void SetFocus() override;
  void SetOnLeave(TBoxLeave handler) override { OnLeave_ = std::move(handler); }
  void SetOnCanEdit(TBoxCanEdit handler) override { OnCanEdit_ = std::move(handler); }
  TColor GetColor() const override { return Color_; }
  void SetColor(TColor color) override;
  model::TTextLayout GetTextFormat() const override { return TextFormat_; }
  void SetTextFormat(const model::TTextLayout& format) override;
  void SetDrawState(uint32_t state) override;
  const TFontState& GetFont() const override { return Font_; }
  void SetFont(const TFontState& font) override;
  using TWindow::SetFont;
  std::string GetText() const override { return Text_; }
  void SetText(const std::string& text) override;
  void Show() override;
  void Reserved1() override {}
  TWindow* GetWindow() override { return this; }
  void SetCell(model::TDataCellImpl* cell) override { Cell_ = cell; }
  model::TDataCellImpl* GetCell() const override { return Cell_; }
  bool Reserved2() override { return true; }
  void SetScale(float x, float y) override;
  std::pair<float, float> GetScale() const override { return {ScaleX_, ScaleY_}; }
  void SetScaleY(float y) override;
  float GetScaleY() const override { return ScaleY_; }
  void SetScaleX(float x) override;
  float GetScaleX() const override { return ScaleX_; }
  win::HWND GetParentHandle() const override { return ParentHandle(); }
  void SetParentHandle(win::HWND parent) override { TWindow::SetParentHandle(parent); }
  void DrawContent(TCanvas&, const win::RECT&, float, float, uint32_t) override {}
  void SetOnTextChanged(TBoxTextChanged handler) override { OnTextChanged_ = std::move(handler); }

  // True unless the can-edit handler says otherwise.
  virtual bool CanEdit();
  const model::TBorderLine& Border() const { return Border_; }
  const model::TBorderLine& PreviousBorder() const { return PreviousBorder_; }
  uint32_t DrawState() const { return DrawState_; }
  bool FreeOnRelease = true;

  // Posts (or sends) a mouse message to the parent with the point moved from the box's client
  // coordinates to the parent's, so that the report view beneath sees it.
  void ForwardMouseMessage(win::UINT msg, win::WPARAM keys, win::POINT point, bool post = true);

 protected:

  // Change hooks, called in this order by Changed: 1 colour, 2 text format, 4 font.
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void TextFormatChanged() {}
  // Fires the text-changed handler with the box and its current text.
  virtual void DoTextChanged();
  // Window styles used at creation: extended 0, WS_CHILD.
  virtual void InitStyles();
  virtual void Changed(int what);
  // The window's painting: colours, clip, DrawContent, the border line through the middle.
  virtual void Paint(TCanvas& canvas);

  void Dispatch(TMessage& message) override;
  void FireLeave(const std::string& direction);

  win::DWORD Style = 0;
  win::DWORD ExStyle = 0;

 private:
  void Build(win::HWND parent);
  void WmPaint();

  std::atomic<int> Refs_{0};
  TColor Color_ = 0;
  std::string Text_;
  model::TTextLayout TextFormat_{0, 0, 0, 0, 0};
  TFontState Font_;
  win::HFONT FontHandle_ = nullptr;
  model::TBorderLine Border_, PreviousBorder_;
  float ScaleX_ = 1.0f, ScaleY_ = 1.0f;
  uint32_t DrawState_ = 0;
  model::TDataCellImpl* Cell_ = nullptr;
  TBoxTextChanged OnTextChanged_;
  TBoxLeave OnLeave_;
  TBoxCanEdit OnCanEdit_;
};

// One registered kind: whether it accepts a value holder, and how to make one on a parent.
struct TFormatedBoxClass {
  std::string Name;
  std::function<bool(const model::TDataCellImpl&)> Accepts;
  std::function<core::Ref<IFormatedBox>(win::HWND parent)> Create;
};

class TFormatedBoxClassCollection {
 public:
  void Register(TFormatedBoxClass boxClass);
  // The first kind, in registration order, that accepts the holder; none when no kind does.
  const TFormatedBoxClass* FindClass(const model::TDataCellImpl& cell) const;
  int Count() const { return static_cast<int>(Classes_.size()); }
  const TFormatedBoxClass& GetClass(int index) const { return Classes_.at(index); }

 private:
  std::vector<TFormatedBoxClass> Classes_;
};

// The process-wide collection the report views register their kinds in.
TFormatedBoxClassCollection& FormatedBoxClasses();

}  // namespace tw::ui
