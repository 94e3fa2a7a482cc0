#pragma once
// TContextCell: a report cell as it is seen at one place of a drawn report — a grid position
// with its merged area, or a free-standing header. The drawing fills its one shared context
// cell on request (TReportDraw::getContextCell ...); whoever keeps one takes a Clone. The cell
// answers everything position-dependent: display text with codes, prefix and suffix, hidden
// content, links, properties, colours, and it draws itself (context_cell_draw.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"

namespace tw::ui {
class TCanvas;
}

namespace tw::model {

class ICodeGroup;
class TContextCell;
class TReport;
class TReport2;
class TReportDraw;

// Drawing-state flags the cells test.
inline constexpr uint32_t kStateEditable = 0x4;
inline constexpr uint32_t kStateAuditError = 0x10;
inline constexpr uint32_t kStatePrinting = 0x20;
inline constexpr uint32_t kStateSystemBack = 0x40;
inline constexpr uint32_t kStateColorPrint = 0x80;
inline constexpr uint32_t kStateNoFontZoom = 0x100;
inline constexpr uint32_t kStateAuditInfo = 0x200;
inline constexpr uint32_t kStateNoBox = 0x400;
inline constexpr uint32_t kStateNoText = 0x800;
inline constexpr uint32_t kStateMouseOverLink = 0x2000;
inline constexpr uint32_t kStateBlueBack = 0x4000;
inline constexpr uint32_t kStateHidden = 0x8000;
inline constexpr uint32_t kStateDarkBack = 0x10000;
inline constexpr uint32_t kStateForbidden = 0x20000;

// What a cell's display text is made of apart from the value: looked up once, it formats the
// texts of many values (a column of records) as TContextCell::FormatDisplayText formats each.
// It holds on to the cell, which must outlive it unchanged.
class TDisplayTextPlan {
 public:
  explicit TDisplayTextPlan(const TContextCell& cell);
  std::string Text(const std::string& value) const;

 private:
  const TContextCell& cell_;
  TReport* report_ = nullptr;
  TDataCell* data_ = nullptr;
  bool hideByExp_ = false;  // the cell has a formula deciding per record whether it hides
  bool total_ = false;
  // Code input shown through its dictionary: the dictionary and how.
  bool code_ = false;
  ICodeGroup* codeGroup_ = nullptr;
  uint8_t codeFormat_ = 0, codeIndex_ = 0;
  std::string indent_;
  // Indented by the code of the record's code cell.
  TReport2* rowPlanar_ = nullptr;
  TDataCell* rowCodeCell_ = nullptr;
  ICodeGroup* rowCodeGroup_ = nullptr;
  std::string rowIndent_;
};

class TContextCell : public TCell {
 public:
  TContextCell();
  ~TContextCell() override;

  // Refills the cell for a grid area or a header (used by the drawing).
  void FillGrid(TReportDraw& draw, TCell* gridCell, TCell* shown, int row, int col, int rowSpan,
                int colSpan, const view::TBorderBlock& borders);
  void FillHeader(TReportDraw& draw, int index, TCell* header, TCell* shown,
                  const std::string& name, uint8_t align);

  // ---- TCell
  std::string GetName() const override { return AddressName_; }
  std::string GetFullName() const override;
  std::string FormatDisplayText(const std::string& value) const override;
  bool HasLink() const override;
  std::string GetLinkUrl() const override;
  std::string CalcExp(const std::string& formula) override;
  std::string GetPropText() const override;
  std::string GetCellType() const override;
  std::string GetDisplayText() const override;

  // ---- position and kind
  int getRow() const { return Row_; }
  int getCol() const { return Col_; }
  int RowSpan() const { return RowSpan_; }
  int ColSpan() const { return ColSpan_; }
  bool IsHeader() const { return IsHeader_; }
  int HeaderIndex() const { return HeaderIndex_; }
  uint8_t HeaderAlign() const { return HeaderAlign_; }
  bool ShowsLinkedCell() const { return ShowsLinkedCell_; }
  TReportDraw* Draw() const { return Draw_; }
  TReport* DrawReport() const;
  TCell* GridCell() const { return GridCell_; }
  bool IsTopMost() const { return Row_ == 0; }
  bool isLeftMost() const { return Col_ == 0; }
  bool IsBottomMost() const;
  bool isRightMost() const;
  TCell* GetCell() const { return Shown_; }
  TDataCell* ShownData() const;
  bool IsDataCell() const { return ShownData() != nullptr; }
  bool IsFixCell() const;
  bool IsImageCell() const;
  bool IsLineCell() const;
  bool IsCaptionCell() const;
  // 0 data, 1 caption, 2 image, 3 line, 4 other.
  int GetCellKind() const;
  bool IsVirtual() const;
  bool isCodeInput() const;
  bool isEnumInput() const;
  ICodeGroup* GetCodeGroup() const;
  bool IsFormulaCell() const;
  bool IsEditForbidden() const;
  bool isTopHeader() const;
  bool isBottomHeader() const;

  // ---- planar reports
  TCell* GetTotalRowCell() const;
  TCell* GetDataRowCell() const;
  bool isHjCell() const;

  // ---- values and texts
  std::string GetValue() const;
  void SetValue(const std::string& text);
  TTextLayout GetTextFormat() const;
  std::string GetProperty(const std::string& name);
  void SetGridCellProp(const std::string& name, const std::string& value);
  bool CanViewDetailValue() const;
  std::string GetViewDetailOption() const;
  std::string GetRowCaption() const;
  std::string GetRowCaption2() const;
  bool IsIndicatorRow() const;
  bool IsContentHidden() const;
  std::string GetHiddenText() const;
  // The hiding as IsContentHidden decides it, told whether the cell has a hiding formula.
  bool IsContentHidden(bool byExp) const;
  // A copy the caller keeps (own font, every field but DrawState).
  std::unique_ptr<TCell> Clone() const override { return CloneContext(); }
  std::unique_ptr<TContextCell> CloneContext() const;
  void CopyFrom(const TContextCell& source);
  void SetBorder(int side, const view::TBorderLine& line);
  view::TBorderLine GetBorder(int side) const;
  const view::TBorderBlock& Borders() const { return Borders_; }
  void SetBorders(const view::TBorderBlock& block) { Borders_ = block; }
  const TFontRec& Font() const { return Font_; }
  uint32_t DrawState() const { return DrawState_; }
  // A data cell's value or a caption cell's display text.
  std::string GetLinkValue() const;
  std::string ExpandLinkText(const std::string& text, bool quote) const;

  // ---- drawing (context_cell_draw.cpp)
  void advDraw(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
               const std::string& text, const std::string& rowText, int borderMask);
  void Paint(ui::TCanvas& canvas, uint32_t flags);
  view::TRect GetRect() const;
  void MoveHeaderTo(const view::TRect& rect);
  void SetHeaderRect(const view::TRect& rect);
  void GetTextRects(ui::TCanvas& canvas, uint32_t flags, std::vector<view::TRect>& rects);
  uint32_t GetBackColor(uint32_t flags, bool withState) const;
  uint32_t GetFontColor(uint32_t def) const;
  int GetBottomBorderWidth() const;
  // The base colour by the compiled formula and the colour plan.
  uint32_t GetFormulaBaseColor() const;

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  friend class TDisplayTextPlan;
  // A compiled property formula evaluated for the report once the host is initialised ('' before).
  std::string EvaluateProperty(const std::string& name, bool withFlag) const;
  std::string CodeIndentText() const;
  void DrawBackground(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                      const std::string& rowKey);
  void DrawContent(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                   const std::string& text);
  void DrawBorders(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                   const std::string& text, int mask);
  bool MarksForbiddenCells() const;

  int Row_ = -1, Col_ = -1, RowSpan_ = 0, ColSpan_ = 0;
  TReportDraw* Draw_ = nullptr;
  TCell* Shown_ = nullptr;
  TCell* GridCell_ = nullptr;
  view::TBorderBlock Borders_;
  TFontRec Font_;
  std::string AddressName_;
  int HeaderIndex_ = -1;
  bool IsHeader_ = false;
  uint8_t HeaderAlign_ = 0;
  bool ShowsLinkedCell_ = false;
  uint32_t DrawState_ = 0;
};

// Runs a script event for a drawn cell (the caller has set its parameters); afterwards the
// drawing's shared cell is pointed back at the cell when the event refilled it elsewhere.
class IScriptEvent {
 public:
  virtual ~IScriptEvent() = default;
  virtual void Run() = 0;
};
void ExecuteCellEvent(IScriptEvent* event, TContextCell* cell);
// Recently used codes of a cell whose "codeMRU.need" is "TRUE" (any case); '' otherwise.
std::string GetCellCodeMRU(TContextCell& cell);
void AddCellCodeMRU(TContextCell& cell, const std::string& code);

}  // namespace tw::model
