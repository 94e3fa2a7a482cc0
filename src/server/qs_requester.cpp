/*
 * Turns commands that begin with "QS " into queries of the report server; one prefix test decides
 * whether a command runs, is enabled and is visible.
 */
#include "server/qs_requester.h"

#include "server/rp_server.h"

namespace tw::server {

namespace {

constexpr std::string_view kQsCommand = "QS ";

bool IsQs(const std::string& command) { return command.starts_with(kQsCommand); }

}  // namespace

void TRpServerQsRequester::Execute(vcl::TObject*, const std::string& command,
                                   std::string& result) {
  // Cleared first, so another command or a query that raises leaves it empty.
  result.clear();
  if (IsQs(command)) result = server_->Query(command.substr(kQsCommand.size()), true);
}

bool TRpServerQsRequester::GetCommandState(vcl::TObject*, const std::string& command) {
  return IsQs(command);
}

bool TRpServerQsRequester::IsCommandVisible(vcl::TObject*, const std::string& command) {
  return IsQs(command);
}

}  // namespace tw::server
