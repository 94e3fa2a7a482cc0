/*
 * Gathers QS fetches in the task's cache so that they go out together. The prefetch switches
 * collecting on, evaluates the formulas that hold a QS call, switches collecting off and sends
 * what is pending. CallQs asks the task for that prefetch before it reads a value, and TQsBatch
 * puts the same collect-then-send bracket around one calculation.
 */
#include "engine/calc/task_qs.h"

#include <exception>

#include "core/exception.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/calc_exp.h"
#include "formula/data_rec.h"
#include "model/cell.h"
#include "model/report/audit_item.h"
#include "model/report/report.h"
#include "model/task/calc/qs_cache.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::engine {

namespace {

bool CallSeen = false;

// Evaluates a compiled text that calls QS, in the report's context.
void OfferCompiled(TReportExpMgr& mgr, std::string_view compiled) {
  if (!HasQsCall(compiled)) return;
  CallSeen = true;
  mgr.CalcExp(std::string(compiled));
}

void OfferReport(model::TReport& report) {
  auto* mgr = dynamic_cast<TReportExpMgr*>(report.GetExpMgr());
  if (!mgr) return;
  mgr->ForEachCellExp(
      [mgr](model::TReport&, model::TDataCell&, model::TCellExp& exp) {
        OfferCompiled(*mgr, exp.Exp.Hz());
        OfferCompiled(*mgr, exp.Cond().Hz);
        OfferCompiled(*mgr, exp.Default().Hz);
      },
      true);
  model::TAuditItemList& items = report.AuditItems();
  for (int i = 0; i < items.Count(); ++i) OfferCompiled(*mgr, items.GetItem(i)->hz);
}

void OfferReports(model::TTask& task) {
  for (int i = 0; i < task.GetReportProxyCount(); ++i) {
    model::TReportProxy* entry = task.GetReportProxy(i);
    if (entry->IsPlanar()) continue;  // its rows batch their own fetches when calculated
    if (model::TReport* report = entry->GetReport()) OfferReport(*report);
  }
}

}  // namespace

bool HasQsCall(std::string_view compiled) {
  // The literal is split because the digits would otherwise be read as part of the hex escape.
  return compiled.find("\x01" "132\x01") != std::string_view::npos;
}

bool QsCallSeen() { return CallSeen; }

void CallQs(model::TTask& task, const TExpParams& args, TDataRec* result) {
  std::string texts[5];
  for (size_t i = 0; i < 5; ++i) {
    // A missing or null argument reads as empty text, so a call with fewer than five arguments
    // still runs.
    static const TDataRec kEmpty;
    const TDataRec* arg = i < args.size() && args[i] ? args[i] : &kEmpty;
    if (!TCalcExp::ValueToTextArg(arg, &texts[i], true)) return;
  }
  auto& [a, b, c, d, e] = texts;
  if (b.empty()) b = task.CurrentBbq;
  if (c.empty()) c = task.CurrentBbh.id;
  task.PrefetchQsData();
  // The cache takes the arguments in the order a, b, e, d, c.
  const std::string value = task.GetQsCache().GetValue(a, b, e, d, c);
  SetDataRecString(result, value == model::kQsPending ? "0" : value);
}

void PrefetchTaskQsData(model::TTask& task) {
  model::TQsCache& cache = task.GetQsCache();
  CallSeen = false;
  cache.SetContext(task.GetTaskId(), std::to_string(task.BbqType), task.CurrentBbq,
                   task.CurrentBbh.id, task.CurrentBbh.type_);
  cache.SetCollecting(true);
  try {
    OfferReports(task);
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // A cancel or an error without a message goes on to the caller. Collecting is switched off
    // here first, since the rethrow skips the line after the handler.
    if (message.empty() || core::IsCancel(e)) {
      cache.SetCollecting(false);
      throw;
    }
    ui::ShowErrorText(message);
  }
  cache.SetCollecting(false);
  // After an error that was shown, the fetches queued up to then are still sent.
  if (CallSeen) cache.FetchPending();
}

TQsBatch::TQsBatch(model::IReportHost& host) {
  model::TQsCache* cache = host.QsCache();
  if (!cache) return;
  // The task's prefetch switches collecting off when it ends: it runs before the batch starts.
  host.PrefetchQsData();
  Cache_ = cache;
  // Keeping the earlier mode lets batches nest: an inner one puts collecting back to on for the
  // outer one.
  WasCollecting_ = cache->Collecting();
  cache->SetCollecting(true);
}

TQsBatch::~TQsBatch() { Restore(); }

void TQsBatch::Restore() {
  if (Cache_) Cache_->SetCollecting(WasCollecting_);
}

bool TQsBatch::Send() {
  if (!Cache_) return false;
  Restore();
  model::TQsCache* cache = Cache_;
  // With the pointer cleared, the destructor does not restore the mode again and a second Send
  // returns false.
  Cache_ = nullptr;
  return cache->FetchPending();
}

}  // namespace tw::engine
