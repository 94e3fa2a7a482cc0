// The run of an import for one workbook (TExcelScriptItem::Execute): the period and unit
// checks, the decision about rows a variable-length report holds, and fixed reports.
#include "output/excel/excel_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/cell_code.h"
#include "core/date_guess.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/report_period.h"
#include "model/value_check.h"
#include "output/excel/excel_script_files.h"
#include "output/excel/excel_script_item.h"
#include "output/excel/excel_script_text.h"
#include "output/excel/export_formats.h"
#include "output/excel/import_pace.h"
#include "platform/text/gbk.h"
#include "platform/xls/gbk_cell_text.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/read_log.h"
#include "ui/dialogs/choice_box.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::output {
namespace {

std::string Formatted(const char* format, const std::string& a, const std::string& b = {}) {
  std::string f = format;
  const size_t first = f.find("%s");
  f.replace(first, 2, a);
  const size_t second = f.find("%s", first + a.size());
  if (second != std::string::npos) f.replace(second, 2, b);
  return f;
}

// Eight digits that form a valid date (yyyymmdd).
bool IsYmdDate(const std::string& text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  core::TDateTime date;
  return core::TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)),
                             std::stoi(text.substr(6, 2)), &date);
}

}  // namespace

void TExcelScriptItem::LogError(const std::string& sheet, const std::string& cell, int row, int column,
                                const std::string& value, uint8_t kind, const std::string& explanation) {
  errors_.Add({fileName_, sheet, cell, row, column, value, kind, explanation});
}

void TExcelScriptItem::LogUnclearSheet(const std::string& name, const std::string& loss) {
  LogError(name, "", -1, -1, "", kSheetUnclear,
           "Excel文件中有多个工作表的名称与" + name + "只差空格或大小写，不能确定是哪一个，" + loss);
}

void TExcelScriptItem::MarkChanged(const std::string& report) {
  for (const std::string& name : changedReports_)
    if (text::AnsiSameText(name, report)) return;
  changedReports_.push_back(report);
}

void TExcelScriptItem::GetChangedReports(std::vector<std::string>* list) const {
  list->clear();
  list->insert(list->end(), changedReports_.begin(), changedReports_.end());
}

bool TExcelScriptItem::Skipped(const std::string& report, const std::string& cell, bool acceptHidden) {
  bool skip = false;
  if (filter_) filter_(*this, report, cell, acceptHidden, skip);
  return skip;
}

std::string TExcelScriptItem::ReadCellText(const xls::Sheet& sheet, int column, int row,
                                           model::ICell& cell) const {
  const xls::Cell* found = sheet.At(row, column);
  if (found == nullptr || found->kind == xls::Cell::Kind::kEmpty) return {};
  if (found->kind == xls::Cell::Kind::kText) return found->text;
  std::string text = xls::GeneralNumberText(found->number);
  const char type = cell.getDataType();
  // A number goes into a text cell as the workbook shows it ("0012", "12.50", "12%", a date),
  // less the blanks that only align it in its column.
  if (type != 'D' && type != 'I' && type != 'N')
    return TrimText(xls::FormatNumber(found->number, book_.GetFormat(found->format).numberFormat));
  if (type == 'D' && !IsYmdDate(text)) {
    int year = 0, month = 0, day = 0;
    core::DecodeDate(std::floor(found->number), &year, &month, &day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    if (year > 0) text = buffer;
  }
  return text;
}

std::string TExcelScriptItem::CodeFromText(model::ICell& cell, const std::string& group, int format,
                                           const std::string& value) const {
  model::TCodeDictionary* codes = task_->getCodeMgr();
  model::TCode* code = codes != nullptr ? codes->CodeByName(group) : nullptr;
  if (code == nullptr || code->FindCodeIndex(value) >= 0) return value;
  if (format == -1) format = cell.getPropertyInt("input.codeDisplayFormat");
  std::string result;
  switch (format) {
    case 2: {
      const size_t blank = value.find(' ');
      if (blank != std::string::npos) result = value.substr(0, blank);
      break;
    }
    case 3: {
      const size_t blank = value.rfind(' ');
      if (blank != std::string::npos) result = value.substr(blank + 1);
      break;
    }
    case 4: {
      const size_t open = value.find('(');
      if (open != std::string::npos) result = value.substr(0, open);
      break;
    }
    case 5: {
      const size_t open = value.find('(');
      if (open != std::string::npos) {
        result = value.substr(open + 1);
        if (!result.empty() && result.back() == ')') result.pop_back();
      }
      break;
    }
    case 1: break;
    default: return value;
  }
  if (result.empty()) result = code->GetCodeByText(value, std::max(0, cell.getPropertyInt("CodeStrNo")));
  return result;
}

std::string TExcelScriptItem::NormalizePeriod(const std::string& period) const {
  std::string padded = period;
  if (padded.size() < 8) core::setStrLength(&padded, 8, '-');
  if (!task_->GetBbqObject()->IsValidBbq(padded, task_->getBbqtype())) return task_->getCurrentBbq();
  return padded;
}

std::string TExcelScriptItem::ReportDisplayName(model::IReport& report) {
  std::string alias = report.getAlias();
  if (alias.empty()) alias = report.getCaption();
  return alias.empty() ? report.getName() : alias + "(" + report.getName() + ")";
}

int TExcelScriptItem::AskExistingData(const std::string& name) {
  if ((keptAnswer_ & ui::kChoiceCheck1) == 0)
    keptAnswer_ = ui::ShowChoiceBox(Formatted("%s已有数据,请进行以下的操作：", name), "请确定", "不再询问",
                                    "替换\r\n追加\r\n取消");
  return keptAnswer_ & ~ui::kChoiceCheck1;
}

int TExcelScriptItem::DecideExistingData(model::IReport& report, const TReport2Sheet& section,
                                         bool hasRows, bool replace, bool ask, bool unitExisted) {
  if (!section.overwriteInherited) return unitExisted && section.overwrite ? kReplaceRows : kAppendRows;
  if (ask) {
    if (!hasRows) return kAppendRows;
    const int answer = AskExistingData(ReportDisplayName(report));
    if (answer == 1) return kReplaceRows;
    if (ui::ChoiceCancelled(answer, 4)) return kLeaveOut;  // the section is left out
    return kAppendRows;
  }
  return replace ? kReplaceRows : kKeepRows;
}

const xls::Sheet* TExcelScriptItem::SheetOf(const TReport2Sheet& section, bool* unclear) const {
  // Blanks around a name are easily typed and never seen: "资产负债表 " is 资产负债表.
  const std::string name = TrimText(section.sheet);
  if (const xls::Sheet* found = book_.FindSheet(name, unclear)) return found;
  if (*unclear) return nullptr;
  // Only a number names a sheet by its position; any other text finds none.
  if (name.empty() || name[0] == '-' || !IsIntegerText(name) || name.size() > 6) return nullptr;
  const int index = std::stoi(name);
  return index < book_.SheetCount() ? &book_.GetSheet(index) : nullptr;
}

int TExcelScriptItem::Execute() {
  if (sections_.empty()) return 0;
  const std::string workbookUnit = mappedId;
  std::string period = bbq;
  std::string unitName, parent;
  btype = "0";
  mappedId.clear();
  const std::string current = task_->getCurrentBbq();
  // The period as the script gave it: one without a "bbq" item pads to no valid period and is
  // refused (an empty "bbq=" already evaluated to the current period).
  std::string padded = period;
  core::setStrLength(&padded, 8, '-');
  const int kind = task_->getBbqtype();
  if (!task_->GetBbqObject()->IsValidBbq(padded, kind)) {
    // Say how the script reads the period from a name, and which names it takes.
    const std::string taken = TakenNames();
    ui::ShowInformation(Formatted("Excel文件名中报表期串不符合%s规则，请重新选择导入文件！", model::BbqKindName(kind)) +
                        "\r\n导入脚本从文件名取报表期串：bbq=" + bbqRule_ +
                        (taken.empty() ? "" : "\r\n可导入的文件名如：" + taken));
    return 2;
  }
  if (!text::AnsiSameText(padded, current)) {
    ui::ShowInformation(Formatted("您正在导入%s的数据，不是当前报表期%s的数据，请重新选择导入文件！",
                                  task_->getBbqDisplayText(padded), task_->getBbqDisplayText(current)));
    return 2;
  }
  period = NormalizePeriod(padded);
  parent = task_->getRegId();
  const bool baseRegistered = task_->getRegType() == model::TTaskRegType::rtBase;
  if (parent.empty() && baseRegistered) {
    parent = "--";
    unitName = task_->getRegName();
  }
  const model::TBbh currentUnit = task_->getBbh();
  const std::string unit = currentUnit.id;
  btype = currentUnit.type_;
  if (baseRegistered && unit != task_->getRegId())
    throw core::Exception(Formatted(
        "任务注册单位类型为基层填报户，不能导入其他单位的数据，请保持导入的Excel脚本中指定的报表户代码与注册单位代码一致！\r\n其中任务注册单位代码为：%s，要导入的Excel数据的单位代码为：%s",
        task_->getRegId(), unit));
  if (!workbookUnit.empty() && workbookUnit != unit &&
      !ui::ConfirmYesNo("您正在导入" + workbookUnit + "的数据，与当前登录用户" + unit + "不同，您是否继续导入？"))
    return 3;
  const bool unitExisted = task_->seekBbh(period, unit, btype);
  if (unitExisted) {
    const model::TBbh found = task_->getBbh();
    parent = found.upid;
    unitName = found.name;
  } else {
    if (!username.empty()) unitName = username;
    kept_.KeepAll(period, unit, btype);  // an added unit brings rows into many reports
    task_->addBbh(period, unit, btype, unitName, parent);
    std::string param;
    core::SetParam(&param, "bbq", period);
    core::SetParam(&param, "id", unit);
    core::SetParam(&param, "btype", btype);
    task_->getXxb()->exeCommand("autoGetPreData", param);
  }
  const bool acceptHidden = text::AnsiSameText(acceptinvis, "true");
  const bool replace = text::AnsiSameText(overwrite, "true") || TrimText(overwrite).empty();
  const bool ask = text::AnsiSameText(overwrite, "query") || text::AnsiSameText(overwrite, "ask") ||
                   overwrite == "?";
  for (size_t s = 0; s < sections_.size(); ++s) {
    if (pace_ != nullptr) pace_->Writing(static_cast<double>(s) / static_cast<double>(sections_.size()));
    const TReport2Sheet& section = *sections_[s];
    bool unclear = false;
    const xls::Sheet* sheet = SheetOf(section, &unclear);
    if (unclear) {
      LogUnclearSheet(section.sheet, "报表" + section.reportName + "未导入");
      continue;
    }
    if (sheet == nullptr) {
      // The report keeps its values: say so, as the import would otherwise look complete.
      LogError(section.sheet, "", -1, -1, "", kSheetMissing, "Excel文件中没有名为" + section.sheet + "的工作表，报表" + section.reportName + "未导入");
      continue;
    }
    const core::Ref<model::IReport> report = task_->getReportByName(section.reportName);
    if (!report) continue;
    if (!report->IsVisible() && !acceptHidden) continue;
    task_->FindReportObject(report->getName());
    kept_.Keep(report->getName(), period, unit, btype);
    const TImportTarget target{period, unit, btype, unitName, acceptHidden, static_cast<int>(s)};
    if (report->isReport2()) {
      const core::Ref<model::IReportData2> data = report->getData2();
      const bool hasRows = data->seekBbh(period, unit, btype);
      const int decision = DecideExistingData(*report, section, hasRows, replace, ask, unitExisted);
      if (decision == kLeaveOut) continue;
      if (decision == kReplaceRows && hasRows) data->clear();
      ImportRows(target, *sheet, *report, section);
    } else {
      ImportFixed(target, *sheet, *report, section);
    }
  }
  return 1;
}

void TExcelScriptItem::ImportFixed(const TImportTarget& target, const xls::Sheet& sheet,
                                   model::IReport& report, const TReport2Sheet& section) {
  const core::Ref<model::IReportData> data = report.getData();
  if (!data->seekBbh(target.period, target.unit, target.btype))
    data->addBbh(target.period, target.unit, target.btype, target.unitName);
  int64_t k = 0;
  try {
    for (; k < section.PairCount(); ++k) {
      // Each pair's names are made as it comes: a range is walked, never listed.
      int row = 0, col = 0;
      section.excelCells.PositionOf(k, &row, &col);
      const std::string excelCell = core::GetCellNameByRowCol(row, col);
      const std::string name = section.reportCells.At(k);
      const core::Ref<model::IContextCell> cell = report.getICellByName(name);
      if (!cell) {
        LogError(section.sheet, excelCell, row + 1, col + 1, "", kReportCellMissing, "该EXCEL表元所对应的报表表元不存在");
        continue;
      }
      model::TRpDataCellInfo info;
      if (!report.getDataCellInfoByName(name, &info) || !text::AnsiSameText(info.name, name) ||
          !cell->isDataCell() || Skipped(report.getName(), name, target.acceptHidden))
        continue;
      std::string value;
      const TLogPlace place{section.sheet, excelCell, row + 1, col + 1};
      if (!ConvertValue(place, sheet, *cell, row, col, false, false, &value)) continue;
      if (data->getStringByName(name) != value) MarkChanged(report.getName());
      data->setStringByName(name, value);
    }
  } catch (const std::exception& e) {
    LogError(section.sheet, "", target.section + 1, static_cast<int>(std::min<int64_t>(k + 1, INT32_MAX)), "", 3, e.what());
  }
}

bool TExcelScriptItem::ConvertValue(const TLogPlace& place, const xls::Sheet& sheet, model::ICell& cell,
                                    int row, int col, bool rows, bool isSerial, std::string* out) {
  const std::string read = ReadCellText(sheet, col, row, cell);
  std::string value = read;
  auto log = [&](ImportErrorKind kind, const std::string& explanation) {
    LogError(place.sheet, place.cell, place.row, place.column, read, kind, explanation);
  };
  const xls::Cell* source = sheet.At(row, col);
  // What the reader noted is logged as every road that reads a book logs it. A formula whose
  // result was never stored, or a date whose text is no date, has no value to give: the cell
  // keeps its own.
  if (std::optional<xls::ReadLogEntry> noted = xls::NotedCellEntry(sheet, row, col, read)) {
    LogError(place.sheet, place.cell, place.row, place.column, noted->value, noted->kind, noted->explanation);
    if (source->note == xls::CellNote::kNoResult || source->note == xls::CellNote::kBadDate) return false;
  }
  // A number goes into a text cell as its format shows it; one its format cannot be shown by
  // here is not taken in another form: the cell keeps its own, and the log says why.
  const char type = cell.getDataType();
  if (source != nullptr && source->kind == xls::Cell::Kind::kNumber && type != 'D' && type != 'I' && type != 'N') {
    std::string format = book_.GetFormat(source->format).numberFormat, why;
    if (!xls::ShownNumber(source->number, format, &why)) {
      std::replace(format.begin(), format.end(), xls::kForeignFormatChar, '?');
      LogError(place.sheet, place.cell, place.row, place.column, xls::GeneralNumberText(source->number), kFormatNotShown,
               "该EXCEL表元的数值格式\"" + format + "\"无法按原样显示为文字(" + why + ")，报表表元保留原值");
      return false;
    }
  }
  const std::string group = cell.getProperty("code");
  if (!group.empty() && !value.empty()) {
    value = CodeFromText(cell, group, -1, TrimText(value));
    if (value.empty()) {
      // Logged as not taken, and so not taken: a fixed report keeps its value, a row gets none.
      log(kNotACode, "该EXCEL表元所对应的报表表元是一个代码表元，但其值不是一个正确的代码或文字");
      if (!rows) return false;
    }
  }
  switch (cell.getDataType()) {
    case 'D':
      value = core::GuessDate(value);
      if (value.empty() && !read.empty() && !isSerial) {
        log(kNotADate, "该EXCEL表元所对应的报表表元是一个日期表元，但其值不是一个正确的日期格式或该日期格式不被支持");
        if (!rows) return false;  // a fixed report keeps its value
      }
      break;
    case 'I':
    case 'N': {
      // The number as every road takes it: in the cell's decimals and within its size.
      const std::string number = NormalizeNumber(value, cell);
      if (!value.empty() && number.empty() && !isSerial) {
        log(kNotANumber, "该EXCEL表元所对应的的报表表元是一个数值表元，但其值不是一个合法的数值或超出表元所能表达的数值范围");
        if (!rows) return false;  // a fixed report keeps its value
      }
      value = number;
      break;
    }
    case 'C':
      // Cut to what the cell keeps, on a whole character, and said so in the import's log.
      if (!model::TextFits(cell.getDataLen(), value)) {
        value = model::CutToDataLen(cell.getDataLen(), value);
        log(kTextCut, "该EXCEL表元所对应的报表表元是一个字符表元，但其值超过表元定义的长度，只保存了:" + value);
      }
      break;
    default: break;
  }
  *out = value;
  return true;
}

int ImportExcelFiles(const core::Ref<model::ITask>& task, const std::string& scriptName,
                     const std::vector<std::string>& files, core::IProgress* progress,
                     std::vector<std::string>* changedReports, const TExcelCellFilter& filter,
                     std::string* error) {
  if (!task || scriptName.empty() || files.empty() || !IsValidExcelScript(*task, scriptName)) return 0;
  TExcelScriptItem item(task);
  TImportPace pace(progress);
  item.SetPace(&pace);
  // An import that does not end well changes nothing: what its runs wrote goes, and the reports
  // put back are named for the views. Its figures would otherwise stay uncalculated, be sent,
  // and come in twice when she chooses the workbooks again.
  auto putBack = [&item, changedReports] {
    const std::vector<std::string> reports = item.PutBack();
    if (changedReports != nullptr) *changedReports = reports;
  };
  try {
    std::vector<std::string> lines;
    ReadExcelScript(*task, scriptName, &lines);
    pace.Start(files.size());
    int result = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      pace.BeginFile(i, files[i]);
      if (i == 0)
        item.OpenFirst(files[i], lines);
      else
        item.OpenNext(files[i], lines);
      item.SetCellFilter(filter);
      result = item.Execute();
      if (result == 2) {
        putBack();  // she is asked for the workbooks again
        return 2;
      }
      if (changedReports != nullptr) item.GetChangedReports(changedReports);
      if (progress != nullptr) progress->AddLog(Formatted("导入文件:%s 的数据完成!", files[i]));
    }
    pace.Check();
    if (progress != nullptr) {
      progress->SetPosition(progress->GetMax(0), 0);
      progress->ShowState("导入数据完成!");
      if (item.Errors().Count() > 0) item.Errors().ShowLog();
    }
    if (result == 1 && item.Errors().Count() == 0) ui::ShowInformation("导入数据完成！");
    return 1;
  } catch (const std::exception& e) {
    putBack();
    if (core::IsCancel(e)) return 5;
    if (error != nullptr) *error = e.what();
    if (progress == nullptr) return 0;
    progress->ShowState(std::string("导入数据错误！") + e.what());
    progress->AddLog(std::string("导数据的过程中出现了异常！") + e.what());
    return 4;
  }
}

}  // namespace tw::output
