/*
 * Puts the reference-counted cell interface in front of a context cell: nearly every call goes
 * through Cell(), which checks the draw wrapper and then forwards to a private clone of the
 * context cell. HandOutCellWraper is the entry point and keeps the wrapper in the grid cell's
 * slot, so later requests for that grid cell rebind the same object. Display text goes through
 * TRecordTexts, which plans once per context cell whether the text comes from the owner's current
 * data row or from the cell itself. For link cells a separate object finds the linked report by
 * name through the task.
 */
#include "model/wrappers/cell_wraper.h"

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/fixed_cells.h"
#include "model/api/task_interfaces.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/wrappers/draw_wraper.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The border argument of a draw whose caller makes no choice of its own, such as advDraw with -1.
constexpr int kAllBorders = 30;

// Sides count 0 left, 1 top, 2 right, 3 bottom; any other number gives a default line.
view::TBorderLine Side(const view::TBorderBlock& block, int side) {
  switch (side) {
    case 0: return block.Left;
    case 1: return block.Top;
    case 2: return block.Right;
    case 3: return block.Bottom;
    default: return {};
  }
}

bool IsFileType(char type) { return type == 'G' || type == 'A'; }

}  // namespace

// The wrapper kept in the grid cell's slot is reused and only pointed at the new context, so
// references handed out earlier follow the change. The draw argument counts only for a new
// wrapper; a kept one stays with the draw it was made with. A null cell gives an empty reference.
core::Ref<IContextCell> HandOutCellWraper(TRpReportDrawWraper& draw, TContextCell* cell) {
  if (!cell) return {};
  TCell* position = cell->GridCell();
  if (position) {
    if (auto* kept = dynamic_cast<TRpCellWraper*>(position->WrapperSlot().get())) {
      kept->Rebind(*cell);
      return core::Ref<IContextCell>(kept);
    }
  }
  core::Ref<IContextCell> made(new TRpCellWraper(draw, *cell));
  // Without a grid cell there is no slot to keep the wrapper in, so each such call makes a new
  // one.
  if (position) position->WrapperSlot() = made;
  return made;
}

// ---- TRpCellWraper

TRpCellWraper::TRpCellWraper(TRpReportDrawWraper& draw, const TContextCell& cell)
    : core::TMyInterfacedObject(true),
      DrawRef_(static_cast<IReportDraw*>(&draw)),
      Draw_(&draw),
      Cell_(cell.CloneContext()) {}

TRpCellWraper::~TRpCellWraper() = default;

// The wrapper owns a clone, so the caller's context cell need not outlive the call. Being handed
// its own cell back costs no new clone.
void TRpCellWraper::Rebind(const TContextCell& cell) {
  if (&cell != Cell_.get()) Cell_ = cell.CloneContext();
}

// CheckAlive has to run before the cell is touched, so methods reach the cell through here and not
// through Cell_. The reference ends with the next Rebind, which replaces the clone.
TContextCell& TRpCellWraper::Cell() {
  Draw_->CheckAlive();
  return *Cell_;
}

// Null when the cell shows no data; the getters below then answer with a neutral value such as 0
// or an empty text.
TDataCell* TRpCellWraper::Data() { return Cell().ShownData(); }

std::string TRpCellWraper::ContextProp(const std::string& name) {
  return core::GetSepValue(Cell().GetPropText(), name, "");
}

// ---- ICell

std::string TRpCellWraper::getname() { return Cell().GetName(); }

std::string TRpCellWraper::getCaption() {
  TContextCell& cell = Cell();
  // Shown data wins over a caption. Detail names are stored escaped, hence the unescaping.
  if (TDataCell* data = cell.ShownData()) return core::UnescapeAttrValue(data->GetDetailName());
  if (!cell.IsCaptionCell()) return {};
  if (auto* fixed = dynamic_cast<TFixCell*>(cell.GetCell())) return fixed->GetText();
  std::string caption;
  // The labels are joined with commas, "A" and "B" giving "A,B"; while the caption is still empty
  // no comma is added, so an empty first label leaves no leading one.
  if (auto* bias = dynamic_cast<TBiasCell*>(cell.GetCell()))
    for (const TBiasLabelInfo& label : bias->Labels())
      caption += (caption.empty() ? "" : ",") + label.Text;
  return caption;
}

bool TRpCellWraper::isHeader() { return Cell().IsHeader(); }
bool TRpCellWraper::isVirtual() { return Cell().IsVirtual(); }
bool TRpCellWraper::isDataCell() { return Cell().IsDataCell(); }
bool TRpCellWraper::isFixCell() { return !Cell().IsDataCell(); }
bool TRpCellWraper::IsBiasKind() { return Cell().IsCaptionCell(); }
bool TRpCellWraper::IsImageCell() { return Cell().IsImageCell(); }
bool TRpCellWraper::IsLineCell() { return Cell().IsLineCell(); }

bool TRpCellWraper::isCanNull() {
  TDataCell* data = Data();
  return !data || data->IsNullAllowed();
}

int TRpCellWraper::getDataLen() {
  TDataCell* data = Data();
  return data ? data->GetDataLen() : 0;
}

int TRpCellWraper::getDecLen() {
  TDataCell* data = Data();
  return data ? data->GetDecLen() : 0;
}

char TRpCellWraper::getDataType() {
  TDataCell* data = Data();
  return data ? data->GetDataType() : '\0';
}

int TRpCellWraper::getUniqueId() {
  TDataCell* data = Data();
  return data ? data->Id() : 0;
}

std::string TRpCellWraper::getFieldName() {
  TDataCell* data = Data();
  return data ? data->FieldName() : std::string();
}

std::string TRpCellWraper::getDbFieldName() {
  TDataCell* data = Data();
  return data ? data->GetDbFieldName() : std::string();
}

TCell* TRpCellWraper::GetBaseCell() { return Cell().GetCell(); }

// The order of the tests matters: the names with an answer of their own come first, and only what
// is left goes to the data cell. Names tested with is() ignore case, while "addprops." and the two
// names at the end must match exactly.
std::string TRpCellWraper::getProperty(const std::string& nm) {
  TContextCell& cell = Cell();
  TDataCell* data = cell.ShownData();
  const auto is = [&nm](const char* name) { return text::AnsiSameText(nm, name); };
  if (is("code")) {
    if (!cell.isCodeInput()) return {};
    TCellInput input;
    data->GetInput(input);
    return input.CodeName;
  }
  // Read from the context cell's property text and not from the data holder, unlike the general
  // case below.
  if (is("Prefix") || is("Suffix") || is("DetailName")) return data ? ContextProp(nm) : "";
  if (is("CalcCondition"))
    return data && data->CellExp() ? data->CellExp()->Cond().Zz : std::string();
  if (is("DefaultValue"))
    return data && data->CellExp() ? data->CellExp()->Default().Zz : std::string();
  // For a cell of another type these three names end here with an empty text and never reach the
  // general lookup.
  const bool fileCell = data && IsFileType(data->GetDataType());
  if (is("detailfield") || is("zip") || is("cellfilelength"))
    return fileCell ? data->GetPropValue(nm) : std::string();
  if (is("bkcolor")) return core::IntToHexText(static_cast<int>(cell.GetBackColor(0, false)));
  // The key is what follows the first dot: "addprops.a.b" asks for "a.b".
  if (nm.rfind("addprops.", 0) == 0) {
    TCell* shown = cell.GetCell();
    return shown ? shown->AddProps().getValueDef(nm.substr(nm.find('.') + 1), "")
                 : std::string();
  }
  if (data) return data->GetPropValue(nm);
  if (nm == "CopyParColWidth" || nm == "keepSelfRowHeight") return ContextProp(nm);
  return {};
}

void TRpCellWraper::setProperty(const std::string& nm, const std::string& value) {
  TContextCell& cell = Cell();
  // The name is consumed even when the grid cell is no link cell: nothing is written then, and it
  // is not stored as an ordinary property.
  if (nm == "linkedrpt") {
    if (auto* link = dynamic_cast<TLinkRptCell*>(cell.GridCell()))
      link->SetLinkedReportName(value);
    return;
  }
  cell.SetGridCellProp(nm, value);
}

// -1 stands for a missing or non-integer value, so a stored -1 cannot be told apart from none.
int TRpCellWraper::getPropertyInt(const std::string& nm) {
  int value = 0;
  return core::TryParseInt(ContextProp(nm), &value) ? value : -1;
}

bool TRpCellWraper::getPropertyBool(const std::string& nm) {
  std::string value;
  if (text::AnsiSameText(nm, "kiloseparator")) {
    // A number shows the separator as its holder says (an integer without the key shows it
    // grouped); any other cell answers its stored key.
    TDataCell* data = Data();
    if (data == nullptr) return false;
    if (data->Havesprt()) return true;
    value = data->GetPropValue("Havesprt");
  } else {
    value = ContextProp(nm);
  }
  // A number reads as True when it is not zero ("-3" too), any other text by its word.
  long double number = 0;
  if (core::TryParseFloat(value, &number)) return number != 0;
  return !value.empty() && core::ParseBoolDef(value, false);
}

// ---- IContextCell: place

int TRpCellWraper::getRow() { return Cell().getRow(); }
int TRpCellWraper::getCol() { return Cell().getCol(); }
// Row plus span: row 3 with a span of 2 gives 5, one past the last row covered.
int TRpCellWraper::GetRowEnd() { return Cell().getRow() + Cell().RowSpan(); }
int TRpCellWraper::GetColEnd() { return Cell().getCol() + Cell().ColSpan(); }
int TRpCellWraper::getRowSpan() { return Cell().RowSpan(); }
int TRpCellWraper::getColSpan() { return Cell().ColSpan(); }
bool TRpCellWraper::isRightMost() { return Cell().isRightMost(); }
bool TRpCellWraper::isLeftMost() { return Cell().isLeftMost(); }
bool TRpCellWraper::IsTopMost() { return Cell().IsTopMost(); }
bool TRpCellWraper::IsBottomMost() { return Cell().IsBottomMost(); }
bool TRpCellWraper::isTopHeader() { return Cell().isTopHeader(); }
bool TRpCellWraper::isBottomHeader() { return Cell().isBottomHeader(); }
bool TRpCellWraper::isHjCell() { return Cell().isHjCell(); }
bool TRpCellWraper::isCodeInput() { return Cell().isCodeInput(); }
bool TRpCellWraper::isEnumInput() { return Cell().isEnumInput(); }
bool TRpCellWraper::IsHeaderCell() { return Cell().IsHeader(); }
// Tests for the bias type itself, while IsBiasKind asks for a caption cell, which getCaption also
// expects to be a TFixCell.
bool TRpCellWraper::IsBiasCell() { return dynamic_cast<TBiasCell*>(Cell().GetCell()) != nullptr; }

view::TRect TRpCellWraper::GetRect() {
  TContextCell& cell = Cell();
  TReportDraw& draw = Draw_->Draw();
  if (cell.IsHeader()) {
    // Header rectangles are scaled here, edge by edge and not by width, so headers sharing an edge
    // still meet after rounding. With a horizontal zoom of 1.25, left 8 becomes 10 and right 33
    // becomes 41 (from 41.25).
    const view::TRect r = draw.GetHeaderRect(cell.HeaderIndex());
    const double h = draw.ZoomH(), v = draw.ZoomV();
    return {core::RoundEven(r.Left * h), core::RoundEven(r.Top * v), core::RoundEven(r.Right * h),
            core::RoundEven(r.Bottom * v)};
  }
  // Set before the rectangle is read, and not put back afterwards: the draw keeps this setting.
  draw.SetWholeZoom(false);
  return cell.GetRect();
}

void TRpCellWraper::SetRect(const view::TRect& rect) {
  TContextCell& cell = Cell();
  // Only a header takes a rectangle; for other cells the call does nothing.
  if (cell.IsHeader()) cell.SetHeaderRect(rect);
}

// From a total cell to the cell of the same column in the report's data row. Empty for other
// cells, for a report that is no TReport2 and when the data row is negative. Handing out through
// HandOutCellWraper keeps to the one wrapper per grid cell.
core::Ref<IContextCell> TRpCellWraper::GetDataRowCell() {
  TContextCell& cell = Cell();
  if (!cell.isHjCell()) return {};
  auto* planar = dynamic_cast<TReport2*>(cell.DrawReport());
  if (!planar || planar->GetDataRow() < 0) return {};
  TReportDraw& draw = Draw_->Draw();
  return HandOutCellWraper(*Draw_, draw.getContextCell(planar->GetDataRow(), cell.getCol()));
}

// ---- drawing and texts

void TRpCellWraper::draw(ui::TCanvas& canvas) {
  const view::TRect rect = GetRect();
  const std::string text = getDisplayText();
  Cell().advDraw(canvas, 0, rect, text, "", kAllBorders);
}

void TRpCellWraper::advDraw(ui::TCanvas& canvas, int state, const view::TRect& arect,
                            const std::string& atext, int bdrflag) {
  Cell().advDraw(canvas, static_cast<uint32_t>(state), arect, atext, "",
                 bdrflag == -1 ? kAllBorders : bdrflag);
}

void TRpCellWraper::DrawWithBorders(ui::TCanvas& canvas, int state, const view::TRect& arect,
                                    const std::string& atext,
                                    const view::TBorderBlock& borders) {
  TContextCell& cell = Cell();
  // The destructor puts the cell's own borders back even when drawing throws. It must be set up
  // before SetBorders, since it copies the borders in force at that moment.
  struct Restore {
    TContextCell& cell;
    view::TBorderBlock own;
    ~Restore() { cell.SetBorders(own); }
  } restore{cell, cell.Borders()};
  cell.SetBorders(borders);
  cell.advDraw(canvas, static_cast<uint32_t>(state), arect, atext, "", kAllBorders);
}

std::string TRpCellWraper::FormatValueText(const std::string& value) {
  return Cell().FormatDisplayText(value);
}

// A fresh TRecordTexts per call plans anew and reads by name; a walk over many records should keep
// one object instead.
std::string TRpCellWraper::getDisplayText() { return TRecordTexts(*this).Text(); }

// The cast gives null for another implementation of the interface, and Text then simply asks that
// cell.
TRecordTexts::TRecordTexts(IContextCell& cell) : cell_(cell), wrapper_(dynamic_cast<TRpCellWraper*>(&cell)) {}

// Sets wrapper_ directly, so that Text does not call getDisplayText, which would lead straight
// back here.
TRecordTexts::TRecordTexts(TRpCellWraper& cell) : cell_(cell), wrapper_(&cell) {}

TRecordTexts::~TRecordTexts() = default;

// Everything is reset first, so an early return leaves rowValue_ false and Text falls back to the
// cell's own display text. Only data cells and total cells of a data report of the TReport2 kind
// take their value from the owner's row.
void TRecordTexts::Plan(const TContextCell& cell) {
  planned_ = &cell;
  plan_.reset();
  rowValue_ = false;
  field_.clear();
  reads_ = 0;
  fieldIndex_.reset();
  IDrawWraperOwner* owner = wrapper_->Draw_->Owner();
  if (!owner || !dynamic_cast<TReport2*>(cell.DrawReport()) || cell.ShowsLinkedCell()) return;
  const bool total = cell.isHjCell();
  const core::Ref<IReport> report = owner->OwnerReport();
  if (!(cell.IsDataCell() || total) || !report || !report->isDataReport() || !report->isReport2()) return;
  rowValue_ = true;
  // A total cell shows the field of its column's data row cell. If that is no data cell, the field
  // stays empty and Text formats an empty value.
  if (total) {
    auto* rowCell = dynamic_cast<TDataCell*>(cell.GetDataRowCell());
    if (rowCell) field_ = rowCell->GetDbFieldName();
  } else {
    field_ = cell.ShownData()->GetDbFieldName();
  }
  plan_ = std::make_unique<TDisplayTextPlan>(cell);
}

std::string TRecordTexts::Text() {
  if (!wrapper_) return cell_.getDisplayText();
  TContextCell& cell = wrapper_->Cell();
  if (&cell != planned_) Plan(cell);
  IDrawWraperOwner* owner = wrapper_->Draw_->Owner();
  // Asked on each call, as the owner may stop having a current row after the plan was made. The
  // plan_ uses below rely on rowValue_, since Plan makes a plan only along with it.
  if (!rowValue_ || !owner || !owner->IsDataRowCurrent()) return cell.GetDisplayText();
  if (field_.empty()) return plan_->Text({});
  // One text alone is read by name; a walk finds the index on its second record.
  if (reads_ < 2 && ++reads_ == 2) {
    // reads_ stops at 2, so the index is looked up once per plan, even if none is found. Both
    // counters are noted before the lookup, and a later difference in either one drops the index.
    namesAt_ = FieldNamesCount();
    boundAt_ = engine::CellBindingGeneration();
    fieldIndex_ = owner->CurrentRowField(field_);
  }
  if (fieldIndex_ && (namesAt_ != FieldNamesCount() || boundAt_ != engine::CellBindingGeneration()))
    fieldIndex_.reset();  // the record set or a field name may have changed: by name from here on
  return plan_->Text(owner->CurrentRowValue(field_, fieldIndex_));
}

bool TRpCellWraper::canEdit() { return Cell().IsDataCell(); }
bool TRpCellWraper::IsHiddenByExp() { return Cell().IsContentHidden(); }

TFontRec TRpCellWraper::GetFont() { return Cell().Font(); }
view::TBorderLine TRpCellWraper::GetBorderLine(int side) { return Cell().GetBorder(side); }

// Works the line out from the draw's border table over the cell's whole span, where GetBorderLine
// only reads what the context cell holds. Headers and sides outside 0 to 3 get the held line.
view::TBorderLine TRpCellWraper::FetchBorderLine(int side) {
  TContextCell& cell = Cell();
  if (cell.IsHeader() || side < 0 || side > 3) return cell.GetBorder(side);
  const view::TBorderLine line =
      Side(Draw_->Draw().Borders().GetCellBorders(cell.getRow(), cell.getCol(), cell.RowSpan(),
                                                 cell.ColSpan()),
           side);
  // Stored in the context cell, so GetBorderLine and drawing see the same line afterwards.
  cell.SetBorder(side, line);
  return line;
}

view::TBorderBlock TRpCellWraper::GetBorders() { return Cell().Borders(); }

core::Ref<IReport> TRpCellWraper::getReport() { return Draw_->GetReport(); }
// DrawRef_ refers to the same object as Draw_ and holds the reference that keeps it in existence;
// whether the draw is alive is checked separately.
core::Ref<IReportDraw> TRpCellWraper::getReportDraw() {
  Draw_->CheckAlive();
  return DrawRef_;
}

// Makes a new link object on each call, and none unless the shown cell is a link cell and there is
// a report. The life watch goes along because the object holds the cell by plain pointer.
core::Ref<ICellLinkObj> TRpCellWraper::GetCellLinkObj() {
  auto* link = dynamic_cast<TLinkRptCell*>(Cell().GetCell());
  const core::Ref<IReport> report = Draw_->GetReport();
  if (!link || !report) return {};
  return core::Ref<ICellLinkObj>(
      new TCellLinkReport2(report->getTask(), *link, Cell().DrawReport()->LifeWatch()));
}

TTextLayout TRpCellWraper::GetTextLayout() { return Cell().GetTextFormat(); }

void TRpCellWraper::SetTextLayout(const TTextLayout& layout) {
  // Changes the shown cell itself, not just this wrapper's context.
  if (TCell* shown = Cell().GetCell()) shown->SetTextFormat(layout);
}

THoriAlignOption TRpCellWraper::getHeaderHoriAlign() {
  return static_cast<THoriAlignOption>(Cell().HeaderAlign());
}

void TRpCellWraper::setDetailName(const std::string& nm) { Cell().SetGridCellProp("DetailName", nm); }

std::string TRpCellWraper::getDetailName() {
  TCell* shown = Cell().GetCell();
  return shown ? core::UnescapeAttrValue(shown->GetDetailName()) : std::string();
}

bool TRpCellWraper::IsCopyParColWidth() {
  // Through getProperty, so a data cell answers from its holder and other cells from their
  // property text; a missing value reads as false.
  return core::ParseBoolDef(getProperty("CopyParColWidth"), false);
}

bool TRpCellWraper::IsKeepSelfRowHeight() {
  return core::ParseBoolDef(getProperty("keepSelfRowHeight"), false);
}

// ---- TCellLinkReport2

TCellLinkReport2::TCellLinkReport2(core::Ref<ITask> task, TLinkRptCell& cell, TLifeWatch life)
    : core::TMyInterfacedObject(true), Task_(std::move(task)), Cell_(&cell), Life_(std::move(life)) {}

TCellLinkReport2::~TCellLinkReport2() = default;

core::Ref<IReport> TCellLinkReport2::GetLinkedReport() {
  // Has to come before Cell_ is used, as this object does not own the cell. The name is read anew
  // on each call, so a changed link is followed; without a task the result is empty.
  Life_.Check(kLifeReport);
  return Task_ ? Task_->getReportByName(Cell_->LinkedReportName()) : core::Ref<IReport>();
}

}  // namespace tw::model
