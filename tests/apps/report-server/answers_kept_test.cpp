// What a client may still ask for, its reply lost or its job still going: a balance run going is
// never ended by later runs, an answered one is kept among its account's latest, and a package
// sent in parts keeps the replies of its join and its taking as one.
#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

class AnswersKeptTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
    Start();
    alice = NewClient();
    bob = NewClient();
    ASSERT_EQ(ResultOf(Login(*alice)), "OK");
    ASSERT_EQ(ResultOf(bob->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "other"}, {"taskid", "t1"}})), "OK");
  }
  // Starts a balance run of the client's account; answers its id ("" when refused).
  static std::string StartRun(HttpClient& client, const std::string& package) {
    return PairValue(MessageOf(client.Post("client/balance.do",
                                           {{"act", "getdata"}, {"taskid", "t1"}, {"ndtData", package}})),
                     "processguid");
  }
  static std::string AskRun(HttpClient& client, const std::string& id) {
    return client.Post("client/balance.do", {{"act", "query"}, {"taskid", "t1"}, {"processguid", id}});
  }
  std::unique_ptr<HttpClient> alice, bob;
};

// A run still going outlasts any number of later runs of its account and of another, and a
// query of a run that is not the asker's fails between them; an answered run is answered
// again until its account has answered four more.
TEST_F(AnswersKeptTest, ABalanceRunGoingIsNeverEndedByLaterRuns) {
  const std::string going = StartRun(*alice, "going");
  ASSERT_FALSE(going.empty());
  const std::string answeredFirst = StartRun(*alice, "first");
  const std::string firstAnswer = AskRun(*alice, answeredFirst);
  ASSERT_EQ(ResultOf(firstAnswer), "OK");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(ResultOf(AskRun(*alice, StartRun(*alice, "later " + std::to_string(run)))), "OK");
    EXPECT_EQ(ResultOf(AskRun(*bob, StartRun(*bob, "bob's"))), "OK");
    EXPECT_EQ(MessageOf(AskRun(*bob, going)), "找不到舍位平衡进程:" + going);
  }
  EXPECT_EQ(AskRun(*alice, answeredFirst), firstAnswer);
  EXPECT_EQ(ResultOf(AskRun(*alice, StartRun(*alice, "fourth"))), "OK");
  EXPECT_EQ(MessageOf(AskRun(*alice, answeredFirst)), "找不到舍位平衡进程:" + answeredFirst);
  const std::string reply = AskRun(*alice, going);
  EXPECT_EQ(ResultOf(reply), "OK") << reply;
  EXPECT_NE(reply.find("going"), std::string::npos) << reply;
}

// An account with sixteen runs going is refused a further one, and keeps all sixteen; another
// account starts its own meanwhile.
TEST_F(AnswersKeptTest, AFurtherRunPastTheGoingOnesIsRefusedWithAMessage) {
  std::vector<std::string> going;
  for (int run = 0; run < 16; ++run) going.push_back(StartRun(*alice, "run " + std::to_string(run)));
  const std::string refused =
      alice->Post("client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"ndtData", "one more"}});
  EXPECT_EQ(ResultOf(refused), "FAIL");
  EXPECT_EQ(MessageOf(refused), "正在进行的舍位平衡过多,请稍后再试!");
  EXPECT_EQ(ResultOf(AskRun(*bob, StartRun(*bob, "bob's"))), "OK");
  for (int run = 0; run < 16; ++run) {
    SCOPED_TRACE(run);
    const std::string reply = AskRun(*alice, going[run]);
    EXPECT_EQ(ResultOf(reply), "OK");
    EXPECT_NE(reply.find("run " + std::to_string(run)), std::string::npos) << reply;
  }
  EXPECT_FALSE(StartRun(*alice, "after").empty());
}

// Eight packages sent in parts, joined and taken, each between another account's package and a
// refused join: the join and the taking of every one of them, asked again, are answered as the
// first time; a ninth package pushes out the oldest only.
TEST_F(AnswersKeptTest, APackageSentInPartsKeepsBothRepliesAsOne) {
  struct Sent {
    std::string guid, joined, taken;
  };
  const auto send = [this](HttpClient& client, int n, const std::string& unit) {
    const std::string package = "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\npackage " + std::to_string(n);
    Sent sent{NumberedGuid(n), {}, {}};
    EXPECT_EQ(ResultOf(SendPart(client, sent.guid, 0, 2, package)), "OK");
    EXPECT_EQ(ResultOf(SendPart(client, sent.guid, 1, 2, package)), "OK");
    sent.joined = client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", sent.guid}});
    EXPECT_NE(sent.joined.find("COMBINED"), std::string::npos) << sent.joined;
    sent.taken = client.Post("client/uploaddata.do", {{"act", "upload"}, {"pkgguid", sent.guid}, {"taskid", "t1"}});
    EXPECT_EQ(ResultOf(sent.taken), "OK") << sent.taken;
    return sent;
  };
  const auto askedAgain = [](HttpClient& client, const Sent& sent) {
    EXPECT_EQ(client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", sent.guid}}), sent.joined);
    EXPECT_EQ(client.Post("client/uploaddata.do", {{"act", "upload"}, {"pkgguid", sent.guid}, {"taskid", "t1"}}),
              sent.taken);
  };
  std::vector<Sent> sent;
  for (int n = 0; n < 8; ++n) {
    sent.push_back(send(*alice, n, "U1"));
    send(*bob, 100 + n, "U2");
    EXPECT_NE(alice->Post("client/uploadfile.do", {{"act", "query"}, {"guid", NumberedGuid(200 + n)}}).find("EXCEPTION"),
              std::string::npos);
  }
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    askedAgain(*alice, sent[n]);
  }
  sent.push_back(send(*alice, 8, "U1"));
  EXPECT_EQ(ResultOf(alice->Post("client/uploaddata.do", {{"act", "upload"}, {"pkgguid", sent[0].guid}, {"taskid", "t1"}})),
            "FAIL");
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    askedAgain(*alice, sent[n]);
  }
}

}  // namespace
}  // namespace report_server::testing
