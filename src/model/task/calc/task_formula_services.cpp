// What the task offers its formulas beyond cells: the data-fetch cache and its one-time
// prefetch, the copy of the unit row from the previous period, and the audit mark colours.
#include "core/string_map.h"
#include "model/task/calc/qs_cache.h"
#include "model/task/task.h"
#include "model/task/calc/task_engine.h"

namespace tw::model {

TQsCache& TTask::GetQsCache() {
  if (!QsCache_) QsCache_ = std::make_unique<TQsCache>();
  return *QsCache_;
}

void TTask::PassHostToQsCache(core::ICommander* host) { GetQsCache().SetRequester(host); }

void TTask::PrefetchQsData() {
  if (QsPrefetched_) return;
  QsPrefetched_ = true;
  Engine().PrefetchQsData();
}

void TTask::ClearExpCache() {
  QsPrefetched_ = false;
  GetQsCache().Clear();
}

void TTask::CopyXxbFromPrevPeriod(bool onlyEmpty) { Engine().CopyXxbFromPrevPeriod(onlyEmpty); }

uint32_t TTask::GetAuditErrColor() {
  return static_cast<uint32_t>(Options_->getInt("AuditErrColor", 255));
}

uint32_t TTask::GetAuditInfColor() {
  return static_cast<uint32_t>(Options_->getInt("AuditInfColor", 65535));
}

}  // namespace tw::model
