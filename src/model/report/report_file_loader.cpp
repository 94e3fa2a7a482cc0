#include "model/report/report_file_loader.h"

#include <algorithm>
#include <optional>
#include <typeinfo>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/cell.h"
#include "model/cell_factory.h"
#include "model/chart/tarnwell.h"
#include "model/file/report_file_format.h"
#include "model/defs/report_records.h"
#include "model/defs/style_sequence.h"
#include "model/fixed_cells.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/init_data_plan_set.h"
#include "model/report/report_draw.h"
#include "model/report/report_draw2.h"
#include "model/report/report_host.h"
#include "platform/vcl/stream.h"

namespace tw::model {

namespace {

// Fewer bytes than a cell line and its end line take in a report file.
constexpr int64_t kMinCellBytes = 24;

// "x=..;y=.." items of an option value; 0 for a missing or bad number. Each as GetSepValue
// (";|=") finds it: the items walked once, each given to its name in one more pass.
void ReadPoint(std::string_view text, int* x, int* y) {
  const core::KeyValueIndex items(text, ";", "=");
  static const core::KeyValueIndex::NameTable kNames = {"x", "y"};
  int found[2];
  items.Classify(kNames, found);
  std::string scratch;
  *x = found[0] < 0 ? 0 : core::ParseIntDef(items.ItemValue(found[0], &scratch), 0);
  *y = found[1] < 0 ? 0 : core::ParseIntDef(items.ItemValue(found[1], &scratch), 0);
}

// The planar report a report is, if any; a basic report (the usual one) answers without a cast.
TReport2* AsPlanar(TReport& report) {
  if (typeid(report) == typeid(TDataReport)) return nullptr;
  return dynamic_cast<TReport2*>(&report);
}

bool IsTrue(const core::TStringMap& map, const char* name, bool def) {
  return map.exists(name) ? map.getValueDef(name, "") == "true" : def;
}

// The report host's cell factory, else the built-in kinds.
const TCellFactory& ReportCellFactory(TReport& report) {
  static const TCellFactory builtIn;
  const TCellFactory* factory = report.Host().CellFactory();
  return factory ? *factory : builtIn;
}
}  // namespace

std::unique_ptr<TCell> CreateReportCell(TReport& report, const std::string& typeWord,
                                        const std::string& propText) {
  std::unique_ptr<TCell> cell = ReportCellFactory(report).CreateCell(typeWord, propText);
  if (!cell) throw core::Exception("未知的表元类型:" + typeWord);
  cell->SetReport(&report);
  return cell;
}

TReportLoader::TReportLoader(IReportHost* host) : Host_(host) {}

TReportLoader::~TReportLoader() { ReleaseStyles(); }

std::unique_ptr<TReport> TReportLoader::Load(const std::string& fileName) {
  LoadFromFile(fileName);
  return TakeReport();
}

std::unique_ptr<TReport> TReportLoader::TakeReport() { return std::move(Report_); }

std::unique_ptr<TReport> TReportLoader::MakeReport(const std::string& typeWord) {
  std::unique_ptr<TReport> report;
  if (typeWord == "xxb" || typeWord == "basic") {
    report = std::make_unique<TDataReport>();
  } else if (typeWord == "planar") {
    report = std::make_unique<TReport2>();
  }
  return report;
}

bool TReportLoader::CreateReport(const std::string& typeWord) {
  Report_ = MakeReport(typeWord);
  BuiltInDataCells_ = -1;
  if (!Report_) return false;
  Report_->Type = typeWord;
  if (Host_) Report_->SetHost(Host_);
  return true;
}

void TReportLoader::ForgetReport() { Report_.reset(); }

void TReportLoader::SetHead(const std::string& name, const std::string& caption,
                            std::string_view /*headText*/, const std::string& hash,
                            const std::string& group, const std::string& alias) {
  Report_->Name = name;
  Report_->Caption = caption;
  Report_->Alias = alias;
  Report_->Group = group;
  Report_->Hash = hash;
}

void TReportLoader::ReleaseStyles() {
  for (TResEntry* entry : Interned_) StylePool().Release(entry);
  Interned_.clear();
}

void TReportLoader::ReadStyles(const std::string& attrs) {
  TAbstractReportLoader::ReadStyles(attrs);
  ReleaseStyles();
  Interned_.reserve(Styles().size());
  for (const TCellStyle& style : Styles()) Interned_.push_back(InternStyle(style));
}

void TReportLoader::SetSize(int rowCount, int colCount) {
  TReportDraw& draw = Report_->GetDraw();
  Report_->SetSize(rowCount, colCount);
  draw.SetRowCount(rowCount);
  draw.SetColCount(colCount);
  draw.Borders().SetTableSize(rowCount, colCount);
  // A cell takes a few dozen bytes of the file at least, so the file bounds what to reserve.
  const int64_t positions = int64_t{rowCount} * colCount;
  Report_->ReserveCells(static_cast<size_t>(std::max<int64_t>(
      0, std::min<int64_t>(positions, Stream().Size() / kMinCellBytes))));
}

void TReportLoader::SetLayout(const TReportLayout& layout) {
  TReportDraw& draw = Report_->GetDraw();
  draw.SetOrigin(layout.left, layout.top);
  // The reader gives one value per row and column; a shorter list leaves the rest as they are.
  const int rows = std::min<int>(Report_->RowCount(), static_cast<int>(layout.rowHeights.size()));
  const int cols = std::min<int>(Report_->ColCount(), static_cast<int>(layout.colWidths.size()));
  for (int i = 0; i < rows; ++i) draw.SetStoredRowHeight(i, layout.rowHeights[i]);
  for (int i = 0; i < cols; ++i) draw.SetStoredColWidth(i, layout.colWidths[i]);
}

std::unique_ptr<TCell> TReportLoader::MakeFactoryCell(std::string_view typeLetter,
                                                      const std::string& name, int length,
                                                      int decimals, TResEntry* style,
                                                      const std::string& propText) {
  std::unique_ptr<TCell> cell = CreateReportCell(*Report_, std::string(typeLetter), propText);
  if (auto* data = AsDataCell(cell.get())) {
    // The value kind first: the property text is then applied to it as well.
    if (!typeLetter.empty()) data->SetDataType(typeLetter[0]);
    data->SetNameAndFieldName(name);
    data->SetDataLen(length);
    data->SetDecLen(decimals);
  }
  cell->SetPropText(propText);
  if (style) cell->SetStyle(style);
  return cell;
}

// Inline where cells and headers are added: a report's every cell comes this way.
[[gnu::always_inline]] inline std::unique_ptr<TCell> TReportLoader::MakeCell(
    std::string_view typeLetter, const std::string& name, int length, int decimals,
    int styleIndex, const std::string& propText) {
  TResEntry* const style = styleIndex >= 0 && styleIndex < static_cast<int>(Interned_.size())
                               ? Interned_[static_cast<size_t>(styleIndex)]
                               : nullptr;
  // The report's factory answers alike for each of its cells: it is asked once.
  if (BuiltInDataCells_ < 0)
    BuiltInDataCells_ = ReportCellFactory(*Report_).MakesBuiltInDataCells() ? 1 : 0;
  // A data cell that no creator may answer is made as the general way leaves it.
  if (typeLetter.size() == 1 && BuiltInDataCells_ == 1) {
    auto cell = std::make_unique<TDataCell>(
        TDataCell::TStart{Report_.get(), typeLetter[0], name, length, decimals, style});
    cell->SetPropText(propText);
    return cell;
  }
  return MakeFactoryCell(typeLetter, name, length, decimals, style, propText);
}

void TReportLoader::AddCell(const TCellEntry& entry, const std::string& propText) {
  const int row = entry.row, col = entry.col, rowSpan = entry.rowSpan, colSpan = entry.colSpan;
  std::unique_ptr<TCell> cell = MakeCell(entry.typeLetter, core::GetCellNameByRowCol(row, col),
                                         entry.length, entry.decimals, entry.styleIndex, propText);
  TBorderMgr& borders = Report_->GetDraw().Borders();
  borders.SetLeftTop(row, col, CellBorderSide(entry, 0), CellBorderSide(entry, 1));
  // Right and bottom sides are in the file only at the grid's last column and row; the right
  // side comes first, so a cell that ends only in the last row has its bottom third.
  size_t next = 2;
  if (col + colSpan == Report_->ColCount())
    borders.SetBorderLine(row, col + colSpan - 1, 2, CellBorderSide(entry, next++));
  if (row + rowSpan == Report_->RowCount())
    borders.SetBorderLine(row + rowSpan - 1, col, 3, CellBorderSide(entry, next));
  Report_->PlaceCell(std::move(cell), row, col, rowSpan, colSpan);
}

void TReportLoader::AddHeader(const THeaderRect& rect, int styleIndex,
                              const std::string& typeLetter, int length, int decimals,
                              const std::string& propText, const std::string& name) {
  std::unique_ptr<TCell> cell =
      MakeCell(typeLetter, name, length, decimals, styleIndex, propText);
  const uint8_t align =
      HeaderAlignIndex(core::GetSepValue(propText, "HoriAlignOption", ""));
  const bool isVirtual = core::GetSepValue(propText, "IsVirtual", "") == "true";
  Report_->AddHeader(name, std::move(cell), {rect.left, rect.top, rect.right, rect.bottom},
                     align);
  Report_->GetDraw().SetHeaderVirtual(Report_->GetHeaderCount() - 1, isVirtual);
}

void TReportLoader::AddAuditItem(std::unique_ptr<TAuditItem> item) {
  Report_->AuditItems().Add(std::move(item));
}

void TReportLoader::AddCellExp(const std::string& cellName, const std::string& /*type*/,
                               const TCellExp& exp) {
  auto* cell = dynamic_cast<TDataCell*>(Report_->FindCell(cellName));
  if (!cell) throw core::Exception("cl is not TDataCell");
  cell->EnsureCellExp() = exp;
  Report_->HasExpressions = true;
}

void TReportLoader::ReadPlanarOptions(const std::string& optionText) {
  TReport2* planar = AsPlanar(*Report_);
  if (!planar) return;
  // The "sort." keys stay in the option map, where the sorted view of the rows reads them.
  core::TStringMap map("\r\n", "=");
  map.mergeStr(optionText);
  planar->SetHjRowOption(map.exists("hjrow") ? map.getInt("hjrow", -1) : -1);
  planar->ShowFocusRow = IsTrue(map, "needShowFocusRow", false);
  auto& draw = static_cast<TReportDraw2&>(planar->GetDraw());
  draw.CodeCellIndentStr = core::UnescapeAttrValue(map.getValueDef("CodeCellIndentStr", ""));
  draw.OtherIndentCells = core::UnescapeAttrValue(map.getValueDef("otherIndentCells", ""));
  const std::string order = map.getValueDef("orderCondition", "");
  planar->OrderConditionZz = core::GetSepValue(order, "zzexp", "");
  planar->OrderConditionHz = core::UnescapeAttrValue(core::GetSepValue(order, "hzexp", ""));
  if (map.exists("allowManualAddorDelData"))
    planar->AllowManualAddOrDelete = map.getValueDef("allowManualAddorDelData", "") == "true";
}

void TReportLoader::ReadColorPlan(const std::string& text) {
  std::string items = text;
  std::replace(items.begin(), items.end(), '|', ';');
  auto number = [&](const char* name) {
    return core::ParseIntRoundDef(core::GetSepValue(items, name, ";|="), 0);
  };
  auto flag = [&](const char* name, bool def) {
    std::string value;
    return core::loadValue(items, name, &value, ";", "=") ? value == "true" : def;
  };
  static constexpr std::pair<TColorPlanSlot, const char*> kColors[] = {
      {kPlanNumColor, "NumColor"},        {kPlanLogicCell, "LogicCell"},
      {kPlanCharCell, "CharCell"},        {kPlanDateCell, "DateCell"},
      {kPlanFixCell, "FixCell"},          {kPlanInFormExp, "inFormExp.Color"},
      {kPlanOutFormExp, "outFormExp.Color"}, {kPlanQsExp, "QsExp.Color"}};
  TColorPlan& plan = Report_->GetDraw().ColorPlan;
  for (const auto& [slot, name] : kColors) plan.Colors[slot] = static_cast<uint32_t>(number(name));
  plan.DataCellMode = static_cast<uint8_t>(number("DataCellmode"));
  plan.FixCellMode = static_cast<uint8_t>(number("FixCellMode"));
  plan.InFormExpCustom = flag("inFormExp.customColor", false);
  plan.OutFormExpCustom = flag("outFormExp.customColor", false);
  plan.QsExpCustom = flag("QsExp.customColor", false);
  plan.NeedFormulaBg = flag("needFomularBg", true);
}

void TReportLoader::SetOption(const std::string& optionText) {
  TReport& report = *Report_;
  ReadPlanarOptions(optionText);
  // The report's first option text: its properties are then exactly the text's items, read
  // from there instead of from a map of their own.
  const bool first = report.Properties().count() == 0;
  report.Properties().mergeStr(optionText);
  std::optional<core::TStringMap> own;
  if (!first) own.emplace("\r\n", "=").mergeStr(optionText);
  const core::TStringMap& map = first ? report.Properties() : *own;
  // Every name looked up in one walk; the values are read where they stand (nothing below
  // changes the map).
  static const core::TStringMap::NameList kNames = {
      "isVisible",      "ViewAsBasic",    "addprops",           "ColorPlan",
      "MaxWidthBorder", "bkpicture.name", "bkpicture.dispstyle", "insertprint"};
  int at[8];
  map.findEach(kNames, at);
  auto value = [&](int k) {
    return at[k] < 0 ? std::string_view() : std::string_view(map.valueAt(at[k]));
  };
  auto isTrue = [&](int k, bool def) { return at[k] < 0 ? def : value(k) == "true"; };
  report.IsVisible = isTrue(0, true);
  if (at[1] >= 0) report.ViewAsBasic = isTrue(1, false);
  report.AddProps().mergeStr(value(2));
  TReportDraw& draw = report.GetDraw();
  draw.ViewRate = report.Properties().getValueDef("viewRate", "100%");
  // A report that names no plan draws with the usual colours, not with all of them black.
  if (at[3] >= 0)
    ReadColorPlan(core::UnescapeAttrValue(value(3)));
  else
    draw.ColorPlan = TColorPlan{};
  ForEachMaxBorder(core::UnescapeAttrValue(value(4)),
                   [&report](int side, const view::TBorderLine& line) {
                     view::TBorderLine* sides[] = {
                         &report.MaxWidthBorder.Left, &report.MaxWidthBorder.Top,
                         &report.MaxWidthBorder.Right, &report.MaxWidthBorder.Bottom};
                     *sides[side] = line;
                   });
  report.BackgroundPicture.fileName = core::UnescapeAttrValue(value(5));
  report.BackgroundPicture.dispStyle =
      static_cast<uint8_t>(core::ParseIntDef(core::UnescapeAttrValue(value(6)), 0));
  report.InsertPrint = isTrue(7, false);
}

void TReportLoader::KeepSection(const std::string& line, std::string_view content) {
  TReport& report = *Report_;
  if (line == "<initdata>" && TakeInitDataSection(content)) return;
  AppendRetainedBlock(&report.KeptSections, line, content);
  if (line == "<styleExpSequence>") {
    report.StyleSequence().SetText(content);
  } else if (line == "<fontColorExpSequence>") {
    report.FontColorSequence().SetText(content);
  } else if (line == "<nonVisibleExpSequence>") {
    report.NonVisibleSequence().SetText(content);
  } else if (line == "<enabledExpSequence>") {
    report.EnabledSequence().SetText(content);
  }
}

bool TReportLoader::TakeInitDataSection(std::string_view content) {
  TReport& report = *Report_;
  if (!report.InitPlanSet) report.InitPlanSet = CreateInitDataPlanSet();
  if (!report.InitPlanSet) return false;
  try {
    return report.InitPlanSet->AddSection(std::string(content));
  } catch (const std::exception& e) {
    // A plan that does not load must not cost the report: its section stays as text.
    core::GetLogger()->WriteEntry(std::string("initdata: ") + report.Name + ": " + e.what());
    return false;
  }
}

void TReportLoader::AddCharts(const std::string& text) { Report_->Charts().ReadText(text); }

void TReportLoader::ShowCharts() {
  TReport& report = *Report_;
  TTarnwellList& charts = report.Charts();
  for (int i = 0; i < charts.Count(); ++i) {
    TTarnwellInfo* chart = charts.Items(i);
    TCell* cell = report.FindCell(chart->linkToCell);
    if (!cell) {
      try {
        cell = &report.AddDefaultHeaderCell();
      } catch (const std::exception&) {
        throw core::Exception("创建新的表头不成功!");
      }
      chart->linkToCell = report.GetHeaderName(report.GetHeaderCount() - 1);
    }
    if (auto* fixed = dynamic_cast<TFixCell*>(cell)) {
      fixed->SetChart(chart);
      fixed->SetText("");
    }
  }
}

void TReportLoader::EndLoad() {
  TReport& report = *Report_;
  const core::TStringMap& props = report.Properties();
  static const core::TStringMap::NameList kNames = {"FixRowCol", "FixPoint", "D2HZCodeCellName",
                                                    "D2SubHJ", "D2KeyCells"};
  int at[5];
  props.findEach(kNames, at);
  auto value = [&](int k) {
    return at[k] < 0 ? std::string_view() : std::string_view(props.valueAt(at[k]));
  };
  TReportDraw& draw = report.GetDraw();
  int x = 0, y = 0;
  ReadPoint(value(0), &x, &y);
  // A frozen pane beyond any grid is damage, read as none: no later sum with it may overflow.
  if (x < 0 || x > kMaxGridCols) x = 0;
  if (y < 0 || y > kMaxGridRows) y = 0;
  draw.SetFixPoint(x - 1, y - 1);
  ReadPoint(value(1), &x, &y);
  draw.SetStoredFixScroll(x, y);
  if (TReport2* planar = AsPlanar(report)) {
    planar->CodeCellName = value(2);
    planar->SubTotals = value(3) == "true";
    std::string keys(value(4));
    std::replace(keys.begin(), keys.end(), ';', ',');
    if (keys.empty()) {
      keys = planar->CodeCellName;
    } else if (!planar->CodeCellName.empty()) {
      keys = planar->CodeCellName + "," + keys;
    }
    if (!keys.empty()) {
      std::vector<std::string> names;
      core::SplitToArray(&names, keys, ",");
      planar->KeyCells.insert(planar->KeyCells.end(), names.begin(), names.end());
    }
  }
  ShowCharts();
  report.RebuildIndexes();
  draw.Changed = false;
}

}  // namespace tw::model
