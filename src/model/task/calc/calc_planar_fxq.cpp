/*
 * Steps through one unit's rows in a report by key search and evaluates formulas on the row
 * reached. Set the report name first, then call Prepare, which already stands on the first row;
 * Next moves to each further one.
 */
#include "model/task/calc/calc_planar_fxq.h"

#include "core/number_text.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::model {

TCalcPlanarFxq::TCalcPlanarFxq(TTask& task, const TBbh& bbh, const std::string& bbq)
    // Ordinary rows only: the total row holds the sum of the others and would count them twice.
    : TMyInterfacedObject(true),
      Task_(&task),
      Key_(task.MakeBbhKey(bbq, bbh.id, bbh.type_) + "0") {}

TCalcPlanarFxq::~TCalcPlanarFxq() = default;

bool TCalcPlanarFxq::Prepare() {
  TReportProxy* proxy = Task_->FindReportProxy(ReportName_);
  if (!proxy || proxy->RptType != kPlanarType) return false;
  proxy->GetReport();
  Dataset_ = proxy->Dataset();
  if (!Dataset_) return false;
  // Key_ is the lead of a row key, so the search needs the main index; Next relies on it staying
  // selected.
  Dataset_->setTag("MAININDEX");
  return Dataset_->Seek(Key_);
}

bool TCalcPlanarFxq::Next() { return Dataset_ && Dataset_->SeekNext(Key_); }

// An unknown report gives an empty result, which IsTrue takes as false and GetNumber as 0.
std::string TCalcPlanarFxq::Evaluate(const std::string& compiled) {
  TReport* report = Task_->FindReport(ReportName_);
  return report ? Task_->EvaluateCompiled(*report, compiled) : std::string();
}

bool TCalcPlanarFxq::IsTrue(const std::string& compiled) { return Evaluate(compiled) == "T"; }

long double TCalcPlanarFxq::GetNumber(const std::string& compiled) {
  return core::ParseFloatDef(Evaluate(compiled), 0);
}

}  // namespace tw::model
