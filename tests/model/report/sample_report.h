#pragma once
// Reports built in code for the report, drawing and context-cell tests, and a host whose
// answers each test sets.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_host.h"

namespace tw::model::testing {

class FakeHost : public IReportHost {
 public:
  std::map<std::string, TReport*> Reports;
  std::map<std::string, std::string> Options;
  std::map<std::string, std::string> Results;  // compiled text -> result
  std::set<std::string> HiddenCells, LockedCells, LockInfoCells;
  std::map<std::string, int> CalcPositions;  // "report->cell" -> position in the order
  std::string Folder;
  bool InitDone = true;
  bool LockProcessor = false;
  std::string Mode;

  TReport* FindReport(const std::string& name) override {
    auto it = Reports.find(name);
    return it == Reports.end() ? nullptr : it->second;
  }
  std::string GetOption(const std::string& name) override {
    auto it = Options.find(name);
    return it == Options.end() ? std::string() : it->second;
  }
  bool IsHostInitDone() override { return InitDone; }
  std::string TaskFolder() override { return Folder; }
  int CalcOrderPosition(const std::string& name) override {
    auto it = CalcPositions.find(name);
    return it == CalcPositions.end() ? -1 : it->second;
  }
  std::string CompileExp(TReport&, const std::string& infix) override { return infix; }
  std::string EvaluateCompiled(TReport&, const std::string& compiled) override {
    auto it = Results.find(compiled);
    return it == Results.end() ? std::string() : it->second;
  }
  bool IsCellHiddenByPermission(const std::string&, const std::string& cell) override {
    return HiddenCells.count(cell) > 0;
  }
  bool HasLockProcessor() override { return LockProcessor; }
  std::string LockModeOperatorId() override { return LockProcessor ? "op" : ""; }
  std::string LockMode() override { return Mode; }
  bool IsCellLockedByProcessor(const std::string&, const std::string& id) override {
    return LockedCells.count(id) > 0;
  }
  bool HasLockInfo() override { return !LockInfoCells.empty(); }
  bool IsCellLockedByLockInfo(const std::string&, const std::string& cell) override {
    return LockInfoCells.count(cell) > 0;
  }
};

inline TFixCell& Caption(TReport& report, int row, int col, const std::string& text,
                         int rowSpan = 1, int colSpan = 1, uint32_t color = 0xE4FFBF) {
  auto& cell = static_cast<TFixCell&>(report.PlaceNewCell("", row, col, rowSpan, colSpan));
  cell.SetPropText("Text=" + text);
  cell.EnsureStyle();
  cell.SetColor(color);
  return cell;
}

inline TDataCell& Data(TReport& report, int row, int col, char type, const std::string& name,
                       int rowSpan = 1, int colSpan = 1) {
  auto& cell = static_cast<TDataCell&>(
      report.PlaceNewCell(std::string(1, type), row, col, rowSpan, colSpan));
  cell.SetDataType(type);
  cell.SetDataLen(12);
  if (type == 'N') cell.SetDecLen(2);
  cell.SetName(name);
  cell.SetFieldName(name);
  cell.EnsureStyle();
  cell.SetColor(0xFFFFFF);
  return cell;
}

// Thin grey lines between every two grid positions.
inline void GridLines(TReportDraw& draw, int rows, int cols) {
  view::TBorderLine line;
  line.Color = 0x808080;
  line.Width = 1;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      if (c < cols) draw.Borders().SetBorderLine(r, c, 1, line);
      if (r < rows) draw.Borders().SetBorderLine(r, c, 0, line);
    }
}

// A fixed form of 6 rows and 5 columns:
//   row 0  A1:E1 title
//   row 1  captions 项目 行次 期初数 期末数 备注
//   row 2  货币资金 1 [C3 N] [D3 N] [E3 C]
//   row 3  A4:A5 应收账款, 2, [C4 N], [D4 N], [E4 C]
//   row 4  (A4) 3, [C5:D5 N], [E5 C]
//   row 5  合计, 4, [C6 N], [D6 N], E6 fixed
// Headers: "TOP" above the grid, "FOOT" below it.
inline std::unique_ptr<TDataReport> MakeBalanceSheet() {
  auto report = std::make_unique<TDataReport>();
  report->Name = "R1";
  report->Caption = "资产负债表";
  report->SetRowCount(6);
  report->SetColCount(5);
  Caption(*report, 0, 0, "资产负债表", 1, 5, 0xFFFFFF);
  const char* heads[] = {"项目", "行次", "期初数", "期末数", "备注"};
  for (int c = 0; c < 5; ++c) Caption(*report, 1, c, heads[c]);
  Caption(*report, 2, 0, "货币资金");
  Caption(*report, 2, 1, "1");
  Data(*report, 2, 2, 'N', "C3");
  Data(*report, 2, 3, 'N', "D3");
  Data(*report, 2, 4, 'C', "E3");
  Caption(*report, 3, 0, "应收账款", 2, 1);
  Caption(*report, 3, 1, "2");
  Data(*report, 3, 2, 'N', "C4");
  Data(*report, 3, 3, 'N', "D4");
  Data(*report, 3, 4, 'C', "E4");
  Caption(*report, 4, 1, "3");
  Data(*report, 4, 2, 'N', "C5", 1, 2);
  Data(*report, 4, 4, 'C', "E5");
  Caption(*report, 5, 0, "合计");
  Caption(*report, 5, 1, "4");
  Data(*report, 5, 2, 'N', "C6");
  Data(*report, 5, 3, 'N', "D6");
  Caption(*report, 5, 4, "");
  report->RebuildIndexes();
  TReportDraw& draw = report->GetDraw();
  draw.SetOrigin(50, 50);
  const int widths[] = {100, 50, 90, 90, 80};
  for (int c = 0; c < 5; ++c) draw.SetStoredColWidth(c, widths[c]);
  for (int r = 0; r < 6; ++r) draw.SetStoredRowHeight(r, r == 0 ? 40 : 30);
  GridLines(draw, 6, 5);
  auto top = std::make_unique<TFixCell>();
  top->SetPropText("Text=编制单位：示例公司");
  report->AddHeader("TOP", std::move(top), {50, 10, 250, 40}, 1);
  auto foot = std::make_unique<TFixCell>();
  foot->SetPropText("Text=单位负责人：");
  report->AddHeader("FOOT", std::move(foot), {50, 260, 250, 290}, 0);
  return report;
}

// A variable-length report of three columns: captions, the data row (A2 C, B2 C, C2 N), and
// fixed rows after it (合计 in the first column, empty captions in the others).
inline std::unique_ptr<TReport2> MakePlanarList(int rows) {
  auto report = std::make_unique<TReport2>();
  report->Name = "P1";
  report->SetRowCount(rows);
  report->SetColCount(3);
  Caption(*report, 0, 0, "代码");
  Caption(*report, 0, 1, "名称");
  Caption(*report, 0, 2, "金额");
  Data(*report, 1, 0, 'C', "A2");
  Data(*report, 1, 1, 'C', "B2");
  Data(*report, 1, 2, 'N', "C2");
  for (int r = 2; r < rows; ++r)
    for (int c = 0; c < 3; ++c) Caption(*report, r, c, c == 0 ? "合计" : "");
  return report;
}

}  // namespace tw::model::testing
