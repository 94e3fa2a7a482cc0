#pragma once
// The formatted box: shows a cell's value in a form of its own (check boxes, radio buttons) and
// draws itself straight onto a canvas into the cell's rectangle. This is the windowless part the
// cells need; the kinds register themselves in the class collection, and a cell asks it for the
// first kind that accepts its value holder.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/defs/style_pool.h"
#include "view/draw/draw_types.h"

namespace tw::model {
class TDataCellImpl;
}

namespace tw::view {

class ICellCanvas;
class IFormatedBox;

// (box, in/out text, in/out flag): fired when the box changed its text.
using TBoxTextChanged = std::function<void(IFormatedBox&, std::string&, bool&)>;
// (in/out allow): asked whether the value may be changed.
using TBoxCanEdit = std::function<void(bool&)>;

class IFormatedBox : public virtual core::IInterface {
 public:
  virtual void SetBorder(const TBorderLine& line) = 0;
  virtual void SetOnCanEdit(TBoxCanEdit handler) = 0;
  virtual uint32_t GetColor() const = 0;
  virtual void SetColor(uint32_t color) = 0;
  virtual model::TTextLayout GetTextFormat() const = 0;
  virtual void SetTextFormat(const model::TTextLayout& format) = 0;
  virtual void SetDrawState(uint32_t state) = 0;
  // The box's own font record; callers change it in place.
  virtual model::TFontRec& GetFont() = 0;
  virtual void SetFont(const model::TFontRec& font) = 0;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetCell(model::TDataCellImpl* cell) = 0;
  virtual model::TDataCellImpl* GetCell() const = 0;
  virtual void SetScale(float x, float y) = 0;
  virtual float GetScaleX() const = 0;
  virtual float GetScaleY() const = 0;
  // Draws the value into the rectangle.
  virtual void DrawContent(ICellCanvas& canvas, const TRect& rect, float scaleX, float scaleY,
                           uint32_t drawState) = 0;
  virtual void SetOnTextChanged(TBoxTextChanged handler) = 0;
};

// What every kind shares. A kind draws in DrawContent and may react in the change hooks.
class TFormatedBox : public IFormatedBox {
 public:
  TFormatedBox();
  ~TFormatedBox() override;
  int AddRef() override;
  int Release() override;

  void SetBorder(const TBorderLine& line) override;
  void SetOnCanEdit(TBoxCanEdit handler) override { OnCanEdit_ = std::move(handler); }
  uint32_t GetColor() const override { return Color_; }
  void SetColor(uint32_t color) override;
  model::TTextLayout GetTextFormat() const override { return TextFormat_; }
  void SetTextFormat(const model::TTextLayout& format) override;
  void SetDrawState(uint32_t state) override { DrawState_ = state; }
  model::TFontRec& GetFont() override { return Font_; }
  void SetFont(const model::TFontRec& font) override;
  std::string GetText() const override { return Text_; }
  void SetText(const std::string& text) override { Text_ = text; }
  void SetCell(model::TDataCellImpl* cell) override { Cell_ = cell; }
  model::TDataCellImpl* GetCell() const override { return Cell_; }
  void SetScale(float x, float y) override;
  float GetScaleX() const override { return ScaleX_; }
  float GetScaleY() const override { return ScaleY_; }
  void DrawContent(ICellCanvas&, const TRect&, float, float, uint32_t) override {}
  void SetOnTextChanged(TBoxTextChanged handler) override { OnTextChanged_ = std::move(handler); }

  // Whether the value may be changed: true unless the can-edit handler says otherwise.
  bool CanEdit();
  const TBorderLine& Border() const { return Border_; }
  const TBorderLine& PreviousBorder() const { return PreviousBorder_; }
  uint32_t DrawState() const { return DrawState_; }

 protected:
  // Change hooks, called in this order by Changed: 1 colour, 2 text format, 4 font.
  virtual void ColorChanged() {}
  virtual void TextFormatChanged() {}
  virtual void FontChanged() {}
  void Changed(int what);
  // Fires the text-changed handler with the current text.
  void DoTextChanged();

 private:
  std::atomic<int> Refs_{0};
  uint32_t Color_ = 0;
  std::string Text_;
  model::TTextLayout TextFormat_{0, 0, 0, 0, 0};
  model::TFontRec Font_;
  TBorderLine Border_, PreviousBorder_;
  float ScaleX_ = 1.0f, ScaleY_ = 1.0f;
  uint32_t DrawState_ = 0;
  model::TDataCellImpl* Cell_ = nullptr;
  TBoxTextChanged OnTextChanged_;
  TBoxCanEdit OnCanEdit_;
};

// One registered kind: whether it accepts a value holder, and how to make one.
struct TFormatedBoxClass {
  std::string Name;
  std::function<bool(const model::TDataCellImpl&)> Accepts;
  std::function<core::Ref<IFormatedBox>()> Create;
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

// The process-wide collection the view modules register their kinds in.
TFormatedBoxClassCollection& FormatedBoxClasses();

}  // namespace tw::view
