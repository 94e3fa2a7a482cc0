// Formulas and calculation of a report entry.
#include "core/exception.h"
#include "core/number_text.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/report/analysis_areas.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/calc/calc_planar_fxq.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/gbk.h"

namespace tw::model {
// An empty formula gives '' even with raiseOnError, so SetDataFilter can clear a filter with ''
// without raising.
std::string TReportProxy::CompileExp(const std::string& formula, bool raiseOnError) {
  if (formula.empty() || !GetReport()) {
    if (raiseOnError && !formula.empty()) throw core::Exception("表达式错误:" + formula);
    return {};
  }
  TZZ2HzCheck check(*Report_);
  engine::TZz2Hz converter;
  converter.Checker = &check;
  std::string compiled;
  try {
    // Parameters are expanded first, so calculation item names that an expansion brings in are
    // replaced too. Both replacements sit inside the try, and a failure in them counts as a
    // formula that does not compile.
    const std::string text =
        Task_->ReplaceCalcItemNames(Task_->ExpandRptParams(formula, RptName));
    compiled = converter.Convert(text);
  } catch (const std::exception&) {
    compiled.clear();
  }
  if (compiled.empty() && raiseOnError) throw core::Exception("表达式错误:" + formula);
  return compiled;
}

std::string TReportProxy::CalcPostfix(const std::string& postfix) {
  if (postfix.empty() || !GetReport()) return {};
  return Task_->EvaluateCompiled(*Report_, postfix);
}

// A formula that does not compile yields '' here, but an exception raised while the compiled text
// is evaluated still reaches the caller.
std::string TReportProxy::EvaluateExp(const std::string& formula) {
  const std::string compiled = CompileExp(formula, false);
  return compiled.empty() ? std::string() : CalcPostfix(compiled);
}

// The order matters: area sums are in their cells before the expression pass runs, rows are
// re-sorted once their values are final, and linked targets are calculated from the finished
// report.
void TReportProxy::CalcReport(core::IProgress* progress) {
  if (!GetReport()) return;
  FireBeforeCalc();
  CalcPlanarFxqs();
  if (IReportExpMgr* mgr = Report_->GetExpMgr()) mgr->CalcAll(progress);
  if (IRpData2* rows = GetPlanarData()) rows->Resort();
  RecalcLinkedTargets();
  FireAfterCalc();
}

// Tests the Fxqs_ member instead of calling Fxqs(), which would create the object for a report
// that has no areas.
void TReportProxy::CalcPlanarFxqs() {
  if (!Report_ || !Fxqs_ || Fxqs_->Count() == 0) return;
  core::Ref<TCalcPlanarFxq> calc(new TCalcPlanarFxq(*Task_, Task_->CurrentBbh, Task_->CurrentBbq));
  Fxqs_->Calculate(*calc);
  Fxqs_->WriteToReport([this](int row, int col, long double value) {
    // A result whose position holds no data cell is dropped.
    if (auto* cell = dynamic_cast<TDataCell*>(Report_->GetOriginCell(row, col)))
      cell->SetValue(core::FloatToPlainText(18, value));
  });
}

void TReportProxy::RecalcLinkedTargets() {
  if (!Report_) return;
  Report_->BuildLinkCellOrder();
  const std::vector<int>* order = Report_->LinkCellOrder();
  if (!order) return;
  // Copied: a target's calculation may place cells into this report.
  const std::vector<int> positions = *order;
  for (const int index : positions) {
    // Targets are fetched again and the index checked in each round, because an earlier target's
    // calculation may have changed the list since the order was copied.
    const auto& targets = Report_->LinkCellTargets();
    if (index < 0 || index >= static_cast<int>(targets.size()) || !targets[index].second)
      continue;
    // The key names report and cell: "B01->C5" finds the entry "B01" and calculates its cell "C5",
    // the + 2 skipping the arrow. A key without an arrow is passed over.
    const std::string key = targets[index].first;
    const size_t arrow = key.find("->");
    if (arrow == std::string::npos) continue;
    TReportProxy* target = Task_->FindReportProxy(key.substr(0, arrow));
    if (!target || !target->IsLoaded()) continue;
    if (IReportExpMgr* mgr = target->Report()->GetExpMgr())
      mgr->CalcCellByName(key.substr(arrow + 2));
    target->SaveCurrentData();
  }
}

// Narrower than CalcReport: it does not load the report, fires no events and leaves analysis areas
// and linked targets alone.
void TReportProxy::Recalc(bool flag) {
  if (!Report_) return;
  if (IReportExpMgr* mgr = Report_->GetExpMgr()) mgr->Recalc(flag);
  if (IRpData2* rows = GetPlanarData()) rows->Resort();
}

void TReportProxy::FireCalcEvent(const char* event) {
  ITaskScripts* scripts = Task_->Scripts();
  if (!scripts || !Report_ || !scripts->HasEvent("onCalcReport", event)) return;
  TScriptEventArgs args;
  args.Report = Report_.get();
  args.Flag("valueFromDB") = Task_->DbDataFactoryActive();
  scripts->Run("onCalcReport", event, args);
}

void TReportProxy::FireBeforeCalc() { FireCalcEvent("onBeforeCalc"); }
void TReportProxy::FireAfterCalc() { FireCalcEvent("onAfterCalc"); }

// Loads the report if needed. A cell without a context cell is skipped altogether, so its note is
// not evaluated either.
void TReportProxy::ForEachContextCell(const TContextCellCallback& callback, void* data) {
  if (!callback || !GetReport()) return;
  TReportDraw& draw = Report_->GetDraw();
  IReportAuditMgr* audit = Report_->GetAuditMgr();
  for (int i = 0; i < Report_->GetCellCount(); ++i) {
    TCell* cell = Report_->GetCell(i);
    TContextCell* context = cell ? draw.FindContextCell(cell) : nullptr;
    if (!context) continue;
    callback(*Report_, *context, data);
    const std::string note = cell->GetNote();
    // Only the evaluation's effect on data requests matters here, not the text.
    if (audit && note.find("<#=") != std::string::npos && note.find("#>") != std::string::npos)
      audit->ExpandExpText(note);
  }
}

int TReportProxy::GetRowIndex(const std::string& name) {
  const std::string upper = text::AnsiUpperCase(name);
  if (upper.rfind("ROW", 0) != 0 || upper.size() == 3) return -1;
  int value = 0;
  for (size_t i = 3; i < upper.size(); ++i) {
    // The limit is tested before the multiplication: value is at most 100000000 there, so the
    // result stays within 1000000009 and fits a 32-bit int. "Row12" goes through 1 to 12, while
    // "ROW" alone and "ROW1A" give -1.
    if (upper[i] < '0' || upper[i] > '9' || value > 100000000) return -1;
    value = value * 10 + (upper[i] - '0');
  }
  return value;
}

}  // namespace tw::model
