#pragma once
// The data-fetch function QS and its batching. A QS call reads one value of the server through
// the task's data-fetch cache. Before the first one the task queues the fetches of all its
// fixed reports' formulas and sends them in one request (the prefetch); a variable-length
// report batches the fetches of its rows the same way during its calculation.
#include <string>
#include <string_view>

#include "formula/calc_provider.h"

namespace tw::model {
class IReportHost;
class TQsCache;
class TTask;
}  // namespace tw::model

namespace tw::engine {

// The function index of QS; its call in a compiled formula is "\x01132\x01".
inline constexpr int kQsFunction = 132;

// The compiled formula calls QS.
bool HasQsCall(std::string_view compiled);
// Process-wide: some formula of the last prefetch called QS.
bool QsCallSeen();

// QS (a, b, c, d, e): an empty b is the current period, an empty c the current unit code; the
// task's prefetch runs first; a fetch still pending gives "0".
void CallQs(model::TTask& task, const TExpParams& args, TDataRec* result);

// The task's prefetch: the cache gets the task's context and collects while every formula,
// condition and default value of the reports that are not variable-length, and every audit
// formula, that calls QS is evaluated; the queued fetches are then sent at once. An error with
// a message ends the walk and is shown; collecting mode is off afterwards in every case.
void PrefetchTaskQsData(model::TTask& task);

// Collects the data fetches of one calculation (the host's cache in collect-only mode, after
// the host's prefetch) until Send; the cache's mode is put back also when the calculation is
// left by an exception. Does nothing for a host without a cache.
class TQsBatch {
 public:
  explicit TQsBatch(model::IReportHost& host);
  ~TQsBatch();
  TQsBatch(const TQsBatch&) = delete;
  TQsBatch& operator=(const TQsBatch&) = delete;

  // Puts the mode back and sends the queued fetches; true when there were any.
  bool Send();

 private:
  void Restore();

  model::TQsCache* Cache_ = nullptr;
  bool WasCollecting_ = false;
};

}  // namespace tw::engine
