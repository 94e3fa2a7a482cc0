/*
 * Answers what a formula asks beyond its own report: cells of other reports, cells of other
 * periods and the numbered context functions. CallFunction chooses by function number and passes
 * the longer cases to helpers, while stored texts become typed values through TypedTextToValue. A
 * reference without a report name means DefaultReport_, which changes from formula to formula and
 * so has to be right before each one runs. Period reads, fill tests and custom expressions can
 * move a record set's cursor, so they save the record number first and put it back afterwards.
 */
#include "engine/calc/task_exp_provider.h"

#include <string_view>
#include <vector>

#include "engine/calc/cell_array_iterator.h"
#include "engine/calc/context_args.h"
#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/calc/task_functions.h"
#include "engine/calc/task_qs.h"
#include "formula/calc_exp.h"
#include "formula/data_rec.h"
#include "formula/od_calculator.h"
#include "model/cell.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/defs/rpt_params.h"
#include "model/defs/task_reg_info.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "model/task/task_scripts_seam.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

// SCRIPTEXP through the task's event script "onCustomExp": its handler of the name gets the
// argument texts as "p1", "p2", ... and "value" as "NULL", and answers through "value". False
// when the task has no such handler.
bool RunTaskScriptExp(model::TTask& task, const std::string& name, const std::vector<std::string>& args,
                      std::string& value) {
  model::ITaskScripts* scripts = task.GetScriptMgr();
  if (!scripts || !scripts->HasEvent("onCustomExp", name)) return false;
  model::TScriptEventArgs event;
  for (size_t i = 0; i < args.size(); ++i) event.Text("p" + std::to_string(i + 1)) = args[i];
  event.Text("value") = value;
  scripts->Run("onCustomExp", name, event);
  value = event.Text("value");
  return true;
}

}  // namespace

void TypedTextToValue(char type, const std::string& text, int decimals, TDataRec* value) {
  // A type letter outside the list gives null whatever the text is. PeriodText relies on this: its
  // starting type ' ' makes an unknown cell read as null.
  if (text::AnsiSameText(text, "NULL") || std::string_view("CMDILN").find(type) == std::string::npos)
    SetDataRecNull(value);
  else
    CellTextToValue(type, text, decimals, value);
}

void TTaskExpProvider::RequestReportData(model::TReportProxy& entry, const std::string& period,
                                         const std::string& unitType,
                                         const std::string& unitCode) {
  if (!OnNeedReportData) return;
  // The callback may load other data into the same entry, so the manager's bound data and the
  // current record are noted before it runs.
  auto* mgr = entry.Report() ? dynamic_cast<TReportExpMgr*>(entry.Report()->GetExpMgr()) : nullptr;
  model::IRpData* data = mgr ? mgr->Provider().ReportData() : nullptr;
  const int recNo = entry.Dataset() ? entry.Dataset()->GetRecNo() : -1;
  struct Restore {
    model::TReportProxy& entry;
    TReportExpMgr* mgr;
    model::IRpData* data;
    int recNo;
    // Put back in a destructor so that it also happens when the callback throws. The dataset is
    // asked for again because the callback may have changed it, and a record number of 0 or below
    // is not restored.
    ~Restore() {
      if (mgr) mgr->Provider().SetReportData(data);
      if (recNo > 0 && entry.Dataset()) entry.Dataset()->SetRecNo(recNo);
    }
  } restore{entry, mgr, data, recNo};
  OnNeedReportData(entry, period, nullptr, unitType, unitCode);
}

// ---- cells of other reports and periods

void TTaskExpProvider::GetCellValue(const std::string& ref, TDataRec* value) {
  std::string reportName, cellName;
  model::SplitCellReference(ref, reportName, cellName);
  if (reportName.empty()) reportName = DefaultReport_;
  model::TReport* report = Task_.FindReport(reportName);
  auto* data = dynamic_cast<model::TDataReport*>(report);
  model::TDataCell* cell = report ? report->FindDataCell(cellName) : nullptr;
  // An unknown report, an unknown cell and a report without bound data all read as null, not as an
  // error.
  if (!data || !cell || !data->BoundData()) {
    SetDataRecNull(value);
    return;
  }
  // The text comes from the bound data and not from the cell object, since a report may be bound
  // to data other than itself. BindCellRead has to rule that case out.
  const std::string text = data->BoundData()->GetStringByName(cell->GetName());
  const char type = cell->GetDataType();
  // Only a number needs the cell's decimals; the other types pass -1.
  TypedTextToValue(type, text, type == 'N' ? report->GetCellDecimals(*cell) : -1, value);
}

bool TTaskExpProvider::BindCellRead(const std::string& ref, TCellBinding* binding) {
  std::string reportName, cellName;
  model::SplitCellReference(ref, reportName, cellName);
  if (reportName.empty()) return false;  // the default report changes from formula to formula
  auto* data = dynamic_cast<model::TDataReport*>(Task_.FindReport(reportName));
  model::TDataCell* cell = data ? data->FindDataCell(cellName) : nullptr;
  // Direct reading is allowed only if the report is its own data and the name leads back to this
  // very cell. Otherwise cell.GetValue() could differ from what GetCellValue reads by name. On
  // false the binding is left as it was.
  if (!cell || data->BoundData() != data || data->FindCell(cell->GetName()) != cell) return false;
  binding->Reader = this;
  binding->Target = cell;
  return true;
}

void TTaskExpProvider::ReadBoundCell(const TCellBinding& binding, TDataRec* value) {
  // The cast holds only for a binding filled by BindCellRead, which stores a TDataCell as the
  // target.
  const auto& cell = *static_cast<const model::TDataCell*>(binding.Target);
  const char type = cell.GetDataType();
  if (type != 'N') {
    TypedTextToValue(type, cell.GetValue(), -1, value);
    return;
  }
  const int decimals = cell.Report()->GetCellDecimals(cell);
  // A text fixed at the cell's decimals reads as the number kept beside it (the same number
  // the text parses to), without a copy of the text.
  long double number = 0;
  const model::TDataCellImpl* holder = cell.Holder();
  if (holder && holder->FixedNumber(decimals, &number)) {
    SetDataRecFloatDec(value, decimals, number);
    return;
  }
  TypedTextToValue(type, cell.GetValue(), decimals, value);
}

std::string TTaskExpProvider::ShiftedPeriod(int n) {
  return model::ShiftBbqText(Task_.CurrentBbq, Task_.BbqType, n);
}

std::string TTaskExpProvider::PeriodText(const std::string& period,
                                         const std::string& reportName,
                                         const std::string& cellName, char* type,
                                         int* decimals) {
  *type = ' ';
  *decimals = -1;
  // The type and decimals are settled before any data is read, so they also apply to a text that
  // the callback supplies.
  model::TReport* report = Task_.FindReport(reportName);
  const bool isXxb = report && text::AnsiSameText(report->Name, Task_.XxbName());
  std::string field;
  // The information table's unit name is a field without a cell, so its field name and type are
  // set by hand.
  if (isXxb && text::AnsiSameText(cellName, "USERNAME")) {
    field = "USERNAME";
    *type = 'C';
  } else if (model::TDataCell* cell = report ? report->FindDataCell(cellName) : nullptr) {
    field = cell->GetDbFieldName();
    *type = cell->GetDataType();
    if (*type == 'N') *decimals = report->GetCellDecimals(*cell);
  }
  if (OnPeriodCellValue) {
    bool handled = false;
    std::string text;
    // A failing callback resets the type to ' ', so the caller gets null instead of an empty text
    // of the cell's type.
    try {
      OnPeriodCellValue(period, reportName, handled, text, cellName);
    } catch (const std::exception&) {
      *type = ' ';
      return {};
    }
    // If the callback does not take the request, the task's own record set is tried next.
    if (handled) return text;
  }
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  if (!entry || !entry->Dataset() || field.empty()) return {};
  // Seek moves the record set that other code is reading. The handler below swallows standard
  // exceptions, so RestoreRecNo is reached after a failed read too.
  entry->SaveRecNo();
  std::string text;
  try {
    // Only the key is sought: a report's rows carry no unit name or parent to read.
    model::IDataset& rows = *entry->Dataset();
    if (rows.Seek(Task_.MakeBbhKey(period, Task_.CurrentBbh.id, Task_.CurrentBbh.type_)))
      text = rows.GetStringByName(field);
  } catch (const std::exception&) {
    text.clear();  // a field the record set lacks reads as nothing
  }
  entry->RestoreRecNo();
  return text;
}

void TTaskExpProvider::GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) {
  std::string reportName, cellName;
  model::SplitCellReference(ref, reportName, cellName);
  if (reportName.empty()) reportName = DefaultReport_;
  char type = ' ';
  int decimals = -1;
  // The sign is turned round: offset 1 asks for a shift of -1, so positive offsets count
  // backwards.
  const std::string text = PeriodText(ShiftedPeriod(-offset), reportName, cellName, &type,
                                      &decimals);
  TypedTextToValue(type, text, decimals, value);
}

bool TTaskExpProvider::GetCellIterator(const std::string&, std::vector<std::string>*) {
  return false;
}

bool TTaskExpProvider::GetSelfCellName(std::string* name) {
  *name = "NULL";
  return true;
}

void TTaskExpProvider::GetCellText(const std::string&, const std::string&, const std::string&,
                                   std::string*) {}

bool TTaskExpProvider::HasCell(const std::string&) { return true; }

bool TTaskExpProvider::HasLoginInfo() const {
  return static_cast<bool>(OnLoginInfo) || Task_.HasServerInfoProvider();
}

// With neither source the text is left as it came, so callers start with an empty one.
void TTaskExpProvider::LoginInfo(int n, std::string& text) {
  if (OnLoginInfo) OnLoginInfo(n, text);
  else if (Task_.HasServerInfoProvider()) text = Task_.GetServerInfo(n);
}

int TTaskExpProvider::GetBalanceDecimals() {
  // -1 tells the caller that the task does not use the rounding mode.
  return Task_.IsRoundBalanceMode() ? Task_.BalanceDecimals() : -1;
}

bool TTaskExpProvider::TranslateExp(const std::string& infix, std::string* compiled) {
  compiled->clear();
  model::TReportProxy* entry = Task_.FindReportProxy(DefaultReport_, false);
  if (!entry) return false;
  try {
    *compiled = entry->CompileExp(infix, false);
  } catch (const std::exception&) {
    compiled->clear();
  }
  // A compile error and an empty result are treated alike, so false always goes with an empty
  // text.
  return !compiled->empty();
}

// ---- context functions

void TTaskExpProvider::CallCodeFunction(int index, const TExpParams& args, TDataRec* result) {
  std::string group, code;
  // If either of the first two arguments cannot be read, the result stays as the caller left it;
  // the cases below do the same for their own arguments.
  if (!TextArg(args, 0, &group) || !TextArg(args, 1, &code)) return;
  model::TCodeDictionary& codes = Task_.GetCodeMgr();
  switch (index) {
    case 83:  // CODESTR
      SetDataRecString(result, codes.GetCodeField(group, code, 0));
      break;
    case 89: {  // CODESTRN
      int32_t n = 0;
      if (IntArg(args, 2, &n) && n >= 0) SetDataRecString(result, codes.GetCodeField(group, code, n));
      break;
    }
    case 126: {  // FINDCODE
      // The second argument is a text to look up here, not a code: the answer is the code that
      // belongs to it.
      if (model::TCode* found = codes.CodeByName(group))
        SetDataRecString(result, found->GetCodeByText(code, 0));
      break;
    }
    case 130: {  // OFFSETCODESTR
      int32_t field = 0, offset = 0;
      model::TCode* found = codes.CodeByName(group);
      std::string text;
      // All parts must succeed, the offset step included, before the result is touched.
      if (found && IntArg(args, 2, &field) && IntArg(args, 3, &offset) &&
          OffsetCodeText(*found, code, field, offset, &text))
        SetDataRecString(result, text);
      break;
    }
    case 144:    // CODEISPARENT
    case 145: {  // CODEISCHILD
      std::string other;
      bool deep = false;
      if (!TextArg(args, 2, &other)) return;
      TCalcExp::ValueToBoolArg(Arg(args, 3), &deep, true);
      model::TCode* found = codes.CodeByName(group);
      if (!found) SetDataRecBool(result, false);
      else if (index == 144) SetDataRecBool(result, found->IsParentCode(code, other, deep));
      else SetDataRecBool(result, found->IsParentCode(other, code, deep));
      break;
    }
    default:
      break;
  }
}

void TTaskExpProvider::CallParamFunction(const TExpParams& args, TDataRec* result) {
  std::string name;
  if (!TextArg(args, 0, &name) || !Task_.HasRptParams()) return;
  // Find gets the whole text with its dot; only the part before the dot is used as the key below.
  model::TRptParam* param = Task_.GetRptParams().Find(name);
  if (!param) return;
  // "key.name" reads the value kept for the key; the value is typed by the parameter's letter.
  const size_t dot = name.find('.');
  const std::string value =
      dot == std::string::npos ? param->GetValue() : param->GetValueFor(name.substr(0, dot));
  const std::string type = param->GetParamType();
  // A parameter without a type letter is read as 'C'.
  TypedTextToValue(type.empty() ? 'C' : type[0], value, -1, result);
}

std::string TTaskExpProvider::CurrentRowField(const std::string& reportName,
                                              const std::string& field) {
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  if (!entry || !entry->Dataset()) return {};
  model::TFieldInfo info;
  // The field is looked up in the metadata first, so a name the record set lacks gives an empty
  // text without a read. The record read is the current one; nothing is sought.
  if (!entry->Dataset()->GetMetaData()->getFieldInfoByName(field, &info)) return {};
  return entry->Dataset()->GetStringByName(field);
}

bool TTaskExpProvider::IsFilled(const std::string& reportName) {
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  if (!entry || !entry->Dataset() || !entry->IsDataReport()) return false;
  model::IDataset& rows = *entry->Dataset();
  const bool planar = entry->IsPlanar();
  // The key names the current period and unit, so the answer does not depend on the record that
  // happens to be current.
  std::string key = Task_.MakeBbhKey(Task_.CurrentBbq, Task_.CurrentBbh.id,
                                     Task_.CurrentBbh.type_);
  if (planar) key += "0";
  entry->SaveRecNo();
  bool filled = false;
  try {
    if (rows.Seek(key)) {
      // For a variable-length report a found row is enough. Any other report needs at least one
      // cell field with text, and the loop below stops at the first.
      filled = planar;
      model::TReport* report = planar ? nullptr : entry->GetReport();
      for (int i = 0; report && !filled && i < report->getDataCellCount(); ++i) {
        const std::string field = report->getDataICell(i)->GetDbFieldName();
        model::TFieldInfo info;
        // A cell whose field is not in the record set is passed over and does not count as filled.
        filled = rows.GetMetaData()->getFieldInfoByName(field, &info) &&
                 !rows.GetStringByName(field).empty();
      }
    }
  } catch (const std::exception&) {
    // A read error counts as not filled, and the record number is still restored below.
    filled = false;
  }
  entry->RestoreRecNo();
  return filled;
}

void TTaskExpProvider::CallTc(const TExpParams& args, TDataRec* result) {
  std::string reference, b, c;
  if (!TextArg(args, 0, &reference)) return;
  TextArg(args, 1, &b);
  TextArg(args, 2, &c);
  // Splits at the first two colons: "T:A1@R:5" gives head "T", middle "A1@R" and rest "5". Later
  // colons stay in the rest, and a missing part is empty.
  const size_t first = reference.find(':');
  const size_t second = first == std::string::npos ? first : reference.find(':', first + 1);
  const std::string head = reference.substr(0, first);
  std::string middle = first == std::string::npos
                           ? std::string()
                           : reference.substr(first + 1, second == std::string::npos
                                                             ? std::string::npos
                                                             : second - first - 1);
  const std::string rest = second == std::string::npos ? std::string() : reference.substr(second + 1);
  // The default report completes an open reference: "A1@" gets its name appended, and an empty
  // middle becomes the name alone.
  if (middle.empty() || middle.back() == '@') middle += DefaultReport_;
  // Set before the callback, so an unanswered call gives an empty text or null according to the
  // kind the result came with.
  if (result->Kind == dkText) SetDataRecString(result, "");
  else SetDataRecNull(result);
  // On the total row of the default report the other task's total row is meant.
  const size_t at = middle.find('@');
  // Only the part before '@' is exchanged: "A1@R" becomes "HJH@R". A middle without '@' is passed
  // on unchanged.
  if (at != std::string::npos && CurrentRowField(DefaultReport_, "ISHJ") == "1")
    middle = "HJH@" + middle.substr(at + 1);
  bool flag = false;
  // The callback takes the third argument ahead of the second.
  if (OnTaskCell) OnTaskCell(head, middle, flag, result, c, b, rest);
}

std::string TTaskExpProvider::CustomPropertyValue(const std::string& scope,
                                                  const std::string& object,
                                                  const std::string& key) {
  try {
    // Asking for the interface sets the task's planar-view choice: pass the current one on.
    core::Ref<model::ITask> task = Task_.GetITask(Task_.Report2UseView());
    if (text::AnsiSameText(scope, "task")) return task->getProperty(key);
    if (text::AnsiSameText(scope, "report")) {
      core::Ref<model::IReport> report = task->getReportByName(object);
      return report ? report->getProperty(key) : std::string();
    }
    if (text::AnsiSameText(scope, "cell")) {
      std::string reportName, cellName;
      model::SplitCellReference(object, reportName, cellName);
      // A cell reference without a report name is looked up in the default report, as in
      // GetCellValue.
      core::Ref<model::IReport> report =
          task->getReportByName(reportName.empty() ? DefaultReport_ : reportName);
      core::Ref<model::IContextCell> cell = report ? report->getICellByName(cellName) : nullptr;
      return cell ? cell->getProperty(key) : std::string();
    }
  } catch (const std::exception&) {
    // A report or cell that cannot be read has no properties.
  }
  // Reached for an unknown scope and after an exception; both give an empty text.
  return {};
}

void TTaskExpProvider::CallFunction(int index, const TExpParams& args, TDataRec* result) {
  const model::TBbh& unit = Task_.CurrentBbh;
  // Where an argument cannot be read, many cases return without touching the result, so the value
  // it came with is what the formula sees.
  switch (index) {
    case 83:
    case 89:
    case 126:
    case 130:
    case 144:
    case 145:
      CallCodeFunction(index, args, result);
      break;
    case 84:  // UPID
      SetDataRecString(result, unit.upid);
      break;
    case 85:  // USERID
      SetDataRecString(result, unit.id);
      break;
    case 86:  // USERNAME
      SetDataRecString(result, unit.name);
      break;
    case 87:  // ISHZ
      SetDataRecBool(result, unit.type_ == "9");
      break;
    case 91: {  // ISFILLED
      std::string report;
      if (TextArg(args, 0, &report)) SetDataRecBool(result, IsFilled(report));
      break;
    }
    case 108:  // TC
      CallTc(args, result);
      break;
    case 102: {  // TASK_CELL (a, b, c, d, e): TC of "a:b:e" with c and d
      std::string texts[5];
      // Arguments that were left out stay empty texts, so the reference still has its two colons.
      for (size_t i = 0; i < 5; ++i)
        if (i < args.size()) TextArg(args, i, &texts[i]);
      // CallTc chooses its starting value by the result's kind. Making it a text here means that
      // no answer gives an empty text and not null.
      SetDataRecString(result, "");
      TDataRec reference, period, unit;
      // With "T", "A1@R" and "5" as the first, second and fifth arguments this builds "T:A1@R:5",
      // which CallTc takes apart again.
      SetDataRecString(&reference, texts[0] + ":" + texts[1] + ":" + texts[4]);
      SetDataRecString(&period, texts[2]);
      SetDataRecString(&unit, texts[3]);
      CallTc({&reference, &period, &unit}, result);
      break;
    }
    case 122: {  // SCRIPTEXP
      // "NULL" is the value the handler starts from and the answer when there is no handler.
      std::string name, value = "NULL";
      std::vector<std::string> texts;
      if (!TextArg(args, 0, &name)) return;
      for (size_t i = 1; i < args.size(); ++i) {
        std::string text;
        TextArg(args, i, &text);
        texts.push_back(text);
      }
      model::TReportProxy* entry = Task_.FindReportProxy(DefaultReport_, false);
      // A custom handler can move the default report's current record, so its number is saved
      // around the call.
      if (entry) entry->SaveRecNo();
      // A set callback takes the place of the task script; the script is not tried after it
      // answers false.
      const bool answered = OnCustomExp ? OnCustomExp(name, texts, value) : RunTaskScriptExp(Task_, name, texts, value);
      // A handler may have changed the value before it declined, so it is set again.
      if (!answered) value = "NULL";
      if (entry) entry->RestoreRecNo();
      SetDataRecString(result, value);
      break;
    }
    case 141:  // ISPLANARXJ
      // For a default report that is not variable-length the result is left as it came.
      if (model::TReportProxy* entry = Task_.FindReportProxy(DefaultReport_, false);
          entry && entry->IsPlanar())
        SetDataRecBool(result, CurrentRowField(DefaultReport_, "OPTION").starts_with("1"));
      break;
    case 150: {  // VFIELD
      std::string name;
      if (!TextArg(args, 0, &name)) return;
      // "R.F" reads field F of report R; a name without a dot is a field of the default report.
      const size_t dot = name.find('.');
      const std::string report = dot == std::string::npos ? DefaultReport_ : name.substr(0, dot);
      SetDataRecString(result,
                       CurrentRowField(report, dot == std::string::npos ? name : name.substr(dot + 1)));
      break;
    }
    case 98: {  // L_ID
      int32_t n = 0;
      if (!IntArg(args, 0, &n)) return;
      model::TRpTaskRegInfo& reg = Task_.RegInfo();
      if (n == 0) {
        SetDataRecString(result, reg.upId);
      } else if (n == 1) {
        // Without a stored user id the login is asked: item 2 gives the kind. For "user", item 10
        // is read and kept, so later calls need not ask. For another kind, item 0 is returned but
        // not kept.
        if (reg.userId.empty() && HasLoginInfo()) {
          std::string kind;
          LoginInfo(2, kind);
          std::string id;
          LoginInfo(kind == "user" ? 10 : 0, id);
          if (kind == "user") reg.userId = id;
          else SetDataRecString(result, id);
        }
        // Still empty after another kind of login, so the id set above is not overwritten.
        if (!reg.userId.empty()) SetDataRecString(result, reg.userId);
      } else {
        SetDataRecString(result, "NULL");
      }
      break;
    }
    case 104: {  // UPIDEXIST
      std::string answer;
      // Without the callback the answer stays empty, and the result is false.
      if (OnFindValue) OnFindValue(Task_.GetTaskId(), Task_.CurrentBbq, answer, 0, "idexist", "9", unit.upid);
      SetDataRecBool(result, text::AnsiSameText(answer, "TRUE"));
      break;
    }
    case 106:  // BBQ
      SetDataRecString(result, Task_.CurrentBbq);
      break;
    case 107: {  // RANK
      long double number = 0;
      std::string list;
      int32_t order = 0;
      if (!TCalcExp::ValueToFloatArg(Arg(args, 0), &number, true) || !TextArg(args, 1, &list) ||
          !IntArg(args, 2, &order))
        return;
      std::vector<long double> values;
      size_t start = 0;
      // The comparison includes the end so that an empty list also ends in one pass. For "A1,B1"
      // the pieces start at 0 and 3, then start is 6, past the length 5, and the loop ends.
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string piece = list.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty()) continue;
        std::vector<std::string> names;
        // A colon marks a range, which is expanded to its cells. If its report is not found, the
        // range adds no values.
        if (piece.find(':') != std::string::npos) {
          std::string reportName, first;
          model::SplitCellReference(piece, reportName, first);
          if (model::TReport* report = Task_.FindReport(reportName.empty() ? DefaultReport_
                                                                           : reportName)) {
            // Plain names get the range's report in front, because GetCellValue would otherwise
            // look for them in the default report.
            for (const std::string& name : CellArrayNames(*report, piece))
              names.push_back(name.find("->") == std::string::npos
                                  ? report->Name + "->" + name
                                  : name);
          }
        } else {
          names.push_back(piece);
        }
        for (const std::string& name : names) {
          TDataRec cellValue;
          GetCellValue(name, &cellValue);
          // Text and null cells are ranked as 0; they are not left out of the list.
          long double x = 0;
          if (cellValue.Kind == dkNumber) x = cellValue.FloatValue;
          else if (cellValue.Kind == dkInteger) x = cellValue.IntValue;
          values.push_back(x);
        }
      }
      SetDataRecInt(result, RankOf(number, values, order));
      break;
    }
    case 117: {  // PC (reference, n)
      std::string ref;
      int32_t n = 0;
      // The helper is reached only when both arguments can be read; otherwise the result is left
      // alone.
      if (TextArg(args, 0, &ref) && IntArg(args, 1, &n)) CallShiftedPeriodCell(ref, n, result);
      break;
    }
    case 101: {  // D2EX_CELL (reference, a, b): PC with offset b
      std::string ref;
      int32_t b = 0;
      // The offset is the third argument; the second is not used.
      if (TextArg(args, 0, &ref) && IntArg(args, 2, &b)) CallShiftedPeriodCell(ref, b, result);
      break;
    }
    case 48:  // SUMIF
      CallSumIf(args, result);
      break;
    case 49:  // COUNTIF
      CallCountIf(args, result);
      break;
    case 90:  // GETHJH
      CallTotalRowValue(args, result);
      break;
    case 103: {  // CHECKTAG: the audit flag the information table keeps for the unit
      model::TXXb* xxb = Task_.Xxb();
      model::IRpData* data = xxb ? xxb->BoundData() : nullptr;
      // Without the table or its data the flag reads as false.
      SetDataRecBool(result, data && data->GetOption().starts_with("1"));
      break;
    }
    case 148: {  // CUSTOMPV
      std::string scope, object, key;
      if (TextArg(args, 0, &scope) && TextArg(args, 1, &object) && TextArg(args, 2, &key))
        SetDataRecString(result, CustomPropertyValue(scope, object, key));
      break;
    }
    case 152: {  // W (kind, ...)
      std::string kind;
      if (!TextArg(args, 0, &kind)) return;
      std::vector<std::string> texts;
      // The kind is taken off first, so the helpers get only the arguments after it. One that
      // cannot be read stays in the list as an empty text, which keeps the positions.
      for (size_t i = 1; i < args.size(); ++i) {
        std::string text;
        TextArg(args, i, &text);
        texts.push_back(text);
      }
      if (text::AnsiSameText(kind, "WEXIST")) SetDataRecString(result, FindSameValue(texts));
      else if (text::AnsiSameText(kind, "WSAME")) SetDataRecString(result, FindSameKeys(texts));
      else SetDataRecString(result, "");
      break;
    }
    case 120: {  // DATASET
      std::string answer;
      if (OnServerRequest) OnServerRequest("getdataset", answer);
      // No callback and an empty answer both lead to "MAIN".
      SetDataRecString(result, answer.empty() ? "MAIN" : answer);
      break;
    }
    case 121:  // LNAME
      SetDataRecString(result, Task_.RegInfo().userName);
      break;
    case 124:  // THISRPT
      SetDataRecString(result, DefaultReport_);
      break;
    case 125: {  // LOGININF
      int32_t n = 0;
      std::string text;
      if (IntArg(args, 0, &n)) LoginInfo(n, text);
      // An unreadable number or a missing login source gives an empty text.
      SetDataRecString(result, text);
      break;
    }
    case 131: {  // ISUPID
      std::string code;
      if (TextArg(args, 0, &code)) SetDataRecBool(result, code == unit.upid);
      break;
    }
    case kQsFunction:
      CallQs(Task_, args, result);
      break;
    case 135:
    case 136:
    case 137:
    case 138:
    case 139:
      // The five numbers share one path, since the value's type comes from the parameter and not
      // from the function called.
      CallParamFunction(args, result);
      break;
    case 143: {  // SUMCHILD
      std::string a, b, c;
      // The callback writes the result itself, and nothing is set here when it is missing.
      if (OnSumChild && TextArg(args, 0, &a) && TextArg(args, 1, &b) && TextArg(args, 2, &c))
        OnSumChild(a, b, result, c);
      break;
    }
    case 149: {  // UINF
      std::string name, text;
      if (TextArg(args, 0, &name) && OnUnitInfo) OnUnitInfo(name, text);
      SetDataRecString(result, text);
      break;
    }
    case 153: {  // OD
      std::string value, offsets;
      const TDataRec* first = Arg(args, 0);
      // A date gets '#' on both sides before it goes to the calculator, which sets it apart from a
      // plain text of the same characters.
      if (first->Kind == dkDate) value = "#" + first->TextValue + "#";
      else if (!TextArg(args, 0, &value)) return;
      if (!TextArg(args, 1, &offsets)) return;
      SetDataRecString(result, GetOdCalculator().Calc(value, offsets));
      break;
    }
    case kPeriodPartFunction: {
      int32_t n = 0;
      // The shift is passed on with its sign, unlike in GetPeriodCellValue: here n = -1 gives the
      // period that offset 1 gives there.
      if (IntArg(args, 0, &n)) SetDataRecString(result, ShiftedPeriod(n));
      break;
    }
    default:
      break;
  }
}

}  // namespace tw::engine
