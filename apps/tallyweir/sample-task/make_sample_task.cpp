// Writes the sample task (a small monthly return of an enterprise) into a folder with the
// model's own writers, so that its report files are exactly what the loader reads:
//
//   XXB   单位基本情况  the information table: unit name, code, contact, phone, staff
//   ZCFZ  资产负债表    a balance sheet: opening and closing columns, totals, the retained
//                       profit carried from the income statement
//   LR    利润表        an income statement: revenue, costs, profit
//   SRMX  销售明细表    variable-length: one row per product (code group CP), a total row
//   SHMX  审核明细表    where audit notes are kept
//
//   make_sample_task FOLDER
//
// The committed folder beside this file is its output; the code groups (the products CP, the
// measurement units JLDW: yuan, thousands, ten thousands), the Excel import script and the skin
// are plain files kept there by hand.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/local_files.h"
#include "core/string_map.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/defs/style_pool.h"
#include "model/defs/task_reg_info.h"
#include "model/fixed_cells.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/data/xxb.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"

namespace {

using namespace tw;

constexpr uint32_t kBlack = 0x000000, kGrey = 0x808080, kHeaderBack = 0xEEE6DC, kTotalBack = 0xF7F2EE,
                   kWhite = 0xFFFFFF;

enum class Look { Title, Note, NoteRight, Header, Caption, CaptionBold, Indented, Number, Total, Text };

// One style per look: fonts, alignment and background as a person would set them.
void Dress(model::TCell& cell, Look look) {
  model::TFontRec font;
  font.size = 10;
  model::TTextLayout layout;
  layout.vertAlign = 2;
  uint32_t back = kWhite;
  switch (look) {
    case Look::Title:
      font.size = 16;
      font.style = model::kFontBold;
      font.name = "黑体";
      layout.horzAlign = 2;
      break;
    case Look::Note: break;
    case Look::NoteRight: layout.horzAlign = 1; break;
    case Look::Header:
      font.style = model::kFontBold;
      layout.horzAlign = 2;
      back = kHeaderBack;
      break;
    case Look::CaptionBold: font.style = model::kFontBold; break;
    case Look::Caption:
    case Look::Indented:
    case Look::Text: break;
    case Look::Number: layout.horzAlign = 1; break;
    case Look::Total:
      font.style = model::kFontBold;
      layout.horzAlign = 1;
      back = kTotalBack;
      break;
  }
  cell.SetFontRec(font);
  cell.SetTextFormat(layout);
  cell.SetColor(back);
}

// A report being built: cells, looks, frame lines and sizes.
class Sheet {
 public:
  Sheet(model::TReport& report, int rows, int cols) : r_(report) {
    r_.SetRowCount(rows);
    r_.SetColCount(cols);
  }
  void Text(int row, int col, const std::string& text, Look look, int colSpan = 1, int rowSpan = 1) {
    auto& cell = static_cast<model::TFixCell&>(r_.PlaceNewCell("", row, col, rowSpan, colSpan));
    std::string prop = "Text=" + text;
    cell.SetPropText(prop);
    Dress(cell, look);
  }
  // A data cell named by its place ("C4"); numbers carry two decimals.
  model::TDataCell& Data(int row, int col, char type, int length, Look look, const std::string& extra = "") {
    const std::string name = std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
    auto& cell = static_cast<model::TDataCell&>(r_.PlaceNewCell(std::string(1, type), row, col));
    cell.SetDataType(type);
    cell.SetName(name);
    cell.SetFieldName(name);
    std::string prop = "id=" + std::to_string(++id_) + (type == 'N' ? "\r\nHavesprt=true" : "") + extra;
    cell.SetPropText(prop);
    cell.SetDataLen(length);
    if (type == 'N') cell.SetDecLen(2);
    Dress(cell, look);
    return cell;
  }
  void Widths(const std::vector<int>& widths) {
    for (size_t c = 0; c < widths.size(); ++c) r_.GetDraw().SetStoredColWidth(static_cast<int>(c), widths[c]);
  }
  void Heights(int from, int to, int height) {
    for (int row = from; row <= to; ++row) r_.GetDraw().SetStoredRowHeight(row, height);
  }
  // Thin grey lines around every cell of the rows, a black frame around the block.
  void Grid(int fromRow, int toRow, int cols) {
    for (int row = fromRow; row <= toRow; ++row)
      for (int col = 0; col < cols; ++col)
        for (int side = 0; side < 4; ++side) {
          const bool outer = (side == 0 && col == 0) || (side == 2 && col == cols - 1) ||
                             (side == 1 && row == fromRow) || (side == 3 && row == toRow);
          model::TBorderLine line;
          line.Color = outer ? kBlack : kGrey;
          line.Width = 1;
          r_.GetDraw().Borders().SetBorderLine(row, col, side, line);
        }
  }
  // Leaves the rows without any line (titles and notes above the table).
  void NoLines(int fromRow, int toRow, int cols) {
    model::TBorderLine none;
    none.Width = 0;
    for (int row = fromRow; row <= toRow; ++row)
      for (int col = 0; col < cols; ++col)
        for (int side = 0; side < 4; ++side) r_.GetDraw().Borders().SetBorderLine(row, col, side, none);
  }

 private:
  model::TReport& r_;
  int id_ = 0;
};

std::string Compile(model::TReport& report, const std::string& infix) {
  model::TZZ2HzCheck check(report);
  engine::TZz2Hz converter;
  converter.Checker = &check;
  return converter.Convert(infix);
}

void Formula(model::TReport& report, const std::string& cell, const std::string& zz) {
  report.FindDataCell(cell)->EnsureCellExp().Exp = {zz, Compile(report, zz)};
  report.HasExpressions = true;
}

// kind 0: a logical rule that must hold; kind 1: a reasonableness rule the user may explain.
void Rule(model::TReport& report, const std::string& tag, int kind, const std::string& lzz, const std::string& op,
          const std::string& rzz, const std::string& note) {
  auto item = std::make_unique<model::TAuditItem>();
  item->SetAuditTag(tag);
  item->kind = static_cast<uint8_t>(kind);
  item->level = kind == 0 ? 1 : 0;
  item->zz = lzz + op + rzz;
  item->hz = Compile(report, item->zz);
  item->lzz = lzz;
  item->lhz = Compile(report, lzz);
  item->rzz = rzz;
  item->rhz = Compile(report, rzz);
  item->note = note;
  item->canEditAuditNote = kind == 1;
  report.AuditItems().Add(std::move(item));
}

// Printed at the sheet's own size and shrunk only where the paper is too small, with the
// page footer.
void Print(model::TReport& report, const std::string& header) {
  report.PrintOption.printMode = model::kPrintModeAutoFit;
  report.PrintOption.pageHeader = header;
  report.PrintOption.pageTail = "第&p页 共&s页";
  report.PrintOption.needPageNum = true;
}

std::unique_ptr<model::TReport> MakeXxb() {
  auto report = std::make_unique<model::TXXb>();
  report->Name = "XXB";
  Sheet s(*report, 7, 2);
  s.Text(0, 0, "单位基本情况", Look::Title, 2);
  const char* captions[] = {"单位名称 *", "统一社会信用代码 *", "联系人 *", "联系电话", "职工人数（人）"};
  for (int i = 0; i < 5; ++i) s.Text(i + 1, 0, captions[i], Look::Caption);
  const std::string required = "\r\nAllowNull=false";
  s.Data(1, 1, 'C', 60, Look::Text, required);
  s.Data(2, 1, 'C', 18, Look::Text, required);
  s.Data(3, 1, 'C', 20, Look::Text, required);
  s.Data(4, 1, 'C', 20, Look::Text);
  s.Data(5, 1, 'I', 8, Look::Number);
  s.Text(6, 0, "带*的项目必须填写；单位名称与报表封面一致。", Look::Note, 2);
  s.Widths({150, 300});
  s.Heights(0, 0, 40);
  s.Heights(1, 5, 26);
  s.Heights(6, 6, 24);
  s.NoLines(0, 0, 2);
  s.NoLines(6, 6, 2);
  s.Grid(1, 5, 2);
  report->RebuildIndexes();
  report->GetDraw().SetOrigin(20, 16);
  Print(*report, "单位基本情况");
  return report;
}

// Rows of a statement: caption and whether it is a total.
struct Line {
  const char* caption;
  bool total;
};

// A fixed statement: title, unit line, a heading row, one row a line (caption, line number and
// an amount column each after those two), a closing note.
std::unique_ptr<model::TReport> MakeStatement(const char* name, const char* title, const std::vector<const char*>& heads,
                                              const std::vector<Line>& lines, const char* note,
                                              const std::vector<int>& widths) {
  auto report = std::make_unique<model::TDataReport>();
  report->Name = name;
  const int first = 3, count = static_cast<int>(lines.size()), cols = static_cast<int>(heads.size());
  Sheet s(*report, first + count + 1, cols);
  s.Text(0, 0, title, Look::Title, cols);
  s.Text(1, 0, "编制单位：%USERNAME%", Look::Note, 2);
  s.Text(1, 2, "金额单位：元", Look::NoteRight, cols - 2);
  for (int c = 0; c < cols; ++c) s.Text(2, c, heads[c], Look::Header);
  for (int i = 0; i < count; ++i) {
    const int row = first + i;
    s.Text(row, 0, (lines[i].total ? "" : "  ") + std::string(lines[i].caption), lines[i].total ? Look::CaptionBold : Look::Indented);
    s.Text(row, 1, std::to_string(i + 1), Look::Header);
    for (int c = 2; c < cols; ++c) s.Data(row, c, 'N', 16, lines[i].total ? Look::Total : Look::Number);
  }
  s.Text(first + count, 0, note, Look::Note, cols);
  s.Widths(widths);
  s.Heights(0, 0, 42);
  s.Heights(1, 1, 24);
  s.Heights(2, 2, 28);
  s.Heights(first, first + count - 1, 25);
  s.Heights(first + count, first + count, 24);
  s.NoLines(0, 1, cols);
  s.NoLines(first + count, first + count, cols);
  s.Grid(2, first + count - 1, cols);
  report->RebuildIndexes();
  // Its amounts may be restated in thousands or ten thousands (the rounding balance).
  report->Properties().setValue("NeedAdjust", "true");
  // The unit line (C2) names the unit the amounts show in; a rounding balance rewrites it.
  report->Properties().setValue("AdjustDatahead", "C2");
  report->GetDraw().SetOrigin(20, 16);
  Print(*report, title);
  return report;
}

std::unique_ptr<model::TReport> MakeBalance() {
  return MakeStatement("ZCFZ", "资产负债表", {"项目", "行次", "期初余额", "期末余额"},
                       {{"货币资金", false}, {"应收账款", false}, {"存货", false}, {"固定资产", false},
                        {"资产总计", true}, {"短期借款", false}, {"应付账款", false}, {"实收资本", false},
                        {"未分配利润", false}, {"负债和所有者权益总计", true}},
                       "注：资产总计应等于负债和所有者权益总计。", {200, 48, 130, 130});
}

std::unique_ptr<model::TReport> MakeIncome() {
  return MakeStatement("LR", "利润表", {"项目", "行次", "本月数"},
                       {{"营业收入", false}, {"营业成本", false}, {"税金及附加", false}, {"管理费用", false},
                        {"利润总额", true}},
                       "注：利润总额转入资产负债表的未分配利润。", {200, 48, 140});
}

std::unique_ptr<model::TReport> MakeSales() {
  auto report = std::make_unique<model::TReport2>();
  report->Name = "SRMX";
  Sheet s(*report, 4, 5);
  // The title above the list, as the statements carry theirs: on screen, on paper and in the
  // workbook the export writes.
  s.Text(0, 0, "销售明细表", Look::Title, 5);
  const char* heads[] = {"产品代码", "数量", "单价", "销售额", "备注"};
  for (int c = 0; c < 5; ++c) s.Text(1, c, heads[c], Look::Header);
  s.Data(2, 0, 'C', 4, Look::Text, "\r\ninput.type=code\r\ninput.CodeName=CP\r\ninput.codeDisplayFormat=1");
  s.Data(2, 1, 'N', 12, Look::Number);
  s.Data(2, 2, 'N', 12, Look::Number, "\r\nIsAutoSum=false");  // a price is not added up
  s.Data(2, 3, 'N', 16, Look::Number);
  s.Data(2, 4, 'C', 40, Look::Text);
  // The total row: a cell under every column, where the view writes the sums.
  s.Text(3, 0, "合计", Look::Header);
  for (int c = 1; c < 5; ++c) s.Text(3, c, "", Look::Total);
  s.Widths({150, 90, 90, 120, 180});
  s.Heights(0, 0, 40);
  s.Heights(1, 1, 28);
  s.Heights(2, 3, 25);
  s.NoLines(0, 0, 5);
  s.Grid(1, 3, 5);
  report->RebuildIndexes();
  report->Properties().setValue("D2HZCodeCellName", "A3");
  report->GetDraw().SetOrigin(20, 16);
  Print(*report, "销售明细表");
  return report;
}

std::unique_ptr<model::TReport> MakeAuditDetail() {
  auto report = std::make_unique<model::TReport2>();
  report->Name = "SHMX";
  report->Alias = "审核明细";
  struct Field {
    const char* name;
    int length;
  };
  const Field fields[] = {{"RPNAME", 10},   {"PLANARKEY", 20}, {"AUDITTAG", 20}, {"AUDITEXP", 60},
                          {"AUDITINFO", 60}, {"AUDITNOTE", 40}, {"AUDITOK", 1},   {"AUDITTIME", 19}};
  Sheet s(*report, 2, 8);
  int col = 0;
  for (const Field& field : fields) {
    s.Text(0, col, field.name, Look::Header);
    s.Data(1, col, 'C', field.length, Look::Text, std::string("\r\nDBFieldName=") + field.name);
    ++col;
  }
  report->RebuildIndexes();
  report->Properties().setValue("D2KeyCells", "A2,B2,C2");
  return report;
}

void WriteTask(const std::string& dir) {
  core::ForceDir(dir);
  core::ForceDir(dir + "\\_Reports");
  model::TTask task;
  task.TaskDir = dir;
  task.Guid = "{6A3C2E10-5B7D-4C1A-9E2F-000000000098}";
  task.MajorVersion = "1";
  task.MinorVersion = "0";
  task.Name = "QYYB";
  task.Caption = "企业月报";
  task.BbqType = 1;
  task.ApplyOptionText(
      "AuditDetailRpt=SHMX\r\nDefaultDec=2\r\ntabfmt=2\r\nNeedAuditNote=true\r\nignoreAuditNoteExp=true\r\nUserNameCell=B2\r\nuseridLen=10\r\n"
      "updateTime=2024-12-01\r\nunitcodename=JLDW\r\nunitcodevalue=1");
  task.AddReportEntry("XXB", "xxb", "单位基本情况", "", "", "_Reports\\XXB.rpf");
  task.AddReportEntry("ZCFZ", "basic", "资产负债表", "", "月报", "_Reports\\ZCFZ.rpf");
  task.AddReportEntry("LR", "basic", "利润表", "", "月报", "_Reports\\LR.rpf");
  task.AddReportEntry("SRMX", "planar", "销售明细表", "", "月报", "_Reports\\SRMX.rpf");
  task.AddReportEntry("SHMX", "planar", "审核明细表", "审核明细", "", "_Reports\\SHMX.rpf");
  task.RegInfo().regUser = "企业";
  task.RegInfo().userId = "U1";
  task.RegInfo().userName = "东方机械有限公司";
  task.FindReportProxy("XXB")->AdoptReport(MakeXxb());
  task.FindReportProxy("ZCFZ")->AdoptReport(MakeBalance());
  task.FindReportProxy("LR")->AdoptReport(MakeIncome());
  task.FindReportProxy("SRMX")->AdoptReport(MakeSales());
  task.FindReportProxy("SHMX")->AdoptReport(MakeAuditDetail());

  // Formulas once every report is in the task: they reach across reports.
  model::TReport& balance = *task.FindReport("ZCFZ");
  for (const char* col : {"C", "D"}) {
    const std::string c = col;
    Formula(balance, c + "8", c + "4+" + c + "5+" + c + "6+" + c + "7");
    Formula(balance, c + "13", c + "9+" + c + "10+" + c + "11+" + c + "12");
  }
  Formula(balance, "D12", "C12+LR->C8");
  Rule(balance, "ZC01", 0, "D8", "=", "D13", "资产总计%D8%不等于负债和所有者权益总计%D13%");
  Rule(balance, "ZC02", 0, "C8", "=", "C13", "期初资产总计不等于期初负债和所有者权益总计");
  Rule(balance, "ZC03", 1, "D4", ">=", "0", "货币资金为负数，请说明原因");
  model::TReport& income = *task.FindReport("LR");
  Formula(income, "C8", "C4-C5-C6-C7");
  Rule(income, "LR01", 1, "C5", "<=", "C4", "营业成本%C5%大于营业收入%C4%，请说明原因");
  model::TReport& sales = *task.FindReport("SRMX");
  Formula(sales, "D3", "B3*C3");
  Rule(sales, "XS01", 0, "D3", ">=", "0", "产品%A3%的销售额为负");

  for (const char* name : {"XXB", "ZCFZ", "LR", "SRMX", "SHMX"}) task.FindReportProxy(name)->SaveReport(nullptr, nullptr);
  task.SaveTaskFile();
  task.SaveRegFiles();
  for (const char* name : {"Task.TSK", "_Reports\\XXB.rpf", "_Reports\\ZCFZ.rpf", "_Reports\\LR.rpf",
                           "_Reports\\SRMX.rpf", "_Reports\\SHMX.rpf"})
    if (core::local::Exists(text::LocalPath(dir + "\\" + name + "~.bak"))) core::DeletePathChecked(dir + "\\" + name + "~.bak");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: make_sample_task /absolute/folder\n");
    return 2;
  }
  try {
    WriteTask(text::SystemPath(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_task: %s\n", text::GbkToUtf8(e.what()).c_str());
    return 1;
  }
  return 0;
}
