// The task's searches among the rows of a planar report behind WEXIST and WSAME: other rows of
// the current unit with the same value of a formula, or the same key cells and other values.
#include <string>
#include <vector>

#include "core/string_map.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/calc/task_row_search.h"

namespace tw::model {

TUnitRowWalk::TUnitRowWalk(TTask& task, TReportProxy& entry) : Task_(task), Entry_(entry) {
  TReport* report = entry.IsPlanar() ? entry.GetReport() : nullptr;
  IReportExpMgr* mgr = report ? report->GetExpMgr() : nullptr;
  IRpData2* planarRows = entry.GetPlanarData();
  if (!mgr || !planarRows || !entry.Dataset()) return;
  Rows_ = entry.Dataset().get();
  Mgr_ = mgr;
  StartRecNo_ = Rows_->GetRecNo();
  OldData_ = Mgr_->GetReportData();
  Mgr_->SetReportData(planarRows);
}

TUnitRowWalk::~TUnitRowWalk() {
  if (!Rows_) return;
  try {
    Mgr_->SetReportData(OldData_);
    if (StartRecNo_ > 0) Rows_->SetRecNo(StartRecNo_);
  } catch (const std::exception&) {
    // Leaving by an exception already: that one is reported.
  }
}

std::vector<int> TUnitRowWalk::RowsOfKey(const std::string& key) {
  std::vector<int> recNos;
  if (!Rows_) return recNos;
  for (bool hit = Rows_->Seek(key); hit; hit = Rows_->SeekNext(key))
    recNos.push_back(Rows_->GetRecNo());
  return recNos;
}

bool TUnitRowWalk::GoTo(int recNo) { return Rows_ && Rows_->SetRecNo(recNo); }

std::string TUnitRowWalk::Field(const char* name) {
  return Rows_ ? TrimText(Rows_->GetStringByName(name)) : std::string();
}

std::string TUnitRowWalk::Evaluate(const std::string& compiled) {
  return Rows_ ? Task_.EvaluateCompiled(*Entry_.GetReport(), compiled) : std::string();
}

namespace {

// The options keep the search to the current unit: "bbq", "bbh" and "btype" are each "*" or
// the current one (an empty or missing one is the current one). *btype gets the unit type.
bool KeepsToCurrentUnit(TTask& task, const std::string& options, std::string* btype) {
  core::TStringMap map(";", "=");
  map.mergeStr(options);
  const auto option = [&map](const char* name, const std::string& current) {
    const std::string value = map.getValueDef(name, "");
    return value.empty() ? current : value;
  };
  const auto here = [](const std::string& value, const std::string& current) {
    return value == "*" || value == current;
  };
  *btype = option("btype", task.CurrentBbh.type_);
  return here(option("bbq", task.CurrentBbq), task.CurrentBbq) &&
         here(option("bbh", task.CurrentBbh.id), task.CurrentBbh.id) &&
         here(*btype, task.CurrentBbh.type_);
}

// Visits the current unit's other ordinary rows (no summary rows, no total row, not the row
// the walk began on, of the unit type unless btype is "*") until visit answers false.
template <typename Visit>
void ForEachOtherRow(TTask& task, TUnitRowWalk& walk, const std::string& btype, Visit visit) {
  const std::string key =
      task.MakeBbhKey(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_) + "0";
  for (int recNo : walk.RowsOfKey(key)) {
    if (recNo == walk.StartRecNo() || !walk.GoTo(recNo)) continue;
    const std::string option = walk.Field("OPTION");
    if ((!option.empty() && option != "0") || walk.Field("ISHJ") == "1") continue;
    if (btype != "*" && btype != walk.Field("BTYPE")) continue;
    if (!visit()) return;
  }
}

std::string WithoutStar(const std::string& name) {
  return !name.empty() && name[0] == '*' ? name.substr(1) : name;
}

}  // namespace

std::string TTask::FindSameValueRow(TReportProxy& entry, const std::string& expression,
                                    const std::string& options, const std::string& caption,
                                    const std::string& value) {
  std::string btype;
  if (!KeepsToCurrentUnit(*this, options, &btype)) return {};
  TUnitRowWalk walk(*this, entry);
  if (!walk.Active()) return {};
  const std::string compiled = entry.CompileExp(expression, false);
  const std::string compiledCaption = entry.CompileExp(caption, false);
  // A formula that does not compile finds nothing (its empty result would match every row).
  if (compiled.empty()) return {};
  std::string result;
  ForEachOtherRow(*this, walk, btype, [&] {
    if (walk.Evaluate(compiled) != value) return true;
    result = walk.Evaluate(compiledCaption);
    if (result.empty()) result = "TRUE";
    return false;
  });
  return result;
}

bool TTask::EvaluateRowCells(TReportProxy& entry, const std::vector<std::string>& names,
                             std::vector<std::string>& values) {
  values.assign(names.size(), std::string());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty() || names[i] == " ") continue;
    const std::string compiled = entry.CompileExp(WithoutStar(names[i]), false);
    if (compiled.empty()) return false;
    values[i] = entry.CalcPostfix(compiled);
  }
  return true;
}

std::string TTask::FindSameKeyRows(TReportProxy& entry, const std::vector<std::string>& names,
                                   const std::vector<std::string>& values,
                                   const std::string& caption, const std::string& options) {
  std::string btype;
  if (!KeepsToCurrentUnit(*this, options, &btype)) return {};
  TUnitRowWalk walk(*this, entry);
  if (!walk.Active()) return {};
  const std::string compiledCaption = entry.CompileExp(caption, false);
  std::vector<std::string> found;
  ForEachOtherRow(*this, walk, btype, [&] {
    std::vector<std::string> row;
    EvaluateRowCells(entry, names, row);
    bool sameKey = true, otherValue = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty() || names[i] == " ") continue;
      const bool same = i < values.size() && row[i] == values[i];
      if (names[i][0] == '*') sameKey = sameKey && same;
      else otherValue = otherValue || !same;
    }
    if (!sameKey || !otherValue) return true;
    std::string text = walk.Evaluate(compiledCaption);
    found.push_back(text.empty() ? "FALSE" : text);
    return found.size() < 10;
  });
  std::string result;
  for (const std::string& text : found) result += (result.empty() ? "" : "\r\n") + text;
  return result;
}

}  // namespace tw::model
