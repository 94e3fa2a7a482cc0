#pragma once
// Cells and the drawn report as views, scripts and printing see them: ICell (a cell's identity,
// kind, data type and properties), IContextCell (a cell placed at a grid area or as a header),
// IReportDraw and IReportDraw2 (the drawn layout), ICellLinkObj and ICellLinkReport (what a link
// cell refers to). The shown cell is the cell a context cell shows (itself or the cell it links
// to); the position's cell is the one stored at the grid position. Zoomed means multiplied by
// the zoom factor and rounded. Lookups by index or name answer empty results where a comment
// says so; other failures are those of the report model. UI thread only.
#include <string>

#include "core/ref.h"
#include "model/api/interface_types.h"
#include "model/defs/style_pool.h"
#include "model/defs/text_layout.h"
#include "ui/draw/draw_types.h"

namespace tw::ui {
class TCanvas;
}

namespace tw::model {

class IReport;
class IReportDraw;
class IContextCell;
class ICellLinkObj;

class ICell : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{B74221AD-3EB2-4417-97A7-4E1F56CF1FF4}");

  virtual std::string getname() = 0;
  // A data cell's "DetailName" (unescaped); a bias-kind cell's diagonal header caption; else ''.
  virtual std::string getCaption() = 0;
  virtual bool isHeader() = 0;
  virtual bool isVirtual() = 0;  // shown cell's "IsVirtual" is "true"
  virtual bool isDataCell() = 0;
  virtual bool isFixCell() = 0;  // not a data cell
  // Not a data cell and the kind name is '' or "bias".
  virtual bool IsBiasKind() = 0;
  // Kind "image" (not for data cells), or the position's fixed cell carries a picture.
  virtual bool IsImageCell() = 0;
  virtual bool IsLineCell() = 0;     // not a data cell and kind "line"
  virtual bool ReservedTrue12() = 0;  // always true
  // True without an empty-allowed condition, else the condition gives "TRUE" or "T".
  virtual bool isCanNull() = 0;
  virtual int getDataLen() = 0;  // 0 for other cells
  // Type N: the number holder's decimals; else the data cell's decimal places.
  virtual int getDecLen() = 0;
  virtual char getDataType() = 0;  // character 0 for other cells
  virtual int getUniqueId() = 0;
  virtual std::string getFieldName() = 0;
  // "DBFieldName", or the field name when that is empty.
  virtual std::string getDbFieldName() = 0;
  virtual TCell* GetBaseCell() = 0;  // the shown cell, borrowed
  virtual core::TMyInterfacedObject* GetImplementingObject() = 0;
  virtual std::string getProperty(const std::string& nm) = 0;
  // "linkedrpt" (exact case) sets a link-report cell's linked report name (else nothing); other
  // names set name=value in the position's cell's property text.
  virtual void setProperty(const std::string& nm, const std::string& value) = 0;
  // -1 when absent, empty or not a number.
  virtual int getPropertyInt(const std::string& nm) = 0;
  // "kiloseparator" (any case): whether a data cell shows its thousands grouped, as its display
  // does (an integer without the key does); other names: false when empty; default false.
  virtual bool getPropertyBool(const std::string& nm) = 0;
};

class IContextCell : public virtual ICell {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{ABBF30F1-F142-408E-B8BE-90BF631AEE9A}");

  virtual int getRow() = 0;
  virtual int getCol() = 0;
  virtual int GetRowEnd() = 0;  // first row + row span
  virtual int GetColEnd() = 0;  // first column + column span
  virtual int getRowSpan() = 0;
  virtual int getColSpan() = 0;
  // Its rectangle, its display text, state 0, all borders.
  virtual void draw(ui::TCanvas& canvas) = 0;
  // bdrflag -1 stands for the mask 30 (all four borders); no row key.
  virtual void advDraw(ui::TCanvas& canvas, int state, const view::TRect& arect,
                       const std::string& atext, int bdrflag = -1) = 0;
  // Mask 30 with the given borders installed while drawing; the cell's own borders are put
  // back afterwards, also when drawing raises.
  virtual void DrawWithBorders(ui::TCanvas& canvas, int state, const view::TRect& arect,
                               const std::string& atext, const view::TBorderBlock& borders) = 0;
  virtual std::string FormatValueText(const std::string& value) = 0;
  virtual std::string getDisplayText() = 0;
  virtual bool canEdit() = 0;  // the shown cell is a data cell
  virtual bool IsHiddenByExp() = 0;
  virtual bool isRightMost() = 0;
  virtual bool isLeftMost() = 0;
  virtual bool IsTopMost() = 0;
  virtual bool IsBottomMost() = 0;
  virtual bool isTopHeader() = 0;     // a header above the grid
  virtual bool isBottomHeader() = 0;  // a header that is not a top header
  virtual bool isHjCell() = 0;
  // A total-row cell: the cell of the same column on the first data row; else empty.
  virtual core::Ref<IContextCell> GetDataRowCell() = 0;
  virtual bool isCodeInput() = 0;
  virtual bool isEnumInput() = 0;
  // A header: its rectangle zoomed. A grid cell: whole-zoom mode off, then its merged area.
  virtual view::TRect GetRect() = 0;
  // A header: stores the rectangle unzoomed (rounded); no effect on a grid cell.
  virtual void SetRect(const view::TRect& rect) = 0;
  // The cell's font record (a copy).
  virtual TFontRec GetFont() = 0;
  virtual view::TBorderLine GetBorderLine(int side) = 0;  // from the copied border set
  // As the report's border table holds it at the cell (side 2 at its last column, side 3 at its
  // last row); also written into the copied border set.
  virtual view::TBorderLine FetchBorderLine(int side) = 0;
  virtual view::TBorderBlock GetBorders() = 0;
  virtual core::Ref<IReport> getReport() = 0;
  virtual core::Ref<IReportDraw> getReportDraw() = 0;
  // A new link object for a link-report cell; else empty.
  virtual core::Ref<ICellLinkObj> GetCellLinkObj() = 0;
  virtual TTextLayout GetTextLayout() = 0;
  virtual void SetTextLayout(const TTextLayout& layout) = 0;
  virtual THoriAlignOption getHeaderHoriAlign() = 0;
  virtual bool IsHeaderCell() = 0;  // same as isHeader
  virtual bool IsBiasCell() = 0;
  virtual void ReservedProc63() = 0;  // does nothing
  virtual void ReservedProc64() = 0;  // does nothing
  virtual void ReservedProc65() = 0;  // does nothing
  virtual void ReservedProc66() = 0;  // does nothing
  virtual void setDetailName(const std::string& nm) = 0;
  virtual std::string getDetailName() = 0;  // unescaped
  virtual bool IsCopyParColWidth() = 0;     // "CopyParColWidth", default false
  virtual bool IsKeepSelfRowHeight() = 0;   // "keepSelfRowHeight", default false
};

class IReportDraw : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{C5EDA58E-09D9-4ECF-93A7-0CF3641707FE}");

  // Zoomed; 0 for a hidden column or row and an index out of range. Setters take zoomed values
  // and move no header.
  virtual int GetColWidth(int index) = 0;
  virtual void SetColWidth(int index, int Value) = 0;
  virtual int GetRowHeight(int index) = 0;
  virtual void SetRowHeight(int index, int Value) = 0;
  virtual view::TPoint GetTopLeftPt() = 0;
  virtual void SetTopLeftPt(const view::TPoint& Value) = 0;
  virtual void setZoomh(float Value) = 0;
  virtual float getZoomh() = 0;
  virtual void setZoomv(float Value) = 0;
  virtual float getZoomv() = 0;
  virtual int GetVisibleRowsHeight() = 0;  // unzoomed
  virtual int GetVisibleColsWidth() = 0;   // unzoomed
  virtual int GetWidth() = 0;              // zoomed
  virtual int GetHeight() = 0;             // zoomed
  virtual int getColCount() = 0;
  virtual int getRowCount() = 0;
  // -1 for none; a planar report's frozen row is always -1.
  virtual void SetFixRowCol(int row, int col) = 0;
  virtual int GetFixRow() = 0;
  virtual int GetFixCol() = 0;
  virtual core::Ref<IContextCell> getContextCell(int arow, int acol) = 0;  // empty outside
  virtual core::Ref<IContextCell> getContextCellByPos(int x, int y) = 0;
  virtual int getHeaderCount() = 0;
  virtual core::Ref<IContextCell> getContextHeader(int index) = 0;
  virtual core::Ref<IContextCell> getContextHeaderByPos(int x, int y) = 0;
  virtual core::Ref<IContextCell> getContextCellByName(const std::string& clname) = 0;
  // Case-insensitive; empty when none.
  virtual core::Ref<IContextCell> getContextCellByDbFieldName(const std::string& name) = 0;
  // Unzoomed; (0, 0, 20, 20) out of range.
  virtual view::TRect getHeadRect(int index) = 0;
  virtual void setHeadRect(int index, const view::TRect& rect) = 0;  // ignored out of range
  virtual THoriAlignOption GetHeadAlign(int index) = 0;
  // 1, 2 or 3; 0 for any other stored value.
  virtual int getHeadAlignWithInt(int index) = 0;
  virtual core::TMyInterfacedObject* GetImplementingObject() = 0;
  virtual core::Ref<IReport> GetReport() = 0;
  virtual void RefreshVisibility() = 0;
  virtual void ReservedProc36() = 0;  // does nothing
};

class IReportDraw2 : public virtual IReportDraw {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{2BC19D9E-3D03-4045-8018-0F2D97C075A6}");

  virtual int getDataRow() = 0;  // -1 when none
  virtual int getDataRowHeight() = 0;
  // Rounded down to a multiple of the planar row height by the drawing.
  virtual void setdatarowHeight(int value) = 0;
  virtual int getOneDataRowHeight() = 0;  // 25 on a fresh wrapper
  virtual void setOneDataRowHeight(int value) = 0;
  virtual view::TRect getDataRowRect() = 0;
  virtual bool HasHjRow() = 0;
  virtual int GetHjRow() = 0;  // -1 when none
};

class ICellLinkObj : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{D853BD0A-EC34-4C31-B2BC-42D2F350B486}");
  virtual bool IsReportLink() = 0;  // true: the only kind of link object
};

class ICellLinkReport : public virtual ICellLinkObj {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{14D3655F-AF84-4B72-900E-27791E41FED7}");
  // ITask.getReportByName of the linked report name; empty when the task has none.
  virtual core::Ref<IReport> GetLinkedReport() = 0;
};

}  // namespace tw::model
