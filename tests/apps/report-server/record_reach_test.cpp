// What a request names is judged for its account before it is served, over HTTP and HTTPS: alice
// reports for U2_A in t1 and for U7 in t2, bob for U2 in t1 and for nothing in t2. A cell file is
// one unit record's alone, however its parts read when joined; a task, its package and a log-in to
// it are given only to an account with a unit in it, and to any other it is a task there is not;
// a request that names no unit asks for nothing of a task where its account has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

class RecordReachTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"alice", "bob"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "alice", {"U2_A"});
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "bob", {"U2"});
    WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\n");
    WriteLocal("server/tasks/t2/package", "alice's task package");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t2", "alice", {"U7"});
    std::vector<std::string> arguments;
    if (GetParam()) {
      cert_ = root() + "/cert.pem";
      const std::string key = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert_, key);
      arguments = {"--cert", cert_, "--key", key};
    }
    Start({arguments});
    alice = LoginAs("alice", "t1");
    bob = LoginAs("bob", "t1");
  }
  std::unique_ptr<HttpClient> Client() const {
    auto client = std::make_unique<HttpClient>(server->url(GetParam()));
    client->TrustCertificate(cert_);
    return client;
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id, const std::string& task) const {
    auto client = Client();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", task}})), "OK");
    return client;
  }
  static std::map<std::string, std::string> Cell(const std::string& task, const std::string& unit, const std::string& type) {
    return {{"taskid", task}, {"rpt", "R1"}, {"fieldname", "F1"}, {"bbq", "202601"}, {"userid", unit}, {"btype", type}};
  }
  // Files the text as the cell file of the record (its parts joined first); answers the reply.
  std::string File(HttpClient& client, const std::string& task, const std::string& unit, const std::string& type,
                   const std::string& text) {
    const std::string guid = NumberedGuid(++filed_);
    SendPart(client, guid, 0, 1, text);
    EXPECT_NE(client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", guid}}).find("status=COMBINED"),
              std::string::npos);
    std::map<std::string, std::string> fields = Cell(task, unit, type);
    fields["pkgguid"] = guid;
    return client.Post("client/uploadstreamdata.do", fields);
  }
  // The cell file of the record, read as its one announced part; the refusal's message when there
  // is none.
  static std::string Read(HttpClient& client, const std::string& task, const std::string& unit, const std::string& type) {
    const std::string announced = client.Post("client/readstreamdata.do", Cell(task, unit, type));
    if (ResultOf(announced) != "OK") return MessageOf(announced);
    const std::map<std::string, std::string> asked{
        {"act", "download"}, {"guid", PairValue(MessageOf(announced), "pkgguid")}, {"lackpkgindexs", "0"}};
    // Asked again while the part is still being cut.
    std::string part = client.Post("client/downloadfile.do", asked);
    for (int asks = 0; PairValue(MessageOf(part), "status") == "SPLITING" && asks < 1000; ++asks)
      part = client.Post("client/downloadfile.do", asked);
    // The part's bytes, between its head and the end of its data.
    const std::string opened = "</head>\r\n<data>\r\n";
    const size_t begin = part.find(opened), end = part.rfind("\r\n\r\n<data>");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return part;
    return part.substr(begin + opened.size(), end - begin - opened.size());
  }
  // The reply's status line and body, the task's id written as "<task>".
  static std::string Answered(HttpClient& client, const std::string& body, const std::string& task) {
    std::string answer = client.Headers().substr(0, client.Headers().find("\r\n")) + "\n" + body;
    for (size_t at = answer.find(task); at != std::string::npos; at = answer.find(task, at))
      answer.replace(at, task.size(), "<task>");
    return answer;
  }

  std::string cert_;
  int filed_ = 0;
  std::unique_ptr<HttpClient> alice, bob;
};

INSTANTIATE_TEST_SUITE_P(Plain, RecordReachTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, RecordReachTest, ::testing::Values(true));

// Unit U2 of type "A_0" and unit U2_A of type "0" are two records: bob reads nothing of alice's
// cell file and filing his own leaves hers as it was. A file kept under the name both records
// once shared is neither's.
TEST_P(RecordReachTest, ACellFileIsItsOwnRecordsHoweverItsNamePartsJoin) {
  WriteLocal("server/cellfiles/t1/R1/F1/202601_U2_A_0", "kept under a shared name");
  EXPECT_EQ(Read(*alice, "t1", "U2_A", "0"), "没有找到大字段数据!");
  EXPECT_EQ(Read(*bob, "t1", "U2", "A_0"), "没有找到大字段数据!");
  EXPECT_EQ(ResultOf(File(*alice, "t1", "U2_A", "0", "alice's large field")), "OK");
  EXPECT_EQ(Read(*bob, "t1", "U2", "A_0"), "没有找到大字段数据!");
  EXPECT_EQ(ResultOf(File(*bob, "t1", "U2", "A_0", "bob's large field")), "OK");
  EXPECT_EQ(Read(*alice, "t1", "U2_A", "0"), "alice's large field");
  EXPECT_EQ(Read(*bob, "t1", "U2", "A_0"), "bob's large field");
  // Type "A%5F0" is no other name of type "A_0"; a file kept before under a name that is its
  // record's alone is still read.
  EXPECT_EQ(Read(*bob, "t1", "U2", "A%5F0"), "没有找到大字段数据!");
  WriteLocal("server/cellfiles/t1/R1/F1/202601_U2_A%B", "kept before under its own name");
  EXPECT_EQ(Read(*bob, "t1", "U2", "A%B"), "kept before under its own name");
  // Each is refused the other's record.
  EXPECT_EQ(Read(*bob, "t1", "U2_A", "0"), "无权访问单位:U2_A");
  EXPECT_EQ(PairValue(MessageOf(File(*bob, "t1", "U2_A", "0", "bob over alice")), "msg"), "无权访问单位:U2_A");
  EXPECT_EQ(Read(*alice, "t1", "U2_A", "0"), "alice's large field");
}

// A cell file names a unit the account reaches, and is filed in a task there is: filing that names
// no unit, a task where the account has none, or a task there is not, is refused (a task kept from
// bob as one there is not), makes no folder, and nobody reads it back.
TEST_P(RecordReachTest, ACellFileNamesAUnitTheAccountReachesInATaskThereIs) {
  struct Case {
    const char* name;
    std::string task, unit, filing, reading;
  } cases[] = {
      {"no unit", "t1", "", "请求没有指明单位!", "请求没有指明单位!"},
      {"a task where bob has no unit", "t2", "U2", "找不到任务:t2", "无权访问单位:U2"},
      {"alice's unit of a task where bob has none", "t2", "U7", "找不到任务:t2", "无权访问单位:U7"},
      {"a task there is not", "t9", "U2", "找不到任务:t9", "无权访问单位:U2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PairValue(MessageOf(File(*bob, c.task, c.unit, "0", "bob's stray field")), "msg"), c.filing);
    EXPECT_EQ(Read(*bob, c.task, c.unit, "0"), c.reading);
  }
  EXPECT_FALSE(std::filesystem::exists(serverRoot() + "/cellfiles/t9"));
  EXPECT_FALSE(std::filesystem::exists(serverRoot() + "/cellfiles/t2"));
  EXPECT_EQ(Read(*alice, "t1", "", "0"), "请求没有指明单位!");
  EXPECT_EQ(Read(*alice, "t2", "U7", "0"), "没有找到大字段数据!");
  // Alice files hers in t2, where she has her unit.
  EXPECT_EQ(ResultOf(File(*alice, "t2", "U7", "0", "alice's yearly field")), "OK");
  EXPECT_EQ(Read(*alice, "t2", "U7", "0"), "alice's yearly field");
  EXPECT_EQ(Read(*bob, "t2", "U7", "0"), "无权访问单位:U7");
}

// A task where bob has no unit is, to him, a task there is not: its log-in and its package are
// answered in the same words and status as those of a task there is not; alice has both.
TEST_P(RecordReachTest, ATaskIsGivenOnlyToAnAccountWithAUnitInIt) {
  auto stranger = Client();
  const auto login = [&](const std::string& task) {
    return Answered(*stranger, stranger->Post("client/logintask.jsp", {{"id", "bob"}, {"pw", "pw-bob"}, {"taskid", task}}),
                    task);
  };
  const std::string kept = login("t2");
  EXPECT_EQ(kept, login("t9"));
  EXPECT_NE(kept.find("找不到任务:<task>"), std::string::npos) << kept;
  EXPECT_EQ(stranger->Cookies(), "");
  const auto package = [&](const std::string& task) {
    return Answered(*bob, bob->Post("client/downloadtask.jsp", {{"taskid", task}}), task);
  };
  const std::string hidden = package("t2");
  EXPECT_EQ(hidden, package("t9"));
  EXPECT_EQ(hidden.find("alice"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("找不到任务:<task>"), std::string::npos) << hidden;
  EXPECT_EQ(bob->Post("client/listtask.jsp", {}).find("G-2"), std::string::npos);
  // Alice, with her unit there.
  auto yearly = LoginAs("alice", "t2");
  const std::string own = yearly->Post("client/downloadtask.jsp", {{"taskid", "t2"}});
  EXPECT_EQ(ResultOf(own), "OK");
  EXPECT_NE(own.find("alice's task package"), std::string::npos) << own;
}

// A request that names no unit asks for the task's own data: where the account has no unit in
// the task, every path refuses it, and alice, with hers, is answered.
TEST_P(RecordReachTest, NamingNoUnitReachesNothingOfATaskWithoutTheAccountsUnit) {
  WriteLocal("server/qsdata/t2/yearconfig.txt", "alice's query configuration");
  WriteLocal("server/servervalues/t2.txt", "v\talice's server value\r\n");
  WriteLocal("server/sumchild/t2.txt", "s\talice's child sum\r\n");
  struct Case {
    const char* path;
    std::map<std::string, std::string> fields;
    const char* aliceSees;
  } cases[] = {
      {"client/qsdata.do", {{"taskid", "t2"}, {"type", "yearconfig"}}, "alice's query configuration"},
      {"client/queryserverinfo.do", {{"taskid", "t2"}, {"act", "getservervalues"}, {"options", "v"}},
       "alice's server value"},
      {"querysumchild.do", {{"taskid", "t2"}, {"options", "s"}}, "alice's child sum"},
      {"client/downloaddata.jsp", {{"taskid", "t2"}}, nullptr},
      {"client/lockdata.jsp", {{"taskid", "t2"}, {"bbq", "202601--"}, {"lock", "true"}}, nullptr},
  };
  auto aliceYearly = LoginAs("alice", "t2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string refused = bob->Post(c.path, c.fields);
    EXPECT_EQ(ResultOf(refused), "FAIL");
    EXPECT_EQ(MessageOf(refused), "无权访问任务:t2");
    EXPECT_EQ(refused.find("alice"), std::string::npos) << refused;
    const std::string answered = aliceYearly->Post(c.path, c.fields);
    EXPECT_NE(MessageOf(answered), "无权访问任务:t2");
    if (c.aliceSees) {
      EXPECT_NE(answered.find(c.aliceSees), std::string::npos) << answered;
    }
  }
}

}  // namespace
}  // namespace report_server::testing
