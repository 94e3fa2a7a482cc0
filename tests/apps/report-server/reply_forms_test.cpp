// The job paths write their message pairs one a line under the test switch "pairs=lines" of the
// path "*", as "key=value;" on one line under "pairs=oneline". Cell-file announcements are one
// line always.
#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

class ReplyFormsTest : public ReportServerTest {};

TEST_F(ReplyFormsTest, JobPairsComeInLinesOrOnOneLine) {
  // The text is 9 bytes long, which is the totalsize expected at the end. The folders and name are
  // built from the same taskid, rpt, fieldname, bbq, userid and btype that the request sends.
  WriteLocal("server/cellfiles/t1/R1/F1/202601_u1_0", "cell file");
  Start();
  auto client = NewClient();
  Login(*client);
  // Each request is expected in both forms: as lines, CR LF stands between pairs with none after
  // the last; on one line a ";" ends each pair, the last too, so a lone status=CANCEL becomes
  // status=CANCEL;.
  struct Case {
    std::string path;
    std::map<std::string, std::string> fields;
    std::string lines, oneLine;
  } cases[] = {
      {"client/uploaddata.do", {{"act", "checkuser"}}, "status=OK\r\ndatafilemaxsize=5242880",
       "status=OK;datafilemaxsize=5242880;"},
      {"client/downloaddata.do", {{"act", "checkdownload"}}, "status=OK\r\ndatafilemaxsize=5242880",
       "status=OK;datafilemaxsize=5242880;"},
      {"client/uploadfile.do", {{"act", "query"}, {"guid", "{00000000-0000-0000-0000-000000000001}"}, {"cancel", "true"}},
       "guid={00000000-0000-0000-0000-000000000001}\r\nstatus=CANCEL",
       "guid={00000000-0000-0000-0000-000000000001};status=CANCEL;"},
      {"client/downloadfile.do", {{"act", "download"}, {"cancel", "true"}}, "status=CANCEL", "status=CANCEL;"},
      {"client/uploaddata.do", {{"act", "query"}, {"progressguid", "x"}}, "msg=找不到上报任务:x", "msg=找不到上报任务:x;"},
  };
  for (const bool oneLine : {false, true}) {
    // Set on the running server, so both passes share one process and one login; each pass names
    // its form outright instead of relying on a default.
    server->SetSwitch("*", oneLine ? "pairs=oneline" : "pairs=lines");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (oneLine ? " one line" : " lines"));
      EXPECT_EQ(MessageOf(client->Post(c.path, c.fields)), oneLine ? c.oneLine : c.lines);
    }
    // Asked in both passes, to show that the switch leaves this reply alone.
    const std::string announced = MessageOf(client->Post(
        "client/readstreamdata.do",
        {{"taskid", "t1"}, {"rpt", "R1"}, {"fieldname", "F1"}, {"bbq", "202601"}, {"userid", "u1"}, {"btype", "0"}}));
    // A line break in place of one of these separators would fail the search.
    EXPECT_NE(announced.find(";total=1;totalsize=9;"), std::string::npos) << announced;
  }
}

}  // namespace
}  // namespace report_server::testing
