/*
 * Presents one drawn grid cell or header to drawing, link and event code. FillGrid or FillHeader
 * points the object at a grid cell and at the cell shown in its place, which may be a linked one;
 * most questions are then answered from the shown cell, and the report and its host are reached
 * through the draw object. Display texts run through TDisplayTextPlan, which gathers the facts of
 * the cell first and then formats values with them. The cells and the draw object are held by
 * plain pointers, so they must outlive the filling.
 */
#include "model/cells/context_cell.h"

#include "core/cell_code.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "formula/cell_ranges.h"
#include "model/cell_report.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/query_form.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_draw2.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The first run of digits, "." and "," with the commas removed reads as a number.
bool LooksNumeric(const std::string& text) {
  // "about 1,250.5 t" gives the run "1,250.5", read as 1250.5. Just the first run counts: in ", 5"
  // it is the lone comma, which leaves nothing to parse, so the answer is false.
  size_t start = text.find_first_of("0123456789.,");
  if (start == std::string::npos) return false;
  size_t end = text.find_first_not_of("0123456789.,", start);
  std::string run = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::erase(run, ',');
  long double value = 0;
  return !run.empty() && core::TryParseFloat(run, &value);
}

}  // namespace

TContextCell::TContextCell() { InitProps(); }

TContextCell::~TContextCell() = default;

std::unique_ptr<TCell> TContextCell::NewInstance() const { return std::make_unique<TContextCell>(); }

void TContextCell::FillGrid(TReportDraw& draw, TCell* gridCell, TCell* shown, int row, int col,
                            int rowSpan, int colSpan, const view::TBorderBlock& borders) {
  // Clears what an earlier FillHeader may have left, since the same object can be filled again for
  // another cell.
  IsHeader_ = false;
  HeaderIndex_ = -1;
  HeaderAlign_ = 0;
  GridCell_ = gridCell;
  Shown_ = shown ? shown : gridCell;
  // True just for a shown cell other than the grid cell itself; SetValue uses it to pick the
  // report that hears of a change.
  ShowsLinkedCell_ = shown && shown != gridCell;
  Font_ = Shown_ ? Shown_->GetFontRec() : TFontRec();
  Row_ = row;
  Col_ = col;
  RowSpan_ = rowSpan;
  ColSpan_ = colSpan;
  AddressName_ = core::GetCellNameByRowCol(row, col);
  Draw_ = &draw;
  Borders_ = borders;
  // A copy from the time of filling, whereas GetPropText asks the shown cell anew.
  PropText_ = Shown_ ? Shown_->GetPropText() : std::string();
}

void TContextCell::FillHeader(TReportDraw& draw, int index, TCell* header, TCell* shown,
                              const std::string& name, uint8_t align) {
  IsHeader_ = true;
  HeaderIndex_ = index;
  GridCell_ = header;
  Shown_ = shown ? shown : header;
  ShowsLinkedCell_ = shown && shown != header;
  AddressName_ = name;
  Font_ = Shown_ ? Shown_->GetFontRec() : TFontRec();
  // A header has no place in the grid. IsBottomMost, SetBorder, isHjCell and the row captions test
  // IsHeader_ before they work with these numbers.
  Row_ = Col_ = RowSpan_ = ColSpan_ = -1;
  HeaderAlign_ = align;
  Draw_ = &draw;
  PropText_ = Shown_ ? Shown_->GetPropText() : std::string();
  view::TBorderLine none;
  none.PenStyle = view::kPenNone;
  Borders_ = {none, none, none, none};
}

TReport* TContextCell::DrawReport() const { return Draw_ ? &Draw_->Report() : nullptr; }

// ---- TCell

std::string TContextCell::GetFullName() const {
  return GridCell_ ? GridCell_->GetFullName() : std::string();
}

std::string TContextCell::CalcExp(const std::string& formula) {
  TReport* report = DrawReport();
  if (!report) return {};
  IReportHost& host = report->Host();
  const std::string compiled = host.CompileExp(*report, formula);
  // A formula that compiles to nothing gives an empty result without an evaluation; exceptions
  // from the host pass on to the caller.
  return compiled.empty() ? std::string() : host.EvaluateCompiled(*report, compiled);
}

std::string TContextCell::GetPropText() const {
  return Shown_ ? Shown_->GetPropText() : std::string();
}

std::string TContextCell::GetCellType() const {
  TDataCell* data = ShownData();
  return data ? data->GetCellType() : std::string();
}

std::string TContextCell::GetDisplayText() const {
  if (!Shown_) return {};
  TDataCell* data = ShownData();
  // A data cell hands its raw value to the plan, which formats it; another kind hands over its
  // finished text, which then still passes the hiding rules and the hook.
  return FormatDisplayText(data ? data->GetValue() : Shown_->GetDisplayText());
}

std::string TContextCell::CodeIndentText() const {
  auto* draw2 = dynamic_cast<TReportDraw2*>(Draw_);
  if (!draw2) return {};
  auto* report = dynamic_cast<TReport2*>(DrawReport());
  // The unit applies to the report's own code cell; other cells of the row that follow its indent
  // are found by the plan's constructor.
  return report && AddressName_ == report->CodeCellName ? draw2->CodeCellIndentStr
                                                        : std::string();
}

std::string TContextCell::FormatDisplayText(const std::string& value) const {
  return TDisplayTextPlan(*this).Text(value);
}

namespace {

std::string Indented(const std::string& unit, int depth, const std::string& text) {
  std::string prefix;
  // Unit ".." at depth 2 puts "...." in front. Depth 0 adds nothing, nor does -1, which a group
  // answers for a code it does not hold.
  for (int i = 0; i < depth; ++i) prefix += unit;
  return prefix + text;
}

}  // namespace

// Collects what does not depend on the value, so that Text can be called for many values. The
// pointers found here belong to the cell as it is filled now; after a refill a new plan is needed.
TDisplayTextPlan::TDisplayTextPlan(const TContextCell& cell) : cell_(cell), report_(cell.DrawReport()) {
  if (!report_ || !cell.Shown_) return;
  hideByExp_ = !cell.Shown_->GetPropValue("nonVisibleHzExp").empty();
  data_ = cell.ShownData();
  if (!data_) return;
  total_ = cell.isHjCell();
  TCellInput input;
  data_->GetInput(input);
  indent_ = cell.CodeIndentText();
  code_ = data_->GetDataType() == 'C' && text::AnsiSameText(input.InputType, "code") &&
          data_->GetInputMode() == 0;
  if (code_) {
    codeFormat_ = input.CodeDisplayFormat;
    codeIndex_ = input.CodeIndex;
    // The group is needed for names and for the depth of the indent; format 0 without an indent
    // does without the lookup.
    if (codeFormat_ != 0 || !indent_.empty()) codeGroup_ = report_->FindCodeGroup(input.CodeName);
  } else if (auto* draw2 = dynamic_cast<TReportDraw2*>(cell.Draw_)) {
    auto* planar = dynamic_cast<TReport2*>(report_);
    TDataCell* codeCell = planar ? planar->GetCodeCell() : nullptr;
    ICodeGroup* group = planar ? planar->GetCodeCellCodeGroup() : nullptr;
    if (codeCell && group && !draw2->CodeCellIndentStr.empty() && !draw2->OtherIndentCells.empty() &&
        ("," + draw2->OtherIndentCells + ",").find("," + data_->GetName() + ",") != std::string::npos) {
      rowPlanar_ = planar;
      rowCodeCell_ = codeCell;
      rowCodeGroup_ = group;
      rowIndent_ = draw2->CodeCellIndentStr;
    }
  }
}

std::string TDisplayTextPlan::Text(const std::string& value) const {
  // The order of the exits matters: query input shows the bare value, a hidden cell its hidden
  // text, and just then does permission editing show its caption. A cell hidden by its expression
  // therefore stays hidden in that mode too.
  if (InQueryInput(report_) || !report_ || !cell_.Shown_) return value;
  IReportHost& host = report_->Host();
  if (cell_.IsContentHidden(hideByExp_) || !host.IsCellVisible(*report_, cell_.AddressName_))
    return cell_.GetHiddenText();
  if (data_ && !total_ && CellPermissionEditMode)
    return host.CellLevelCaption(report_->Name, cell_.AddressName_, value);
  std::string text = value;
  if (data_) {
    text = data_->Holder() ? data_->Holder()->FormatText(value) : value;
    bool tilde = false;
    // Takes a leading "~" off so that it ends up in front of indent, prefix and suffix. For a
    // row-indented cell with "~Sum", unit "..", depth 2, prefix "[" and suffix "]", the result is
    // "~[....Sum]".
    auto takeTilde = [&tilde](std::string& s) {
      if (!s.empty() && s[0] == '~') {
        s.erase(0, 1);
        tilde = true;
      }
    };
    if (code_) {
      // If a format other than 0 finds no group, the holder's text from above stays.
      if (codeGroup_ || codeFormat_ == 0) {
        std::string name = value;
        // Mode 1 asks for the name alone; DisplayCodeText then joins code and name as codeFormat_
        // says.
        if (codeFormat_ != 0 && codeGroup_) name = codeGroup_->FormatCodeText(value, codeIndex_, 1);
        takeTilde(name);
        text = DisplayCodeText(value, name, codeFormat_);
        if (!indent_.empty()) text = Indented(indent_, codeGroup_ ? codeGroup_->GetCodeDepth(value) : 0, text);
      }
    } else if (rowCodeCell_) {
      takeTilde(text);
      IRpData* rows = rowPlanar_->BoundData();
      // The depth comes from the code in the bound row, not from this cell's value, so the cell
      // lines up with the code cell beside it.
      const std::string code = rows ? rows->GetStringByName(rowCodeCell_->GetName()) : "";
      text = Indented(rowIndent_, rowCodeGroup_->GetCodeDepth(code), text);
    }
    // An empty text gets no prefix or suffix, so an empty cell stays empty.
    if (!text.empty()) text = data_->Prefix() + text + data_->Suffix();
    if (tilde) text = "~" + text;
  }
  TReportDraw* draw = cell_.Draw_;
  // The hook sees the decorated text and may replace it. It runs before the next test, so a text
  // it fills in keeps the "..." away.
  if (draw && draw->DisplayTextHook) draw->DisplayTextHook(const_cast<TContextCell&>(cell_), text);
  if (text.empty() && cell_.Shown_->IsUwordLink() && cell_.Shown_->IsLinkCell()) text = "...";
  return text;
}

std::string TContextCell::ExpandLinkText(const std::string& text, bool quote) const {
  TReport* report = DrawReport();
  if (!report) return text;
  std::string out = report->Host().ExpandMacros(*report, text, quote);
  auto value = [quote](const std::string& v) { return quote ? "\"" + v + "\"" : v; };
  // "@cell" begins the two longer names and so goes last; replaced first at B2, it could turn
  // "@cellvalue" into "B2value".
  out = engine::ReplaceNameIgnoreCase(out, "@celltype", value(GetCellType()));
  out = engine::ReplaceNameIgnoreCase(out, "@cellvalue", value(GetLinkValue()));
  out = engine::ReplaceNameIgnoreCase(out, "@cell", value(AddressName_));
  return out;
}

bool TContextCell::HasLink() const {
  TReport* report = DrawReport();
  if (!report) return false;
  try {
    IReportHost& host = report->Host();
    const std::string condition = host.GetOption("cellLinkUrlExp");
    if (condition.empty()) return false;
    // Values go in quoted here because they become part of an expression; GetLinkUrl puts them in
    // bare.
    const std::string compiled = host.CompileExp(*report, ExpandLinkText(condition, true));
    // Both the compiled text must start with 'L' and the result with T. Unlike IsLinkEnabled, an
    // empty condition or result means no link, and so does an exception.
    if (compiled.empty() || compiled[0] != 'L') return false;
    const std::string result = text::AnsiUpperCase(host.EvaluateCompiled(*report, compiled));
    return !result.empty() && result[0] == 'T';
  } catch (...) {
    return false;
  }
}

std::string TContextCell::GetLinkUrl() const {
  if (!HasLink()) return {};
  // HasLink has already made sure that there is a report.
  return ExpandLinkText(DrawReport()->Host().GetOption("cellLinkUrl"), false);
}

std::string TContextCell::GetLinkValue() const {
  if (TDataCell* data = ShownData()) return data->GetValue();
  return IsCaptionCell() ? GetDisplayText() : std::string();
}

// ---- position and kind

bool TContextCell::IsBottomMost() const {
  // Rows count from 0: row 3 with span 2 ends a grid of 5 rows.
  return Draw_ && !IsHeader_ && Row_ + RowSpan_ == Draw_->getRowCount();
}

bool TContextCell::isRightMost() const {
  return Draw_ && !IsHeader_ && Col_ + ColSpan_ == Draw_->getColCount();
}

// The cast gives null for a missing shown cell as well as for one of another kind, so callers need
// a single test.
TDataCell* TContextCell::ShownData() const { return dynamic_cast<TDataCell*>(Shown_); }

bool TContextCell::IsFixCell() const { return dynamic_cast<TFixCell*>(Shown_) != nullptr; }

bool TContextCell::IsImageCell() const {
  return Shown_ && !IsDataCell() && Shown_->GetCellType() == "image";
}

bool TContextCell::IsLineCell() const {
  return Shown_ && !IsDataCell() && Shown_->GetCellType() == "line";
}

bool TContextCell::IsCaptionCell() const {
  if (!Shown_ || IsDataCell()) return false;
  const std::string type = Shown_->GetCellType();
  // Plain fixed cells have an empty type word; "bias" cells carry text too and count as captions.
  return type.empty() || type == "bias";
}

int TContextCell::GetCellKind() const {
  if (IsDataCell()) return 0;
  if (IsCaptionCell()) return 1;
  if (IsImageCell()) return 2;
  if (IsLineCell()) return 3;
  // What passes none of the tests above.
  return 4;
}

bool TContextCell::IsVirtual() const {
  return Shown_ && Shown_->GetPropValue("IsVirtual") == "true";
}

bool TContextCell::isCodeInput() const {
  TDataCell* data = ShownData();
  if (!data) return false;
  TCellInput input;
  data->GetInput(input);
  return !input.CodeName.empty();
}

bool TContextCell::isEnumInput() const {
  TDataCell* data = ShownData();
  if (!data) return false;
  TCellInput input;
  data->GetInput(input);
  return !input.Enums.empty();
}

ICodeGroup* TContextCell::GetCodeGroup() const {
  TDataCell* data = ShownData();
  TReport* report = DrawReport();
  if (!data || !report || !isCodeInput()) return nullptr;
  TCellInput input;
  data->GetInput(input);
  return report->FindCodeGroup(input.CodeName);
}

bool TContextCell::IsFormulaCell() const {
  TDataCell* data = ShownData();
  TReport* report = DrawReport();
  IReportExpMgr* mgr = report ? report->GetExpMgr() : nullptr;
  return data && mgr && mgr->IsCellExpEnabled(*data);
}

bool TContextCell::IsEditForbidden() const {
  TReport* report = DrawReport();
  // A cell whose content is hidden is not reported as forbidden, even if the host refuses its
  // editing.
  return IsDataCell() && report && !report->Host().CanEditCell(*report, AddressName_) &&
         !IsContentHidden();
}

bool TContextCell::isTopHeader() const {
  // Judged by position against the origin: for a header with a draw object, exactly one of
  // isTopHeader and isBottomHeader is true.
  return IsHeader_ && Draw_ && Draw_->GetHeaderRect(HeaderIndex_).Top <= Draw_->OriginY();
}

bool TContextCell::isBottomHeader() const {
  return IsHeader_ && Draw_ && Draw_->GetHeaderRect(HeaderIndex_).Top > Draw_->OriginY();
}

// ---- planar reports

TCell* TContextCell::GetTotalRowCell() const {
  auto* planar = dynamic_cast<TReport2*>(DrawReport());
  if (!planar || !planar->HasTotalRow()) return nullptr;
  return planar->GetOriginCell(planar->GetHjRow(), Col_);
}

TCell* TContextCell::GetDataRowCell() const {
  auto* planar = dynamic_cast<TReport2*>(DrawReport());
  // Without a total row there is no answer here either, although the row asked for is the data
  // row.
  if (!planar || !planar->HasTotalRow()) return nullptr;
  return planar->GetOriginCell(planar->GetDataRow(), Col_);
}

bool TContextCell::isHjCell() const {
  if (IsHeader_) return false;
  auto* planar = dynamic_cast<TReport2*>(DrawReport());
  if (!planar || !planar->HasTotalRow() || Row_ != planar->GetHjRow()) return false;
  if (!IsFixCell()) return true;
  auto* data = dynamic_cast<TDataCell*>(GetDataRowCell());
  if (!data || (data->GetDataType() != 'I' && data->GetDataType() != 'N')) return false;
  const std::string caption = static_cast<TFixCell*>(Shown_)->GetText();
  return caption.empty() || !data->ParseValueText(caption).empty() || LooksNumeric(caption);
}

// ---- values and texts

std::string TContextCell::GetValue() const {
  TDataCell* data = ShownData();
  return data ? data->GetValue() : std::string();
}

void TContextCell::SetValue(const std::string& text) {
  TDataCell* data = ShownData();
  // An equal text ends here, so neither a repaint nor a change notice goes out.
  if (!data || data->GetValue() == text) return;
  data->SetValue(text);
  TReport* report = DrawReport();
  if (!report) return;
  // A copy, so that the second notice names the same cell even if the first one leads to a refill
  // of this object.
  const std::string name = AddressName_;
  report->NotifyCellNeedPaint(name);
  if (ShowsLinkedCell_) {
    // A linked cell's data belongs to the report that owns it, which is told the field name; the
    // drawing report is told the address of its own cells.
    if (auto* owner = dynamic_cast<TReport*>(data->Report()))
      owner->NotifyCellDataChanged(data->GetPropValue("DBFieldName"));
  } else {
    report->NotifyCellDataChanged(name);
  }
}

TTextLayout TContextCell::GetTextFormat() const {
  TTextLayout layout;
  if (Shown_) Shown_->GetTextFormat(layout);
  return layout;
}

std::string TContextCell::GetProperty(const std::string& name) {
  // The built-in names match in any case and win over a property of the same name. Other names are
  // looked up as passed, not lower-cased.
  const std::string key = text::AnsiLowerCase(name);
  std::string value;
  if (key == "displaytext") {
    value = GetDisplayText();
  } else if (key == "value") {
    value = GetValue();
  } else if (key == "rect") {
    const view::TRect r = GetRect();
    value = "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
            std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
  } else if (key == "celltype") {
    value = std::to_string(GetCellKind());
  } else if (key == "datatype") {
    value = GetCellType();
  } else if (key == "detailname") {
    value = Shown_ ? Shown_->GetDetailName() : std::string();
  } else if (key == "note") {
    value = Shown_ ? Shown_->GetNote() : std::string();
  } else if (key == "color") {
    value = Shown_ ? std::to_string(Shown_->GetColor()) : std::string();
  } else if (key == "taborder") {
    value = Shown_ ? std::to_string(Shown_->TabOrder()) : std::string();
  } else {
    core::TStringMap map("\r\n", "=");
    map.mergeStr(GetPropText());
    value = map.getValueDef(name, "");
  }
  // Applies to the built-in answers too, not just to texts taken from the properties.
  return core::UnescapeAttrValue(value);
}

void TContextCell::SetGridCellProp(const std::string& name, const std::string& value) {
  if (!GridCell_) return;
  core::TStringMap map("\r\n", "=");
  // Set before the merge, so that the properties are written back in the order they came.
  map.SetSorted(false);
  // Reads and writes the grid cell, even while a linked cell is shown in its place.
  map.mergeStr(GridCell_->GetPropText());
  map.setValue(name, value);
  GridCell_->SetPropText(map.tostring());
}

bool TContextCell::CanViewDetailValue() const {
  return Shown_ && Shown_->GetPropValue("canviewDetailValue") == "true";
}

std::string TContextCell::GetViewDetailOption() const {
  return Shown_ ? Shown_->GetPropValue("canviewDetailValueOption") : std::string();
}

std::string TContextCell::GetRowCaption() const {
  if (!Draw_ || IsHeader_) return {};
  TContextCell* first = Draw_->getContextCell(Row_, 0);
  return first && first->IsCaptionCell() ? TrimText(first->GetDisplayText()) : std::string();
}

std::string TContextCell::GetRowCaption2() const {
  // A single column has no second caption; the test keeps column 1 from being asked for.
  if (!Draw_ || IsHeader_ || Draw_->getColCount() <= 1) return {};
  TContextCell* second = Draw_->getContextCell(Row_, 1);
  return second && second->IsCaptionCell() ? TrimText(second->GetDisplayText()) : std::string();
}

bool TContextCell::IsIndicatorRow() const {
  const std::string caption = GetRowCaption();
  int value = 0;
  // Five characters after trimming: "10200" qualifies, "1020" is too short, and "-0001" has the
  // length but reads as -1.
  return caption.size() == 5 && core::TryParseInt(caption, &value) && value != -1;
}

std::string TContextCell::EvaluateProperty(const std::string& name, bool withFlag) const {
  TReport* report = DrawReport();
  if (!report || !Shown_) return {};
  // The property already holds compiled text in escaped form, so it is unescaped and evaluated
  // without CompileExp.
  const std::string compiled = core::UnescapeAttrValue(Shown_->GetPropValue(name));
  IReportHost& host = report->Host();
  if (compiled.empty() || !host.IsHostInitDone()) return {};
  // The old flag is kept because evaluations can nest. The catch below turns a failure into an
  // empty result, which also makes sure that the flag is put back.
  const bool previous = withFlag ? host.SetEvaluating(true) : false;
  std::string result;
  try {
    result = host.EvaluateCompiled(*report, compiled);
  } catch (...) {
    result.clear();
  }
  if (withFlag) host.SetEvaluating(previous);
  return result;
}

bool TContextCell::IsContentHidden() const {
  // The overload takes the outcome of this lookup as an argument, so TDisplayTextPlan can look it
  // up once and reuse it for each value.
  return Shown_ && IsContentHidden(!Shown_->GetPropValue("nonVisibleHzExp").empty());
}

bool TContextCell::IsContentHidden(bool byExp) const {
  TReport* report = DrawReport();
  if (!report || !Shown_) return false;
  // Once the host is initialised, an expression decides alone and permissions are not asked; an
  // empty result counts as shown. Before that, or without an expression, the permission rule
  // applies, except in permission edit mode, where cells must stay visible to be edited.
  if (byExp && report->Host().IsHostInitDone()) {
    const std::string result = EvaluateProperty("nonVisibleHzExp", false);
    return !result.empty() && (result[0] == 'T' || result[0] == 't');
  }
  return !CellPermissionEditMode &&
         report->Host().IsCellHiddenByPermission(report->Name, AddressName_);
}

std::string TContextCell::GetHiddenText() const {
  // First the cell's own expression, then the host's option, then "--", so the result is not
  // empty.
  std::string text = EvaluateProperty("nonVisibleHzTextExp", false);
  if (text.empty() && DrawReport()) text = DrawReport()->Host().GetOption("NonVisibleDisPlayText");
  return text.empty() ? "--" : text;
}

std::unique_ptr<TContextCell> TContextCell::CloneContext() const {
  auto copy = std::make_unique<TContextCell>();
  copy->CopyFrom(*this);
  return copy;
}

// Copies the filling, not the cells: the copy points at the same draw object and cells as its
// source. A member added to the filling must be added here too, or CloneContext loses it.
void TContextCell::CopyFrom(const TContextCell& source) {
  Row_ = source.Row_;
  Col_ = source.Col_;
  RowSpan_ = source.RowSpan_;
  ColSpan_ = source.ColSpan_;
  Draw_ = source.Draw_;
  Shown_ = source.Shown_;
  GridCell_ = source.GridCell_;
  Borders_ = source.Borders_;
  Font_ = source.Font_;
  AddressName_ = source.AddressName_;
  HeaderIndex_ = source.HeaderIndex_;
  IsHeader_ = source.IsHeader_;
  HeaderAlign_ = source.HeaderAlign_;
  ShowsLinkedCell_ = source.ShowsLinkedCell_;
  PropText_ = source.PropText_;
}

void TContextCell::SetBorder(int side, const view::TBorderLine& line) {
  if (!Draw_ || IsHeader_ || side < 0 || side > 3) return;
  // In a merged cell the bottom and right lines belong to its last row and column: row 2 with span
  // 3 puts side 3 at row 4. Sides are 0 left, 1 top, 2 right, 3 bottom.
  const int row = side == 3 ? Row_ + RowSpan_ - 1 : Row_;
  const int col = side == 2 ? Col_ + ColSpan_ - 1 : Col_;
  Draw_->Borders().SetBorderLine(row, col, side, line);
  // The own copy is changed as well, so that GetBorder agrees with the grid.
  view::TBorderLine* sides[] = {&Borders_.Left, &Borders_.Top, &Borders_.Right, &Borders_.Bottom};
  *sides[side] = line;
}

view::TBorderLine TContextCell::GetBorder(int side) const {
  // The remainder drops multiples of 128, so 130 reads as 2, the right side; -1 stays -1 and gets
  // the default line.
  switch (side % 128) {
    case 0: return Borders_.Left;
    case 1: return Borders_.Top;
    case 2: return Borders_.Right;
    case 3: return Borders_.Bottom;
    default: return {};
  }
}

// ---- events and recently used codes

void ExecuteCellEvent(IScriptEvent* event, TContextCell* cell) {
  if (!event) return;
  // Remembered because the event may refill the same cell object for another address. The cell
  // must survive the event, since restore reads its name afterwards.
  const std::string name = cell ? cell->GetName() : std::string();
  TReportDraw* draw = cell ? cell->Draw() : nullptr;
  auto restore = [&] {
    // Asked for its effect on the cell object; the result is dropped.
    if (!name.empty() && draw && cell->GetName() != name) draw->getContextCellByName(name);
  };
  try {
    event->Run();
  } catch (...) {
    // The cell is put back before the exception goes on, so the caller finds it as it was in both
    // cases.
    restore();
    throw;
  }
  restore();
}

std::string GetCellCodeMRU(TContextCell& cell) {
  TReport* report = cell.DrawReport();
  // Recent codes are kept for cells whose "codeMRU.need" property says TRUE in any case;
  // AddCellCodeMRU asks the same.
  if (!report || !text::AnsiSameText(cell.GetProperty("codeMRU.need"), "TRUE")) return {};
  return report->Host().GetCellCodeMRU(cell);
}

void AddCellCodeMRU(TContextCell& cell, const std::string& code) {
  TReport* report = cell.DrawReport();
  // An empty code or one starting with a control character is not remembered.
  if (!report || code.empty() || static_cast<unsigned char>(code[0]) < ' ') return;
  if (!text::AnsiSameText(cell.GetProperty("codeMRU.need"), "TRUE")) return;
  report->Host().AddCellCodeMRU(cell, code);
}

}  // namespace tw::model
