#pragma once
// What the submit and the download job share: requests to the server's job paths and the
// check whether the server offers them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ref.h"

namespace tw::core {
class IProgress;
class TStringMap;
}

namespace tw::server {

class TRpServer;

struct TJobReply {
  std::string status;   // begins with "OK", "FAIL" (the path was not reached) or "EXCEPTION"
  std::string message, payload;
  std::shared_ptr<core::TStringMap> pairs;  // the message's pairs (ReadReplyPairs)
  // The request went out whole and its reply was lost (status "FAIL"): what the server did is
  // unknown.
  bool lost = false;
  bool Ok() const { return status.rfind("OK", 0) == 0; }
  std::string Pair(const char* name) const;
};

// Sends the fields to the path (a field "fn" as a file) and reads the reply.
TJobReply SendJobRequest(TRpServer& server, const std::string& path, const core::TStringMap& fields);
// SendJobRequest for a request that changes what the server holds: a lost reply
// (TJobReply::lost) raises TReplyLost with the outcome's text first (RaiseOutcomeUnknown).
TJobReply SendJobChange(TRpServer& server, const std::string& path, const core::TStringMap& fields,
                        const char* outcome);

// Asks the job path whether the server offers the newer protocol: true when it answers "OK" with
// a "status" of "OK" (its "datafilemaxsize" then replaces *partLimit, unless 0, negative or
// unreadable); false when the path was not reached (the older way follows). Any other answer
// raises its "msg", else failure.
bool CheckJobPaths(TRpServer& server, const std::string& path, const core::TStringMap& request,
                   const char* failure, int64_t* partLimit);

// The upload of one part (split_package.h) as the jobs send it: "client/uploadfile.do?act=" +
// the part's "act", with the job's fields, the part's pairs and "fn" = the part file when one is
// given.
std::function<void(core::TStringMap& part, const std::string& partFile, std::string* status,
                   std::string* message)>
PartSender(TRpServer& server, std::shared_ptr<const core::TStringMap> fields);

// Log lines and states of a job on its progress display (when there is one); empty lines are
// left out.
void JobLog(core::IProgress* progress, const std::string& line);
void JobState(core::IProgress* progress, const std::string& state);

// Lends the job's progress display to the server for the single request of old, and gives the
// server back the display it had before however that ends (a request running underneath, whose
// display processes the messages that started this job, keeps its own).
class TServerProgressLoan {
 public:
  TServerProgressLoan(TRpServer& server, core::IProgress* progress);
  ~TServerProgressLoan();
  TServerProgressLoan(const TServerProgressLoan&) = delete;
  TServerProgressLoan& operator=(const TServerProgressLoan&) = delete;

 private:
  TRpServer& server_;
  core::Ref<core::IProgress> previous_;
};

}  // namespace tw::server
