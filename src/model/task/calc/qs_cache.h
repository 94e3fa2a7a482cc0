#pragma once
// TQsCache: the task's cache of data-fetch (QS) values. Values are keyed by the five texts of
// a QS call joined by TAB. In collect-only mode a key not fetched yet is queued and answered
// with the placeholder "\x03"; FetchPending then asks the server for every queued key in one
// "QS client/qs.do" command run through the requester (the task's host command interface);
// the command's query values are escaped for one line (EscapeAttrValue, "&" as "\u26").
#include <map>
#include <string>
#include <vector>

#include "platform/vcl/object.h"

namespace tw::core {
class ICommander;
}

namespace tw::model {

// The answer of a key that is queued but not fetched yet.
inline constexpr const char* kQsPending = "\x03";

class TQsCache : public vcl::TObject {
 public:
  explicit TQsCache(core::ICommander* requester = nullptr) : Requester_(requester) {}

  // Not owned; none: a fetch answers every pending key with an empty value.
  void SetRequester(core::ICommander* requester) { Requester_ = requester; }
  core::ICommander* Requester() const { return Requester_; }

  // Stores the context of the requests; any change empties the cache.
  void SetContext(const std::string& taskId, const std::string& bbqType, const std::string& bbq,
                  const std::string& bbhId, const std::string& btype);
  // The cached value; else the key is queued and the answer is the placeholder in collect-only
  // mode, or the fetched value otherwise.
  std::string GetValue(const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d, const std::string& e);
  // Sends the pending keys in one request and caches the reply lines (line i for key i; an
  // empty value for missing lines and after a failed request, whose message is shown once).
  // False when nothing was pending.
  bool FetchPending();
  void SetCollecting(bool on) { Collecting_ = on; }
  bool Collecting() const { return Collecting_; }
  // Empties pending keys and values; collect-only mode on.
  void Clear();

  int PendingCount() const { return static_cast<int>(Pending_.size()); }
  // The command text FetchPending would send now.
  std::string PendingCommand() const;

 private:
  std::string CommandFor(const std::vector<std::string>& keys) const;

  std::vector<std::string> Pending_;
  std::map<std::string, std::string> Values_;
  std::string BbqType_, Bbq_, BbhId_, Btype_, TaskId_;
  bool Collecting_ = true;
  core::ICommander* Requester_ = nullptr;
};

}  // namespace tw::model
