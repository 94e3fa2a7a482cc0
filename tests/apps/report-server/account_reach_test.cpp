// Accounts reach only the units their unit lists give them: alice reports for U1, bob for U2,
// carol for the summary unit G1 and the unit below it. On every path that reads, writes or locks
// a unit's data another account is refused with the path's failure reply, and nothing changes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

// Two guids, so that bob's joined package and his joined cell file wait side by side, each for its
// own case.
constexpr const char* kPartsGuid = "{11111111-2222-3333-4444-555555555501}";
constexpr const char* kCellGuid = "{11111111-2222-3333-4444-555555555502}";

// Builds a small text package: the head names the unit and period 202601, and the body holds one
// user record. The text serves as a marker, since replies are later searched for it.
std::string Package(const std::string& unit, const std::string& text) {
  return "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=" + unit + ">\r\n" + text +
         "\r\n</user>\r\n</data>\r\n";
}

class AccountReachTest : public ReportServerTest {
 protected:
  // Passwords follow the pattern "pw-" plus the id, which LoginAs relies on.
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"alice", "bob", "carol"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    // Columns are unit, name, type and the unit above. In carol's list G101 names G1 in the last
    // column, which puts it below G1.
    WriteLocal("server/units/t1/alice.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/bob.txt", "U2\tTwo\t0\t\r\n");
    WriteLocal("server/units/t1/carol.txt", "G1\tGroup\t9\t\r\nG101\tBelow\t0\tG1\r\n");
    // Every value seeded for U1 starts with "alice", so one search for that word shows a leak in
    // any refused reply. This text is 17 bytes long, which the cell file case expects as
    // totalsize=17.
    WriteLocal("server/cellfiles/t1/R1/F1/202601_U1_0", "alice's cell file");
    WriteLocal("server/qset/t1/src.txt", "bbq\tbbhid\tbtype\tA\r\n202601\tU1\t0\talice-qset\r\n");
    WriteLocal("server/listdata/t1/R1.txt", "bbq\tbbhid\tbtype\tA\r\n202601\tU1\t0\talice-list\r\n");
    WriteLocal("server/xxb/t1.txt", "info;202601;U1;0\talice-xxb\r\n");
    WriteLocal("server/lockinfo/t1.txt", "202601;U1;0\talice-lockinfo\r\n");
    WriteLocal("server/lockstatus/t1.txt", "202601;U1;0\talice-lockstatus\r\n");
    Start();
    alice = LoginAs("alice");
    bob = LoginAs("bob");
    // Bob uploads first so that the task's newest package is alice's. A download that named no
    // unit and fell back on the newest package would then show him her data. These two uploads are
    // also the two files counted in "received" later.
    Upload(*bob, "U2", "bob's data");
    Upload(*alice, "U1", "alice's data");  // the latest package of the task
  }
  // Each call opens a new client, so two calls for one account give two separate sessions. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  void Upload(HttpClient& client, const std::string& unit, const std::string& text) {
    const FilePart pkg{"pkg", unit + ".NDT", Package(unit, text)};
    ASSERT_EQ(ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
  }
  // Parts sent and joined under the guid, waiting to be taken in.
  void JoinParts(HttpClient& client, const std::string& guid, const std::string& bytes) {
    // Part 0 of 1 is the whole content, so a single send completes the package. The query that
    // follows has to report COMBINED before the guid is used in an upload.
    SendPart(client, guid, 0, 1, bytes);
    ASSERT_NE(client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", guid}}).find("status=COMBINED"),
              std::string::npos);
  }
  std::unique_ptr<HttpClient> alice, bob;
};

// Runs one table of requests about U1. Bob sends each first and must be refused; where the case
// has an expected text, alice then sends the identical request and must get it. That shows the
// refusal comes from the account, not from a malformed request.
TEST_F(AccountReachTest, AnotherAccountsUnitIsRefusedOnEveryPath) {
  // Both joins succeed although the first package names U1: the refusal is expected only when the
  // package is taken in. They must precede the loop, whose cases use the guids.
  JoinParts(*bob, kPartsGuid, Package("U1", "bob's parts"));
  JoinParts(*bob, kCellGuid, "bob's cell file");
  const FilePart pkg{"pkg", "U1.NDT", Package("U1", "bob's upload")};
  const FilePart fn{"fn", "U1.NDT", Package("U1", "bob's job upload")};
  const std::map<std::string, std::string> cell{{"taskid", "t1"}, {"rpt", "R1"}, {"fieldname", "F1"},
                                                {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}};
  // Takes the fields by value, so the shared cell map stays unchanged for the read case. Insert
  // keeps existing keys, so it only adds fields.
  auto with = [](std::map<std::string, std::string> fields, const std::map<std::string, std::string>& more) {
    fields.insert(more.begin(), more.end());
    return fields;
  };
  struct Case {
    const char* name;
    const char* path;
    std::map<std::string, std::string> fields;
    // Points at pkg or fn above, which outlive the loop; null sends the request without a file.
    const FilePart* file;
    const char* aliceSees;  // what the owner is answered; nullptr: a write, asked only of bob
  } cases[] = {
      {"single download", "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601--"}}, nullptr,
       "alice's data"},
      {"single download by users", "client/downloaddata.jsp", {{"taskid", "t1"}, {"users", "U1,0"}}, nullptr,
       "alice's data"},
      {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"userid", "U1"}}, nullptr,
       "alice's data"},
      {"unit list download", "client/downloaddata.do",
       {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", "U2,0\r\nU1,0"}}, nullptr, nullptr},
      {"has data", "client/downloaddata.do", {{"act", "hasbbhdata"}, {"taskid", "t1"}, {"bbh", "U1"}}, nullptr,
       "hasdata=true"},
      {"cell file", "client/readstreamdata.do", cell, nullptr, "totalsize=17;"},
      {"query service", "client/qset.do",
       {{"taskid", "t1"}, {"cls", "src"}, {"bbq", "202601"}, {"bbhid", "U1"}, {"btype", "0"}, {"zbs", "A"}}, nullptr,
       "alice-qset"},
      {"report rows", "client/listdata.do",
       {{"taskid", "t1"}, {"rpt", "R1"}, {"bbq", "202601"}, {"bbh", "U1"}, {"btype", "0"}, {"cells", "A"}}, nullptr,
       "alice-list"},
      {"information table", "client/queryxxb.do",
       {{"taskid", "t1"}, {"action", "info"}, {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}}, nullptr, "alice-xxb"},
      {"lock information", "lockbbh.do",
       {{"taskid", "t1"}, {"cmd", "loadlockinfo"}, {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}}, nullptr,
       "alice-lockinfo"},
      {"lock status", "lockbbh.do",
       {{"taskid", "t1"}, {"cmd", "loadlockstatus"}, {"bbq", "202601"}, {"curbbhid", "U1"}, {"curbbhtype", "0"}},
       nullptr, "alice-lockstatus"},
      {"lock", "client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "true"}}, nullptr,
       nullptr},
      {"unlock", "client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "false"}},
       nullptr, nullptr},
      {"upload", "client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg, nullptr},
      {"upload job", "client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}}, &fn, nullptr},
      {"upload job of parts", "client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", kPartsGuid}},
       nullptr, nullptr},
      {"cell file upload", "client/uploadstreamdata.do", with(cell, {{"pkgguid", kCellGuid}}), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the unit list case the request names bob's own U2 before U1. One unit out of reach
    // refuses the whole request, and the message names that unit.
    const std::string refused = bob->Post(c.path, c.fields, c.file);
    EXPECT_EQ(ResultOf(refused), "FAIL");
    // The job paths answer in message pairs.
    const bool job = std::set<std::string>{"client/downloaddata.do", "client/uploaddata.do",
                                           "client/uploadstreamdata.do"}.count(c.path) > 0;
    EXPECT_EQ(MessageOf(refused), std::string(job ? "msg=" : "") + "无权访问单位:U1");
    EXPECT_EQ(refused.find("alice"), std::string::npos);
    // The unit list download is skipped here too, because alice does not reach the U2 in its list.
    if (!c.aliceSees) continue;
    const std::string owned = alice->Post(c.path, c.fields, c.file);
    EXPECT_EQ(ResultOf(owned), "OK") << owned;
    EXPECT_NE(owned.find(c.aliceSees), std::string::npos) << owned;
  }
  // Nothing bob sent was taken in: U1's latest package, its cell file and its lock are alice's.
  EXPECT_EQ(FilesIn("received").size(), 2u);
  EXPECT_NE(alice->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}}).find("alice's data"),
            std::string::npos);
  EXPECT_EQ(ReadFile(serverRoot() + "/cellfiles/t1/R1/F1/202601_U1_0"), "alice's cell file");
  // Had bob's refused lock taken hold, this lock by alice would fail as held by another user.
  const std::map<std::string, std::string> lockU1{{"taskid", "t1"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "true"}};
  EXPECT_EQ(ResultOf(alice->Post("client/lockdata.jsp", lockU1)), "OK");
  // The owner takes in what bob could not.
  const FilePart own{"pkg", "U2.NDT", Package("U2", "bob's second")};
  // Bob's own unit is still accepted after all the refusals, so they concerned U1 and not his
  // account or session.
  EXPECT_EQ(ResultOf(bob->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &own)), "OK");
}

// A download or a lock naming no unit stays within the account's units.
TEST_F(AccountReachTest, NoUnitNamedMeansTheAccountsOwnUnits) {
  for (const char* path : {"client/downloaddata.jsp", "client/downloaddata.do"}) {
    SCOPED_TRACE(path);
    const std::string reply = bob->Post(path, {{"act", "download"}, {"taskid", "t1"}});
    EXPECT_EQ(ResultOf(reply), "OK");
    EXPECT_NE(reply.find("bob's data"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("alice"), std::string::npos) << reply;
  }
  // An empty units value names no unit; children asks for the units below the named ones as well.
  auto lock = [](HttpClient& client, const std::string& units, const std::string& on, const std::string& children) {
    return client.Post("client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202601--"}, {"bbhs", units}, {"lock", on},
                                               {"lockchildren", children}});
  };
  // Bob's lock must cover U2 alone. Alice's lock of U1 on the next line succeeds only if his did
  // not spread to her unit.
  EXPECT_EQ(ResultOf(lock(*bob, "", "true", "true")), "OK");
  EXPECT_EQ(ResultOf(lock(*alice, "U1", "true", "false")), "OK");
  EXPECT_EQ(ResultOf(lock(*alice, "U1", "false", "false")), "OK");
  // Bob still holds U2 at this point, yet alice hears that she has no access, not that the unit is
  // locked. Reach is judged before the lock state.
  const std::string held = lock(*alice, "U2", "true", "false");
  EXPECT_EQ(MessageOf(held), "无权访问单位:U2");
  // An account without units locks nothing.
  WriteLocal("server/units/t1/alice.txt", "");
  // The list was emptied while alice stayed logged in, so the change applies without a new login.
  // With no unit to name, the message names the task.
  EXPECT_EQ(MessageOf(lock(*alice, "", "true", "false")), "无权访问任务:t1");
  // A summary unit's account reaches the units below it, and a lock with children covers them.
  auto carol = LoginAs("carol"), carolToo = LoginAs("carol");
  Upload(*carol, "G101", "carol's data");
  EXPECT_EQ(MessageOf(carol->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}})), "无权访问单位:U1");
  EXPECT_EQ(ResultOf(lock(*carol, "G1", "true", "true")), "OK");
  // G101 was never named in carol's lock; it is held only because that lock included children. Her
  // second session is refused like a stranger.
  EXPECT_EQ(MessageOf(lock(*carolToo, "G101", "true", "false")), "数据已被其他用户锁定:202601-- G101");
  EXPECT_EQ(ResultOf(lock(*carol, "G1", "false", "true")), "OK");
  // Succeeds only because the unlock with children released G101 along with G1.
  EXPECT_EQ(ResultOf(lock(*carolToo, "G101", "true", "false")), "OK");
  // A unit the account reports for in another task is its own in that task only: a related
  // task's rows.
  WriteLocal("server/units/t2/bob.txt", "U5\tFive\t0\t\r\n");
  WriteLocal("server/listdata/t2/R1.txt", "bbq\tbbhid\tbtype\tA\r\n202601\tU5\t0\tbob-list\r\n");
  std::map<std::string, std::string> rows{{"taskid", "t2"}, {"rpt", "R1"}, {"bbq", "202601"},
                                          {"bbh", "U5"}, {"btype", "0"}, {"cells", "A"}};
  // Bob logged in with t1 but asks for t2's rows, so reach is judged by the unit list of the task
  // in the request.
  EXPECT_NE(bob->Post("client/listdata.do", rows).find("bob-list"), std::string::npos);
  EXPECT_EQ(MessageOf(alice->Post("client/listdata.do", rows)), "无权访问单位:U5");
  // Only the task changes. U5 is missing from bob's t1 list, so the same request is now refused.
  rows["taskid"] = "t1";
  EXPECT_EQ(MessageOf(bob->Post("client/listdata.do", rows)), "无权访问单位:U5");
}

}  // namespace
}  // namespace report_server::testing
