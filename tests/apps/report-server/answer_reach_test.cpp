// A download answers only records of units the account reaches, judged on the bytes it sends:
// carol reaches G01 and the units below it, U1 and U2, and submits under U1 a package carrying
// the records of all three; alice reaches U1 only and is answered U1's records alone, on every
// road (the package answered as it is stored, the latest figures gathered from several
// packages, the download job, the batch, the download that names no unit).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "package_records.h"

namespace report_server::testing {
namespace {

class AnswerReachTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"alice", "carol"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/units/t1/alice.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/carol.txt", "G01\tGroup\t9\t\r\nU1\tOne\t0\tG01\r\nU2\tTwo\t0\tG01\r\n");
    Start();
    alice = LoginAs("alice");
    carol = LoginAs("carol");
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  // The units of each answer alice and carol get on every road, as sets.
  void ExpectEveryRoadAnswers(const std::string& figure) {
    struct Road {
      const char* name;
      std::string path;
      std::map<std::string, std::string> fields;
    } roads[] = {
        {"single download", "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}}},
        {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", "U1,0"}, {"bbq", "202601"}}},
        {"batch", "client/downloaddata.do",
         {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", "U1,0"}, {"bbq", "202601"}}},
        {"no unit named", "client/downloaddata.jsp", {{"taskid", "t1"}, {"bbq", "202601"}}},
    };
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      const std::string forAlice = PackageOf(alice->Post(road.path, road.fields));
      const std::vector<std::string> units = PackageUnits(forAlice);
      EXPECT_EQ(std::set<std::string>(units.begin(), units.end()), std::set<std::string>{"U1"}) << forAlice;
      EXPECT_NE(forAlice.find(figure), std::string::npos) << forAlice;
      const std::vector<std::string> all = PackageUnits(PackageOf(carol->Post(road.path, road.fields)));
      EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), (std::set<std::string>{"U1", "U2", "G01"}));
    }
  }
  std::unique_ptr<HttpClient> alice, carol;
};

TEST_F(AnswerReachTest, AnAccountIsAnsweredOnlyTheUnitsItReaches) {
  const auto records = [](const std::string& u1, const std::string& others) {
    return std::vector<UnitRecords>{{"U1", {Info("One"), Balance(u1)}},
                                    {"U2", {Info("Two"), Balance(others)}},
                                    {"G01", {Info("Group"), Balance(others)}}};
  };
  const std::string whole = Head("U1", "zip") + tw::server::DeflatePackageBytes(Body(records("111", "999")));
  const FilePart pkg{"pkg", "U1.NDT", whole};
  ASSERT_EQ(ResultOf(carol->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
  {
    SCOPED_TRACE("the latest package carries every report: answered as stored");
    ExpectEveryRoadAnswers("111,");
  }
  const std::string staff = Head("U1", "txt") + Body({{"U1", {Staff("5,\r\n")}}, {"U2", {Staff("6,\r\n")}},
                                                     {"G01", {Staff("11,\r\n")}}});
  const FilePart more{"pkg", "U1.NDT", staff};
  ASSERT_EQ(ResultOf(carol->Post("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", Md5(whole)}}, &more)), "OK");
  {
    SCOPED_TRACE("the latest figures gathered from both packages");
    ExpectEveryRoadAnswers("111,");
  }
}

}  // namespace
}  // namespace report_server::testing
