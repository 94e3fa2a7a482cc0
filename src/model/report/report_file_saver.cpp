/*
 * Answers the report file writer's questions by reading the report, its drawing and its plans at
 * the moment of each call. BeginSave has to run first, because cell placements and borders are
 * looked up in the area map it builds from the grid. Headers take another path: they are found by
 * their index in the report, and that index leads to their rectangle, name, alignment and virtual
 * flag in the drawing. The option text is built in the report's own property map, so saving
 * refreshes some keys there.
 */
#include "model/report/report_file_saver.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/cell.h"
#include "model/chart/tarnwell.h"
#include "model/defs/report_records.h"
#include "model/file/report_file_format.h"
#include "model/prop_text.h"
#include "model/report/audit_item.h"
#include "model/report/init_data_plan_set.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"

namespace tw::model {

namespace {

// Length 10 with 2 decimals gives "10.2", length 10 with none gives "10". A cell that is not a
// data cell gives an empty text.
std::string LengthText(const TCell& cell) {
  const auto* data = dynamic_cast<const TDataCell*>(&cell);
  if (!data) return {};
  std::string text = std::to_string(data->GetDataLen());
  if (data->GetDecLen() != 0) text += "." + std::to_string(data->GetDecLen());
  return text;
}

// A header's property text saying the alignment and the virtual flag the drawing holds for it,
// which the reader takes from there: unchanged when it says them already.
std::string HeaderPropText(const std::string& text, uint8_t align, bool isVirtual) {
  const bool alignSaid = HeaderAlignIndex(core::GetSepValue(text, "HoriAlignOption", "")) == align;
  // A missing IsVirtual counts as false, so a header that is not virtual gets no key just to say
  // so.
  const bool virtualSaid = (core::GetSepValue(text, "IsVirtual", "") == "true") == isVirtual;
  if (alignSaid && virtualSaid) return text;
  std::string items, bare;
  // Bare lines are set apart so the key edits below work on the key=value lines only;
  // JoinBareLines puts both parts together again at the end.
  SplitBareLines(text, &items, &bare);
  // A key the text lacks goes in front: cells write their own keys behind the others, so the
  // text read back is written the same way again.
  const auto set = [&items](const char* name, const char* value) {
    std::string old;
    if (!core::loadValue(items, name, &old, "\r\n", "="))
      items.insert(0, std::string(name) + "=" + value + (items.empty() ? "" : "\r\n"));
    else
      core::setValue(&items, name, value, "\r\n", "=");
  };
  // An alignment beyond the table is written as its entry 0 rather than read out of range. When
  // both keys are missing, IsVirtual is inserted second and so ends up in front of
  // HoriAlignOption.
  if (!alignSaid)
    set("HoriAlignOption", kHeaderAlignments[align < kHeaderAlignments.size() ? align : 0]);
  if (!virtualSaid) set("IsVirtual", isVirtual ? "true" : "false");
  return JoinBareLines(std::move(items), bare);
}

std::string PointText(int x, int y) {
  return "x=" + std::to_string(x) + ";y=" + std::to_string(y);
}

}  // namespace

TReportSaver::TReportSaver(TReport& report) : Report_(&report) {}
TReportSaver::~TReportSaver() = default;

// Both caches are keyed by cell address, so they are emptied before every save: an entry from an
// earlier save could describe an old place or a cell that is gone.
void TReportSaver::BeginSave() {
  Areas_.clear();
  SidesOf_ = nullptr;
  TReportDraw& draw = Report_->GetDraw();
  for (int row = 0; row < Report_->RowCount(); ++row)
    for (int col = 0; col < Report_->ColCount(); ++col) {
      const TCell* cell = Report_->GetOriginCell(row, col);
      // A cell met again at a later position is skipped, so its area is asked for once, at the
      // first position in row order.
      if (!cell || Areas_.count(cell)) continue;
      TArea area;
      // The drawing fills in column before row, the reverse of the order in TArea.
      draw.GetCellArea(row, col, area.col, area.row, area.colSpan, area.rowSpan);
      Areas_[cell] = area;
    }
}

const TReportSaver::TArea& TReportSaver::AreaOf(const TCell& cell) const {
  auto it = Areas_.find(&cell);
  // Every listed cell begins somewhere in the grid; a list that says otherwise is corrupt.
  if (it == Areas_.end()) throw core::Exception("cell outside the grid: " + cell.GetName());
  return it->second;
}

void TReportSaver::GetSize(int* rowCount, int* colCount) {
  *rowCount = Report_->RowCount();
  *colCount = Report_->ColCount();
}

void TReportSaver::ForEachCell(const std::function<void(TCell&)>& callback) {
  for (int i = 0; i < Report_->GetCellCount(); ++i) callback(*Report_->GetCell(i));
}

void TReportSaver::ForEachHeader(const std::function<void(TCell&)>& callback) {
  for (int i = 0; i < Report_->GetHeaderCount(); ++i) callback(*Report_->GetHeader(i));
}

void TReportSaver::ForEachAuditItem(const std::function<void(const TAuditItem&)>& callback) {
  TAuditItemList& items = Report_->AuditItems();
  for (int i = 0; i < items.Count(); ++i) callback(*items.GetItem(i));
}

void TReportSaver::ForEachCellExp(
    const std::function<void(const std::string&, const std::string&, const TCellExp&)>&
        callback) {
  // Only data cells that have a formula are reported, and the type argument is always empty here.
  for (int i = 0; i < Report_->getDataCellCount(); ++i) {
    TDataCell* cell = Report_->getDataICell(i);
    if (cell->CellExp()) callback(cell->GetName(), {}, *cell->CellExp());
  }
}

TCellPlacement TReportSaver::GetCellInfo(TCell& cell) {
  const TArea& area = AreaOf(cell);
  return {area.row, area.col, area.rowSpan, area.colSpan, cell.GetCellType(), LengthText(cell)};
}

// Compares addresses, not names, so an equal copy of a header is not found.
int TReportSaver::HeaderIndex(const TCell& header) const {
  for (int i = 0; i < Report_->GetHeaderCount(); ++i)
    if (Report_->GetHeader(i) == &header) return i;
  return -1;
}

THeaderPlacement TReportSaver::GetHeaderInfo(TCell& header) {
  THeaderPlacement placement;
  // A header the report does not list keeps the default rectangle and name but still gets its type
  // and length.
  if (const int i = HeaderIndex(header); i >= 0) {
    const view::TRect r = Report_->GetDraw().GetHeaderRect(i);
    placement.rect = {r.Left, r.Top, r.Right, r.Bottom};
    placement.name = Report_->GetHeaderName(i);
  }
  placement.typeLetter = header.GetCellType();
  placement.lengthText = LengthText(header);
  return placement;
}

std::string TReportSaver::GetStyleText(TCell& cell) {
  if (cell.GetStyle()) return StyleLine(StyleOf(cell.GetStyle()));
  // A cell without style reads back with the style of an empty style line: written as that
  // style, the next load and save give the same file.
  static const std::string kNoStyle = StyleLine(ParseStyleLine("", ParseDecimalColor));
  return kNoStyle;
}

std::string TReportSaver::GetBorderText(TCell& cell, int side) {
  // The borders are fetched once for the four sides of a cell. The kept block holds only while the
  // borders stay unchanged, which is why BeginSave resets SidesOf_.
  if (SidesOf_ != &cell) {
    const TArea& area = AreaOf(cell);
    Sides_ = Report_->GetDraw().Borders().GetCellBorders(area.row, area.col, area.rowSpan,
                                                         area.colSpan);
    SidesOf_ = &cell;
  }
  // Sides are numbered 0 left, 1 top, 2 right; any other number gives the bottom.
  switch (side) {
    case 0: return BorderLine(Sides_.Left);
    case 1: return BorderLine(Sides_.Top);
    case 2: return BorderLine(Sides_.Right);
    default: return BorderLine(Sides_.Bottom);
  }
}

void TReportSaver::GetHeadInfo(std::string* headText, TReportHeadInfo* info) {
  // The base class fills the head first, so the report's own values set below win over what it put
  // in these fields.
  TAbstractReportSaver::GetHeadInfo(headText, info);
  info->type = Report_->Type;
  info->name = Report_->Name;
  info->caption = Report_->Caption;
  info->alias = Report_->Alias;
  info->group = Report_->Group;
  info->hash = Report_->Hash;
}

TReportLayout TReportSaver::GetLayout() {
  TReportDraw& draw = Report_->GetDraw();
  TReportLayout layout;
  layout.left = draw.OriginX();
  layout.top = draw.OriginY();
  for (int i = 0; i < Report_->RowCount(); ++i)
    layout.rowHeights.push_back(draw.StoredRowHeight(i));
  for (int i = 0; i < Report_->ColCount(); ++i)
    layout.colWidths.push_back(draw.StoredColWidth(i));
  return layout;
}

std::string TReportSaver::GetOptionText() {
  TReportDraw& draw = Report_->GetDraw();
  core::TStringMap& props = Report_->Properties();
  const view::TPoint fix = draw.GetFixPoint();
  // The drawing counts the frozen position from 0 and the option from 1: a fix point of (0, 0) is
  // written as "x=1;y=1". The scroll point on the next line is written unshifted.
  props.setValue("FixRowCol", PointText(fix.X + 1, fix.Y + 1));
  props.setValue("FixPoint", PointText(draw.FixScrollX(), draw.FixScrollY()));
  if (!Report_->BackgroundPicture.fileName.empty()) {
    props.setValue("bkpicture.dispstyle", std::to_string(Report_->BackgroundPicture.dispStyle));
    props.setValue("bkpicture.name", core::EscapeAttrValue(Report_->BackgroundPicture.fileName));
  }
  if (Report_->InsertPrint) props.setValue("insertprint", "true");
  return props.tostring();
}

void TReportSaver::WriteCellContent(TCell& cell) { WriteLine(cell.GetPropText()); }

void TReportSaver::WriteHeaderContent(TCell& header) {
  const TReportDraw& draw = Report_->GetDraw();
  const int i = HeaderIndex(header);
  // Without an index the drawing has no alignment or flag to ask for, so the header's own text
  // goes out unchanged.
  WriteLine(i < 0 ? header.GetPropText()
                  : HeaderPropText(header.GetPropText(), draw.GetHeaderAlign(i), draw.IsHeaderVirtual(i)));
}

void TReportSaver::WriteExtraSections() {
  // Works on a copy, so the plan sections appended below do not pile up in KeptSections from one
  // save to the next.
  std::string sections = Report_->KeptSections;
  if (const TInitDataPlanSet* plans = Report_->InitPlanSet.get())
    for (int i = 0; i < plans->SectionCount(); ++i)
      AppendRetainedBlock(&sections, "<initdata>", plans->SectionText(i));
  WriteText(sections);
}

void TReportSaver::WriteCharts() { WriteText(Report_->Charts().WriteText()); }

}  // namespace tw::model
