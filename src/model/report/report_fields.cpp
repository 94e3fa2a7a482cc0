/*
 * Translates between cell names, DB field names and chart areas, and searches a report's data
 * cells for required, attachment and picture cells. The functions keep no state of their own: each
 * walks the report passed in. The list conversions share one pattern, cutting the text at commas,
 * resolving piece by piece and joining what was found, so an unresolved piece shortens the result
 * instead of failing.
 */
#include "model/report/report_fields.h"

#include <algorithm>
#include <cstdlib>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

std::vector<std::string> CommaPieces(const std::string& text) {
  std::vector<std::string> pieces;
  core::CutStrToList(text, ",", &pieces);
  return pieces;
}

std::string JoinComma(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    // The comma depends on the text so far, not on the position, so the pieces must not be empty;
    // the functions here filter empty ones out before joining.
    if (!out.empty()) out += ',';
    out += piece;
  }
  return out;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of blanks only must leave here, since substr throws when its start is npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One end of a chart area: column and row numbers counted from 1. False for a malformed end.
bool ChartAreaEnd(const TReport& report, std::string end, int& col, int& row) {
  end = TrimBlanks(end);
  if (end.size() < 2 || end.front() != '[' || end.back() != ']') return false;
  end = end.substr(1, end.size() - 2);
  const size_t comma = end.find(',');
  if (comma == std::string::npos) return false;
  const std::string colPart = text::AnsiUpperCase(TrimBlanks(end.substr(0, comma)));
  const std::string rowPart = text::AnsiUpperCase(TrimBlanks(end.substr(comma + 1)));
  if (colPart.empty()) {
    // An empty part means the last column, already counted from 1, so "[,]" is the grid's bottom
    // right corner.
    col = report.ColCount();
  } else if (colPart[0] == '-') {
    // Unlike a row, a negative column is not counted back; it stays negative, and ExpandChartArea
    // skips columns below 1.
    col = std::atoi(colPart.c_str());
  } else {
    col = core::LettersToColIndex(colPart) + 1;
  }
  if (rowPart.empty()) {
    row = report.RowCount();
  } else {
    char* stop = nullptr;
    const long value = std::strtol(rowPart.c_str(), &stop, 10);
    // Trailing characters turn the row into 0, which ExpandChartArea skips, without making the end
    // malformed. A negative row is added to the count: -1 in a report of 10 rows is row 9, and an
    // empty part is row 10.
    row = *stop ? 0 : static_cast<int>(value);
    if (row < 0) row += report.RowCount();
  }
  return true;
}

}  // namespace

std::string GetCellNameByDbFieldName(const TReport& report, const std::string& fieldName) {
  const TDataCell* cell = report.FindCellByDbFieldName(fieldName);
  return cell ? cell->GetName() : std::string();
}

std::string DbFieldNamesToCellNames(const TReport& report, const std::string& fieldNames,
                                    bool withReport) {
  std::vector<std::string> names;
  for (const std::string& piece : CommaPieces(fieldNames)) {
    if (piece.empty()) continue;
    const std::string name = GetCellNameByDbFieldName(report, piece);
    if (!name.empty()) names.push_back(withReport ? report.Name + "->" + name : name);
  }
  return JoinComma(names);
}

std::string CellNamesToDbFieldNames(TReport& report, const std::string& references) {
  std::vector<std::string> fields;
  for (const std::string& piece : CommaPieces(references)) {
    if (piece.empty()) continue;
    const size_t arrow = piece.find("->");
    // A piece without an arrow belongs to this report. The report name is compared without regard
    // to case, and a piece of another report is kept whole, prefix included.
    const std::string reportPart = arrow == std::string::npos ? report.Name : piece.substr(0, arrow);
    const std::string cellPart = arrow == std::string::npos ? piece : piece.substr(arrow + 2);
    if (!text::AnsiSameText(reportPart, report.Name)) {
      fields.push_back(piece);
      continue;
    }
    const TDataCell* cell = report.FindDataCell(cellPart);
    // A data cell that has no DB field name is dropped as well, so the result can hold fewer
    // entries than the input and positions need not match.
    if (cell && !cell->GetDbFieldName().empty()) fields.push_back(cell->GetDbFieldName());
  }
  return JoinComma(fields);
}

TDataCell* FindRequiredEmptyCell(TReport& report) {
  for (int i = 0; i < report.getDataCellCount(); ++i) {
    TDataCell* cell = report.getDataICell(i);
    if (!cell || cell->IsNullAllowed()) continue;
    // Without a drawing no cell counts as virtual. FindContextCell refills the drawing's shared
    // context cell, so one the caller still holds from that drawing may show another cell after
    // this search.
    if (report.HasDraw())
      if (const TContextCell* shown = report.GetDraw().FindContextCell(cell);
          shown && shown->IsVirtual())
        continue;
    // Only an empty string counts as missing; a value of blanks passes.
    if (cell->GetValue().empty()) return cell;
  }
  return nullptr;
}

bool CheckRequiredCells(TReport& report, std::string& cellName, std::string& detailName) {
  const TDataCell* empty = FindRequiredEmptyCell(report);
  if (!empty) return true;
  cellName = empty->GetName();
  detailName = empty->GetDetailName();
  return false;
}

bool HasFileCells(const TReport& report) {
  for (int i = 0; i < report.getDataCellCount(); ++i) {
    const TDataCell* cell = report.getDataICell(i);
    if (cell && (cell->GetDataType() == 'A' || cell->GetDataType() == 'G')) return true;
  }
  return false;
}

void CollectDetailFields(const TReport& report, std::vector<std::string>& fields) {
  fields.clear();
  for (int i = 0; i < report.getDataCellCount(); ++i) {
    const TDataCell* cell = report.getDataICell(i);
    if (!cell || (cell->GetDataType() != 'A' && cell->GetDataType() != 'G')) continue;
    const std::string field = cell->GetPropValue("detailfield");
    if (field.empty()) continue;
    // The first spelling met wins: "Docs" followed by "DOCS" leaves only "Docs", in data cell
    // order.
    if (std::none_of(fields.begin(), fields.end(),
                     [&](const std::string& known) { return text::AnsiSameText(known, field); }))
      fields.push_back(field);
  }
}

std::string ExpandChartArea(TReport& report, const std::string& area, bool raiseOnError) {
  const size_t colon = area.find(':');
  int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
  if (colon == std::string::npos || !ChartAreaEnd(report, area.substr(0, colon), col1, row1) ||
      !ChartAreaEnd(report, area.substr(colon + 1), col2, row2)) {
    if (raiseOnError) throw core::Exception("不合法参数:" + area + "!");
    return {};
  }
  std::vector<std::string> references;
  // The two ends may be given in either order. From column 2, row 2 to column 1, row 1 the loop
  // visits column 1 with rows 1 and 2, then column 2 with the same rows.
  for (int col = std::min(col1, col2); col <= std::max(col1, col2); ++col)
    for (int row = std::min(row1, row2); row <= std::max(row1, row2); ++row) {
      if (col < 1 || row < 1) continue;
      const std::string name = core::GetCellNameByRowCol(row - 1, col - 1);
      // Positions where the report finds no cell are left out. A well-formed area without cells
      // therefore gives an empty string, even with raiseOnError.
      if (report.FindCell(name)) references.push_back(report.Name + "->" + name);
    }
  return JoinComma(references);
}

void GetDataTypeCaption(char letter, std::string& text) {
  // Only these capital letters match, so a caller that wants a fallback caption sets text
  // beforehand.
  switch (letter) {
    case 'A': text = "附件"; break;
    case 'C': text = "字符型"; break;
    case 'D': text = "日期型"; break;
    case 'G': text = "图像"; break;
    case 'I': text = "整型"; break;
    case 'L': text = "布尔型"; break;
    case 'M': text = "备注型"; break;
    case 'N': text = "浮点型"; break;
    case 'X': text = "OLE型"; break;
    default: break;
  }
}

}  // namespace tw::model
