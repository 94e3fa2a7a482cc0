// What jobs leave on the server's disk: nothing once they end (answered, cancelled, failed);
// what abandoned jobs leave goes once it is old; what a server killed while taking in a package
// left in received/ goes at the next start, and its number is not handed out again.
#include <algorithm>
#include <filesystem>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

class LeftoversTest : public ReportServerTest {
 protected:
  void Age(const std::string& relative) const {
    fs::last_write_time(serverRoot() + "/" + relative, fs::file_time_type::clock::now() - std::chrono::hours(48));
  }
};

TEST_F(LeftoversTest, EndedJobsLeaveNothingAndAbandonedOnesGoWhenOld) {
  Start();
  auto client = NewClient();
  Login(*client);
  // Packages of 512 KiB: merged, two of them make a megabyte.
  for (const char* unit : {"U1", "U2"}) {
    const FilePart pkg{"pkg", std::string(unit) + ".NDT",
                       "<head>\r\nuserid=" + std::string(unit) + "\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=" +
                           unit + ">\r\n" + std::string(512 << 10, 'v') + "\r\n</user>\r\n</data>\r\n"};
    ASSERT_EQ(ResultOf(client->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
  }
  for (int run = 0; run < 20; ++run) {
    const std::string started =
        client->Post("client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"ndtData", "package " + std::to_string(run)}});
    const std::string id = PairValue(MessageOf(started), "processguid");
    const std::string cancel = run % 4 == 0 ? "true" : "false";
    EXPECT_EQ(ResultOf(client->Post("client/balance.do",
                                    {{"act", "query"}, {"taskid", "t1"}, {"processguid", id}, {"cancel", cancel}})),
              "OK");
  }
  const long residentBefore = ServerKiB("VmRSS");
  for (int download = 0; download < 20; ++download) {
    // Whole in the reply, in parts, and by the single download of old.
    if (download == 10) server->SetSwitch("client/downloaddata.do", "partlimit=65536");
    const std::string path = download < 15 ? "client/downloaddata.do" : "client/downloaddata.jsp";
    EXPECT_EQ(ResultOf(client->Post(path, {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"},
                                           {"params", "U1,0\r\nU2,0"}})),
              "OK");
  }
  // Merged packages live in memory only: those sent whole are gone with their reply; those
  // announced in parts (five of a megabyte) wait for their parts.
  if (kMemoryFiguresHold) { EXPECT_LT(ServerKiB("VmRSS") - residentBefore, 8 << 10) << "KiB"; }
  // Sent whole and taken in, cancelled, and failed at the join.
  SendPart(*client, NumberedGuid(90), 0, 2, "abcd");
  SendPart(*client, NumberedGuid(90), 1, 2, "abcd");
  client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", NumberedGuid(90)}});
  EXPECT_EQ(ResultOf(client->Post("client/uploaddata.do", {{"act", "upload"}, {"pkgguid", NumberedGuid(90)}, {"taskid", "t1"}})),
            "OK");
  SendPart(*client, NumberedGuid(91), 0, 2, "abcd");
  client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", NumberedGuid(91)}, {"cancel", "true"}});
  SendPart(*client, NumberedGuid(92), 0, 2, "abcd");
  client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", NumberedGuid(92)}});
  // Five clients that went away after their first part.
  std::vector<std::string> abandoned;
  for (int n = 0; n < 5; ++n) {
    SendPart(*client, NumberedGuid(n), 0, 2, "abcd");
    abandoned.push_back(NumberedGuid(n));
  }
  EXPECT_EQ(FilesIn("uploads"), abandoned);
  EXPECT_EQ(FilesIn("balance"), std::vector<std::string>());
  // Young leftovers stay; at an age of 0 every leftover is old.
  EXPECT_EQ(client->Post("_test/sweep", {}), "swept 0");
  EXPECT_EQ(FilesIn("uploads"), abandoned);
  EXPECT_EQ(client->Post("_test/sweep", {{"age", "0"}}), "swept 5");
  EXPECT_EQ(FilesIn("uploads"), std::vector<std::string>());
}

TEST_F(LeftoversTest, LeftoversOlderThanADayGoAtTheStart) {
  WriteLocal("server/uploads/" + NumberedGuid(1) + "/0", "a");
  WriteLocal("server/uploads/" + NumberedGuid(2) + ".pkg", "ab");
  WriteLocal("server/uploads/" + NumberedGuid(3) + "/0", "a");
  WriteLocal("server/balance/process-" + NumberedGuid(4) + ".NDT", "p");
  WriteLocal("server/balance/process-" + NumberedGuid(5) + ".NDT", "p");
  WriteLocal("server/balance/t1.NDT", "the task's balanced package");
  WriteLocal("server/merged/" + NumberedGuid(6) + ".NDT", "m");
  for (const std::string& old : {"uploads/" + NumberedGuid(1), "uploads/" + NumberedGuid(2) + ".pkg", "balance/process-" + NumberedGuid(4) + ".NDT",
                                 std::string("balance/t1.NDT"), "merged/" + NumberedGuid(6) + ".NDT"})
    Age(old);
  Start();
  EXPECT_EQ(FilesIn("uploads"), std::vector<std::string>{NumberedGuid(3)});
  EXPECT_EQ(FilesIn("balance"), (std::vector<std::string>{"process-" + NumberedGuid(5) + ".NDT", "t1.NDT"}));
  EXPECT_EQ(FilesIn("merged"), std::vector<std::string>());
}

// A kill between writing a received file and recording it leaves the whole file unrecorded; a
// kill during the write leaves the hidden file of the write beside it. With the index kept or
// lost, only the half file goes at the next start: a whole one is indexed again from its receipt
// or head, and one whose head names no unit is set aside for good.
TEST_F(LeftoversTest, WhatAKillLeftInReceivedGoesAtTheStartAndItsNumberStaysUnused) {
  const auto upload = [](HttpClient& client, const std::string& name) {
    // Each package its own bytes: one the server already holds is not stored again.
    const FilePart pkg{"pkg", name, "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n" + name};
    return ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg));
  };
  for (const bool indexKept : {true, false}) {
    SCOPED_TRACE(indexKept ? "index kept" : "index lost");
    fs::remove_all(serverRoot() + "/received");
    fs::remove(serverRoot() + "/index.db");
    Start();
    auto client = NewClient();
    Login(*client);
    ASSERT_EQ(upload(*client, "a.NDT"), "OK");
    client.reset();
    server->Stop();
    WriteLocal("server/received/2-b.NDT", "a whole package never recorded");
    WriteLocal("server/received/.3-c.NDT.Ab12Cd", "half a pac");
    if (!indexKept) fs::remove(serverRoot() + "/index.db");

    Start();
    EXPECT_EQ(FilesIn("received"), (std::vector<std::string>{"1-a.NDT", "unrecorded"}));
    server->Stop();
    Start();
    EXPECT_EQ(FilesIn("received/unrecorded"), std::vector<std::string>{"2-b.NDT"});
    client = NewClient();
    Login(*client);
    ASSERT_EQ(upload(*client, "d.NDT"), "OK");
    const std::vector<std::string> after = FilesIn("received");
    // The number a leftover carried is not handed out again beside it; packages set aside stay.
    const std::string taken = "3-d.NDT";
    EXPECT_NE(std::find(after.begin(), after.end(), taken), after.end()) << ::testing::PrintToString(after);
    EXPECT_EQ(FilesIn("received/unrecorded"), std::vector<std::string>{"2-b.NDT"});
    client.reset();
    server->Stop();
  }
}

}  // namespace
}  // namespace report_server::testing
