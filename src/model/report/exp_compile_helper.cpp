/*
 * Resolves a name in a formula to a cell and answers the type letter the converter works with. The
 * name loses its period prefix and any range end, is split into report and cell, and is then
 * looked up in the chosen report. Whatever cannot be computed with ends in an exception that names
 * the report and the cell.
 */
#include "model/report/exp_compile_helper.h"

#include "core/exception.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Fills the first two "%s" marks in order, report then cell. It never returns, so the switch in
// GetIdentType needs no break after a call and no value at its end.
[[noreturn]] void RaiseCellError(const char* format, const std::string& report,
                                 const std::string& cell) {
  std::string message;
  const std::string parts[2] = {report, cell};
  int next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < 2) {
      message += parts[next++];
      ++p;
    } else {
      message += *p;
    }
  }
  throw core::Exception(message);
}

}  // namespace

std::string TExpCompileHelper::StripPeriodPrefix(const std::string& name) {
  // For "@-2A1" the scan starts behind "@-", skips the digit 2 and keeps "A1".
  if (name.size() <= 3 || name.compare(0, 2, "@-") != 0) return name;
  size_t pos = 2;
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') ++pos;
  return name.substr(pos);
}

char TExpCompileHelper::GetIdentType(const std::string& name, const std::string& reportName) {
  std::string reference = StripPeriodPrefix(name);
  // A range is judged by its first cell: "A1:B3" is checked as "A1".
  if (size_t colon = reference.find(':'); colon != std::string::npos)
    reference.resize(colon);
  std::string reportPart, cellPart;
  SplitCellReference(reference, reportPart, cellPart);

  TReport* report = nullptr;
  if (!reportPart.empty()) {
    report = Report_.FindReport(reportPart);
    if (!report) throw core::Exception("报表不存在:" + reportPart);
  } else {
    // A report written in the name comes first, then the caller's, then the default; with none of
    // them the formula's own report is used.
    const std::string& fallback = !reportName.empty() ? reportName : DefaultReport_;
    if (!fallback.empty()) {
      report = Report_.FindReport(fallback);
      if (!report) throw core::Exception("报表不存在:" + fallback);
    } else {
      report = &Report_;
    }
  }
  // Tested after the report lookup, so NULL with an unknown report still raises.
  if (text::AnsiSameText(cellPart, "NULL")) return 'Z';

  // A grid address wins over a header of the same name.
  TCell* cell = report->FindHeaderOrGridCell(cellPart, false);
  if (!cell) cell = report->FindHeaderOrGridCell(cellPart, true);
  if (!cell) RaiseCellError("在报表%s中未找到表元%s", report->Name, cellPart);
  // Cells that hold no data, such as plain captions, are refused here.
  auto* data = dynamic_cast<TDataCell*>(cell);
  if (!data) RaiseCellError("报表%s中的表元%s不是变量表元", report->Name, cellPart);
  switch (data->GetDataType()) {
    case 'A':
    case 'G':
      RaiseCellError("报表%s中的表元%s是图像表元或附件表元，不能参与运算", report->Name,
                     cellPart);
    case 'X':
      RaiseCellError("报表%s中的表元%s是Blob表元,不能参加运算", report->Name, cellPart);
    case 'C':
    case 'M':
    case 'T':
      return 'C';
    case 'D':
      return 'D';
    case 'I':
      return 'I';
    case 'L':
      return 'L';
    case 'N':
      return 'N';
    default:
      RaiseCellError("无法获得报表%s中的表元%s的数据类型", report->Name, cellPart);
  }
}

}  // namespace tw::model
