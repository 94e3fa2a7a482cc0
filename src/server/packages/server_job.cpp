/*
 * Carries the requests of the package jobs and turns their answers into a TJobReply.
 * SendJobRequest does the sending; SendJobChange adds the exception for a lost reply, and
 * CheckJobPaths reads an answer as newer protocol, older way or failure. Part uploads go to the
 * server directly through PartSender's function.
 */
#include "server/packages/server_job.h"

#include <cmath>

#include "core/exception.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "server/http/http_session.h"
#include "server/payload_lines.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

// The value of "msg" among the pairs of a text; "" when none.
std::string MsgIn(const std::string& text) {
  core::TStringMap pairs("\r\n", "=");
  ReadReplyPairs(text, &pairs);
  return pairs.getValueDef("msg", "");
}

}  // namespace

std::string TJobReply::Pair(const char* name) const { return pairs->getValueDef(name, ""); }

TJobReply SendJobRequest(TRpServer& server, const std::string& path, const core::TStringMap& fields) {
  TJobReply reply;
  server.RequestToText(path, fields, &reply.status, &reply.payload, &reply.message);
  // ReplyLost is consulted only for "FAIL", so an answer that did arrive is never marked as lost.
  reply.lost = reply.status.rfind("FAIL", 0) == 0 && server.Session().ReplyLost();
  reply.pairs = std::make_shared<core::TStringMap>("\r\n", "=");
  ReadReplyPairs(reply.message, reply.pairs.get());
  return reply;
}

TJobReply SendJobChange(TRpServer& server, const std::string& path, const core::TStringMap& fields,
                        const char* outcome) {
  TJobReply reply = SendJobRequest(server, path, fields);
  // "FAIL " and then what failed.
  if (reply.lost) RaiseOutcomeUnknown(outcome, reply.status.substr(5));
  return reply;
}

bool CheckJobPaths(TRpServer& server, const std::string& path, const core::TStringMap& request,
                   const char* failure, int64_t* partLimit) {
  const TJobReply reply = SendJobRequest(server, path, request);
  if (reply.Ok()) {
    // An "OK" request can still carry a refusal: the "status" pair must be exactly "OK", otherwise
    // its "msg" is raised.
    if (reply.Pair("status") != "OK") {
      const std::string msg = reply.Pair("msg");
      throw core::Exception(msg.empty() ? failure : msg);
    }
    // The present limit is the default, so an answer without the pair changes nothing; a value
    // below 1 is ignored, and 1000.6 would become 1001.
    const long double limit = reply.pairs->getFlt("datafilemaxsize", static_cast<long double>(*partLimit));
    if (limit >= 1) *partLimit = std::llround(limit);
    return true;
  }
  if (reply.status.rfind("FAIL", 0) == 0) return false;
  // For "EXCEPTION" the pairs are looked for in the status text itself, not in the message.
  const std::string msg = reply.status.rfind("EXCEPTION", 0) == 0 ? MsgIn(reply.status) : "";
  throw core::Exception(msg.empty() ? failure : msg);
}

std::function<void(core::TStringMap&, const std::string&, std::string*, std::string*)> PartSender(
    TRpServer& server, std::shared_ptr<const core::TStringMap> fields) {
  // The server is held by reference and must outlive the returned function; the fields are kept
  // alive by the shared pointer.
  return [&server, fields](core::TStringMap& part, const std::string& file, std::string* status,
                           std::string* message) {
    core::TStringMap request("\r\n", "=");
    request.merge(*fields);
    request.merge(part);
    if (!file.empty()) request.setValue("fn", file);
    std::string payload;
    server.RequestToText("client/uploadfile.do?act=" + part.getValueDef("act", ""), request, status,
                         &payload, message);
  };
}

void JobLog(core::IProgress* progress, const std::string& line) {
  if (progress && !line.empty()) progress->AddLog(line);
}

void JobState(core::IProgress* progress, const std::string& state) {
  if (progress) progress->ShowState(state);
}

// The old display is read in the initializer list, before the body replaces it; the destructor
// gives it back also when an exception passes through.
TServerProgressLoan::TServerProgressLoan(TRpServer& server, core::IProgress* progress)
    : server_(server), previous_(server.Progress()) {
  server_.SetProgress(core::Ref<core::IProgress>(progress));
}

TServerProgressLoan::~TServerProgressLoan() { server_.SetProgress(previous_); }

}  // namespace tw::server
