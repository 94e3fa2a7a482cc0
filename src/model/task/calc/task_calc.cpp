// Calculation and formulas of a task: the calculation order run through the reports'
// expression managers, formulas evaluated in the information table's context, and the
// switch between the data sources of the reports.
#include "core/int_list.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/rpt_params.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/calc/calc_items.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "model/task/calc/task_engine.h"

namespace tw::model {

ITaskEngine& TTask::Engine() { return *Engine_; }

// Works in two passes: first the single cells in the engine's order, passing over planar reports,
// then, if asked for, each planar report as a whole through its proxy. An exception from either
// pass goes to the caller.
void TTask::CalcAll(core::IProgress* progress, bool alsoPlanar) {
  ITaskEngine& engine = Engine();
  const int count = engine.CalcEntryCount();
  if (progress) {
    progress->SetProgress(0, count, 1, 0);
    progress->SetPosition(0, 0);
  }
  TReport* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const TCalcEntry entry = engine.GetCalcEntry(i);
    if (entry.cell && entry.report) {
      if (entry.report->IsPlanar()) continue;
      if (progress) progress->ShowState("正在计算公式表元:" + entry.cell->GetName());
      // The proxy is looked up only when the report differs from that of the cell calculated
      // before: for cells of reports A, A, B, A this happens at the first, third and fourth.
      const bool changed = entry.report != previous;
      TReportProxy* proxy = changed ? FindReportProxy(entry.report->Name) : nullptr;
      if (proxy) proxy->FireBeforeCalc();
      // A report without an expression manager has its cell passed over, but it still counts as
      // the previous report.
      if (IReportExpMgr* mgr = entry.report->GetExpMgr()) mgr->CalcCell(*entry.cell);
      if (proxy) proxy->FireAfterCalc();
      previous = entry.report;
    }
    if (progress) {
      progress->StepIt(0);
      progress->ProcessMessages();
      progress->CheckCancel();
    }
  }
  if (progress) {
    progress->SetProgress(0, 1, 1, 0);
    progress->SetPosition(0, 0);
  }
  if (!alsoPlanar) return;
  for (int i = 0; i < GetDataReportCount(); ++i) {
    TReportProxy* proxy = GetDataReportProxy(i);
    if (proxy->IsPlanar()) {
      if (progress) progress->ShowState("正在计算变长表:" + proxy->RptName);
      proxy->CalcReport(progress);
    }
    if (progress) progress->StepIt(0);
  }
}

// Runs CalcAll once for each bookmark, a record number in the dataset of XxbProxy_. CurrentBbq and
// CurrentBbh are overwritten on the way, so both ways out go through RestoreUnit with the values
// saved at the start.
void TTask::CalcUnits(const core::TIntList& bookmarks, core::IProgress* progress,
                      bool alsoPlanar) {
  const std::string oldBbq = CurrentBbq;
  const TBbh oldBbh = CurrentBbh;
  try {
    // Made active before the loop, as BindCurrentUnit hands the unit to whichever factory is
    // active.
    UseDbDataFactory();
    if (progress) progress->SetProgress(0, 1, 1, 0);
    core::Ref<IDataset> xxbData = XxbProxy_ ? XxbProxy_->Dataset() : core::Ref<IDataset>();
    for (int i = 0; i < bookmarks.Count(); ++i) {
      // A record that cannot be reached is left out, yet it still takes a progress step below.
      if (xxbData && xxbData->SetRecNo(bookmarks[i])) {
        TBbh bbh;
        TReportProxy::ReadBbhFromRow(*xxbData, &bbh);
        CurrentBbq = xxbData->GetStringByName("BBQ");
        CurrentBbh = bbh;
        // Must follow both assignments and precede CalcAll: it passes on the current values of the
        // two members.
        BindCurrentUnit();
        if (progress) {
          progress->SetPosition(0, 0);
          progress->SetCaption("正在计算报表户:" + bbh.id + "请稍等!");
        }
        CalcAll(progress, alsoPlanar);
      }
      if (progress) {
        progress->StepIt(0);
        progress->ProcessMessages();
        progress->CheckCancel();
      }
    }
  } catch (...) {
    // Reached by whatever is thrown inside the loop, including by the progress object; the caller
    // still gets the exception, but with the former unit in place.
    RestoreUnit(oldBbq, oldBbh);
    throw;
  }
  RestoreUnit(oldBbq, oldBbh);
}

// Takes an expression already compiled. Without an Xxb() of its own the task falls back on the
// proxy's report, and the cast gives null if that is of another type; the answer is then empty.
std::string TTask::EvaluateXxbExp(const std::string& postfix) {
  if (postfix.empty()) return {};
  TXXb* xxb = Xxb();
  if (!xxb && XxbProxy_) xxb = dynamic_cast<TXXb*>(XxbProxy_->GetReport());
  if (!xxb) return {};
  return EvaluateCompiled(*xxb, postfix);
}

// A report without a proxy gives an empty text, which EvaluateCompiled in turn answers with an
// empty value.
std::string TTask::CompileExp(TReport& report, const std::string& infix) {
  TReportProxy* proxy = FindReportProxy(report.Name);
  return proxy ? proxy->CompileExp(infix, false) : std::string();
}

int TTask::CalcOrderPosition(const std::string& name) { return Engine().CalcEntryPosition(name); }

std::string TTask::EvaluateCompiled(TReport& report, const std::string& compiled) {
  IReportExpMgr* mgr = report.GetExpMgr();
  if (compiled.empty() || !mgr) return {};
  try {
    // Standard exceptions end here, so a caller cannot tell a failed evaluation from an empty
    // result.
    return mgr->CalcPostfix(compiled);
  } catch (const std::exception&) {
    return {};
  }
}

// Returns the former state so that nested callers can put back what they found instead of simply
// turning it off.
bool TTask::SetEvaluating(bool on) {
  const bool old = Evaluating_;
  Evaluating_ = on;
  return old;
}

std::string TTask::ExpandRptParams(const std::string& formula, const std::string&) {
  return RptParams_ ? ReplaceParamRefs(formula, *RptParams_) : formula;
}

// If only C is an item, A%B%C% is read so: B is not found, A%B is copied and the second sign is
// tried as an opening one; it then pairs with the third, and C gives way to the item's zz.
// Inserted text is not searched again.
std::string TTask::ReplaceCalcItemNames(const std::string& formula) {
  std::string out;
  size_t pos = 0;
  while (pos < formula.size()) {
    const size_t open = formula.find('%', pos);
    // Without the test for npos, open + 1 would wrap round to 0 and the search would start at the
    // front again. A sign without a partner ends the loop and is copied with the rest.
    const size_t close = open == std::string::npos ? open : formula.find('%', open + 1);
    if (close == std::string::npos) break;
    const TCalcItem* item = CalcItems_->Find(formula.substr(open + 1, close - open - 1));
    if (!item) {
      // Not an item: the second sign may open the next name.
      out.append(formula, pos, close - pos);
      pos = close;
      continue;
    }
    out.append(formula, pos, open - pos);
    out += item->zz;
    pos = close + 1;
  }
  out.append(formula, pos, std::string::npos);
  return out;
}

// ---- data sources

void TTask::UseDefaultDataFactory() {
  // Made at first use and kept, so switching to and fro uses the same object again; Install runs
  // only when the active factory really changes.
  if (!DefaultDataFactory_) DefaultDataFactory_ = std::make_unique<TReportDataFactory_default>(*this);
  if (ActiveDataFactory_ == DefaultDataFactory_.get()) return;
  ActiveDataFactory_ = DefaultDataFactory_.get();
  ActiveDataFactory_->Install();
}

void TTask::UseDbDataFactory() {
  if (!DbDataFactory_) DbDataFactory_ = std::make_unique<TReportDataFactory_db>(*this);
  if (ActiveDataFactory_ == DbDataFactory_.get()) return;
  ActiveDataFactory_ = DbDataFactory_.get();
  ActiveDataFactory_->Install();
}

bool TTask::DbDataFactoryActive() const {
  // The first test matters before any factory is made: both pointers are null then and would
  // compare as equal.
  return ActiveDataFactory_ && ActiveDataFactory_ == DbDataFactory_.get();
}

void TTask::BindCurrentUnit() {
  if (ActiveDataFactory_) ActiveDataFactory_->BindUnit(CurrentBbq, CurrentBbh, false);
}

TDataReport* TTask::GetDataReport(int index) {
  // Gives null when the report at this index is not a TDataReport, so callers must check.
  return dynamic_cast<TDataReport*>(GetDataReportAt(index));
}

core::Ref<IDataset> TTask::GetDataReportDataset(int index) {
  TReportProxy* proxy = GetDataReportProxy(index);
  return proxy ? proxy->Dataset() : core::Ref<IDataset>();
}

void TTask::ReportFilter(TReport& report) {
  if (ReportFilterHook) ReportFilterHook(&report);
}

void TTask::CopyRowToData(int index, const std::string& bbq, const TBbh& bbh) {
  // The proxy takes the two values in the opposite order to this method.
  if (TReportProxy* proxy = GetDataReportProxy(index)) proxy->CopyRowToData(bbh, bbq);
}

}  // namespace tw::model
