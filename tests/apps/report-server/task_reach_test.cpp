// An account reaches a unit of a task only through that task's unit lists: a1 reports for U1 in
// t1 and t2, b2 for U1 and U2 in t1 but only for U2 in t2, g0 for the summary unit G0 of t1 and
// so for the units below it there. Every path that names a unit refuses b2 the unit U1 of t2, whatever
// carries the name: a field, a request line, a package's head or one of its records.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "apps/report-server/report_server_fixture.h"
#include "platform/zip/zip_archive.h"
#include "server/packages/data_package_format.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

constexpr const char* kPartsGuid = "{21111111-2222-3333-4444-555555555501}";
constexpr const char* kCellGuid = "{21111111-2222-3333-4444-555555555502}";

// A package whose head names headUnit and whose body has one record for each of the units.
std::string NdtPackage(const std::string& headUnit, const std::vector<std::string>& units, const std::string& text) {
  std::string records;
  for (const std::string& unit : units) records += "<user id=" + unit + " bbq=202601>\r\n" + text + "\r\n</user>\r\n";
  return "<head>\r\nuserid=" + headUnit + "\r\nbbq=202601\r\n</head>\r\n<data>\r\n" + records + "</data>\r\n";
}

// The same as a compressed package of the format's head.
std::string ZippedPackage(const std::string& headUnit, const std::vector<std::string>& units) {
  std::string records;
  for (const std::string& unit : units) records += "<user id=" + unit + " bbq=202601>\r\n</user>\r\n";
  return "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=zip\r\nuserid=" +
         headUnit + "\r\nbbq=202601\r\n</head>\r\n" +
         tw::server::DeflatePackageBytes("<data>\r\n" + records + "</data>\r\n");
}

class TaskReachTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"a1", "b2", "g0"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\n");
    // In t1 U1 and U2 are below G0; g0's list names G0 alone.
    WriteLocal("server/units/t1/a1.txt", "U1\tOne\t0\tG0\r\n");
    WriteLocal("server/units/t2/a1.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/b2.txt", "U1\tOne\t0\tG0\r\nU2\tTwo\t0\tG0\r\n");
    WriteLocal("server/units/t2/b2.txt", "U2\tTwo\t0\t\r\n");
    WriteLocal("server/units/t1/g0.txt", "G0\tGroup\t9\t\r\n");
    for (const char* task : {"t1", "t2"}) {
      const std::string t = task;
      WriteLocal("server/cellfiles/" + t + "/R1/F1/202601_U1_0", "a1's cell file");
      WriteLocal("server/qset/" + t + "/src.txt", "bbq\tbbhid\tbtype\tA\r\n202601\tU1\t0\ta1-qset\r\n");
      WriteLocal("server/listdata/" + t + "/R1.txt", "bbq\tbbhid\tbtype\tA\r\n202601\tU1\t0\ta1-list\r\n");
      WriteLocal("server/xxb/" + t + ".txt", "info;202601;U1;0\ta1-xxb\r\n");
      WriteLocal("server/lockinfo/" + t + ".txt", "202601;U1;0\ta1-lockinfo\r\n");
      WriteLocal("server/lockstatus/" + t + ".txt", "202601;U1;0\ta1-lockstatus\r\n");
      WriteLocal("server/cellvalues/" + t + ".txt", "cl=A->V1;userid=U1;bbq=202601\ta1-cell\r\n");
      WriteLocal("server/sumchild/" + t + ".txt", "sum\ta1-sum\r\n");
      WriteLocal("server/servervalues/" + t + ".txt", "wexist\ta1-server\r\n");
      WriteLocal("server/qset/" + t + "/$qs.txt", "a\tb\tc\td\tU1\ta1-qs\r\n");
      WriteLocal("server/qsdata/" + t + "/fetch.main.NDT", "a1-qsdata");
    }
    Start();
    a1 = LoginAs("a1");
    b2 = LoginAs("b2");
    for (const char* task : {"t1", "t2"}) Upload(*a1, task, NdtPackage("U1", {"U1"}, "a1's data"));
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  std::string Upload(HttpClient& client, const std::string& task, const std::string& package) {
    const FilePart pkg{"pkg", "p.NDT", package};
    return client.Post("client/uploaddata.jsp", {{"taskid", task}}, &pkg);
  }
  // Parts sent and joined under the guid, waiting to be taken in.
  std::string JoinParts(HttpClient& client, const std::string& guid, const std::string& bytes) {
    SendPart(client, guid, 0, 1, bytes);
    return client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", guid}});
  }
  // A zip archive holding the request lines.
  static std::string CellRequest(const std::string& lines) {
    const std::string archive = ::testing::TempDir() + "/cell-request.zip";
    zipfile::ZipWriter writer(archive);
    writer.AddBytes("request.txt", lines);
    writer.Close();
    return ReadFile(archive);
  }
  std::string DownloadOf(HttpClient& client, const std::string& task) {
    return client.Post("client/downloaddata.jsp", {{"taskid", task}, {"userid", "U1"}});
  }
  std::unique_ptr<HttpClient> a1, b2;
};

TEST_F(TaskReachTest, AUnitOfAnotherTaskIsRefusedOnEveryPath) {
  ASSERT_NE(JoinParts(*b2, kPartsGuid, NdtPackage("U1", {"U1"}, "b2's parts")).find("COMBINED"), std::string::npos);
  ASSERT_NE(JoinParts(*b2, kCellGuid, "b2's cell file").find("COMBINED"), std::string::npos);
  const FilePart pkg{"pkg", "U1.NDT", NdtPackage("U1", {"U1"}, "b2's upload")};
  const FilePart fn{"fn", "U1.NDT", NdtPackage("U1", {"U1"}, "b2's job upload")};
  const FilePart balance{"ndtData", "U1.NDT", NdtPackage("U1", {"U1"}, "b2's balance")};
  const FilePart cells{"package", "request.zip", CellRequest("cl=A->V1;userid=U1;bbq=202601\r\n")};
  const FilePart defaultCells{"package", "request.zip", CellRequest("cl=A->V1;bbq=202601\r\n")};
  using Fields = std::map<std::string, std::string>;
  const Fields cell{{"taskid", "t2"}, {"rpt", "R1"}, {"fieldname", "F1"}, {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}};
  auto with = [](Fields fields, const Fields& more) {
    fields.insert(more.begin(), more.end());
    return fields;
  };
  struct Case {
    const char* name;
    const char* path;
    Fields fields;
    const FilePart* file;
    const char* a1Sees;  // what the owner is answered; nullptr: a write, asked only of b2
  } cases[] = {
      {"single download", "client/downloaddata.jsp", {{"taskid", "t2"}, {"userid", "U1"}}, nullptr, "a1's data"},
      {"single download by users", "client/downloaddata.jsp", {{"taskid", "t2"}, {"users", "U1,0"}}, nullptr,
       "a1's data"},
      {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t2"}, {"userid", "U1"}}, nullptr,
       "a1's data"},
      {"unit list download", "client/downloaddata.do",
       {{"act", "download"}, {"taskid", "t2"}, {"downtype", "bbhparam"}, {"params", "U2,0\r\nU1,0"}}, nullptr, nullptr},
      {"has data", "client/downloaddata.do", {{"act", "hasbbhdata"}, {"taskid", "t2"}, {"bbh", "U1"}}, nullptr,
       "hasdata=true"},
      {"cell file", "client/readstreamdata.do", cell, nullptr, "totalsize=14;"},
      {"query service", "client/qset.do",
       {{"taskid", "t2"}, {"cls", "src"}, {"bbq", "202601"}, {"bbhid", "U1"}, {"btype", "0"}, {"zbs", "A"}}, nullptr,
       "a1-qset"},
      {"report rows", "client/listdata.do",
       {{"taskid", "t2"}, {"rpt", "R1"}, {"bbq", "202601"}, {"bbh", "U1"}, {"btype", "0"}, {"cells", "A"}}, nullptr,
       "a1-list"},
      {"information table", "client/queryxxb.do",
       {{"taskid", "t2"}, {"action", "info"}, {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}}, nullptr, "a1-xxb"},
      {"lock information", "lockbbh.do",
       {{"taskid", "t2"}, {"cmd", "loadlockinfo"}, {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}}, nullptr,
       "a1-lockinfo"},
      {"lock status", "lockbbh.do",
       {{"taskid", "t2"}, {"cmd", "loadlockstatus"}, {"bbq", "202601"}, {"curbbhid", "U1"}, {"curbbhtype", "0"}},
       nullptr, "a1-lockstatus"},
      {"cell values by line", "client/listcellvalue.jsp", {{"defaulttaskid", "t2"}}, &cells, "a1-cell"},
      {"cell values by default unit", "client/listcellvalue.jsp", {{"defaulttaskid", "t2"}, {"defaultuserid", "U1"}},
       &defaultCells, "OK"},
      {"child sums", "querysumchild.do", {{"taskid", "t2"}, {"userid", "U1"}, {"options", "sum"}}, nullptr, "a1-sum"},
      {"server values", "client/queryserverinfo.do",
       {{"act", "getservervalues"}, {"taskid", "t2"}, {"userid", "U1"}, {"options", "wexist"}}, nullptr, "a1-server"},
      {"values", "client/qs.do", {{"taskid", "t2"}, {"bbhid", "U1"}, {"params", "a\tb\tc\td\tU1"}}, nullptr, "a1-qs"},
      {"values by key", "client/qs.do", {{"taskid", "t2"}, {"bbhid", "U2"}, {"params", "a\tb\tc\td\tU1"}}, nullptr,
       nullptr},
      {"configured fetch", "client/qsdata.do",
       {{"taskid", "t2"}, {"userid", "U1"}, {"type", "fetch"}, {"params", "dataset=main"}}, nullptr, "a1-qsdata"},
      {"balance run", "client/balance.do", {{"act", "getdata"}, {"taskid", "t2"}, {"bbh", "U1"}}, &balance, nullptr},
      {"lock", "client/lockdata.jsp", {{"taskid", "t2"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "true"}}, nullptr,
       nullptr},
      {"upload", "client/uploaddata.jsp", {{"taskid", "t2"}}, &pkg, nullptr},
      {"upload job", "client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}}, &fn, nullptr},
      {"upload job of parts", "client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}, {"pkgguid", kPartsGuid}},
       nullptr, nullptr},
      {"cell file upload", "client/uploadstreamdata.do", with(cell, {{"pkgguid", kCellGuid}}), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refused = b2->Post(c.path, c.fields, c.file);
    EXPECT_EQ(ResultOf(refused), "FAIL");
    EXPECT_NE(MessageOf(refused).find("无权访问单位:U1"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("a1"), std::string::npos);
    if (!c.a1Sees) continue;
    const std::string owned = a1->Post(c.path, c.fields, c.file);
    EXPECT_EQ(ResultOf(owned), "OK") << owned;
    EXPECT_NE(owned.find(c.a1Sees), std::string::npos) << owned;
  }
  // Nothing b2 sent was kept: t2's U1 is a1's, its cell file too, no balance run was kept.
  EXPECT_EQ(FilesIn("received").size(), 2u);
  EXPECT_NE(DownloadOf(*a1, "t2").find("a1's data"), std::string::npos);
  EXPECT_EQ(ReadFile(serverRoot() + "/cellfiles/t2/R1/F1/202601_U1_0"), "a1's cell file");
  EXPECT_TRUE(FilesIn("balance").empty());
  EXPECT_EQ(ResultOf(a1->Post("client/lockdata.jsp", {{"taskid", "t2"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "true"}})),
            "OK");
  // In t1, where b2 reports for U1 too, the same upload is taken; t2's U1 stays a1's.
  EXPECT_EQ(ResultOf(Upload(*b2, "t1", NdtPackage("U1", {"U1"}, "b2's t1 data"))), "OK");
  EXPECT_NE(DownloadOf(*a1, "t1").find("b2's t1 data"), std::string::npos);
  EXPECT_NE(DownloadOf(*a1, "t2").find("a1's data"), std::string::npos);
  // No unit named means the account's units of the task asked about: b2 has none of t1's U1 in t2.
  EXPECT_EQ(MessageOf(b2->Post("client/downloaddata.jsp", {{"taskid", "t2"}})), "没有数据!");
}

// A package is kept only when every record in it is of a unit its sender reaches: a head naming
// b2's own unit does not carry a record of another unit in, plain or compressed, on any way in.
TEST_F(TaskReachTest, APackageWithARecordOfAnUnreachedUnitIsRefusedWhole) {
  const std::string forged = NdtPackage("U2", {"U2", "U1"}, "b2's forged record");
  const std::string zipped = ZippedPackage("U2", {"U2", "U1"});
  const FilePart fn{"fn", "U2.NDT", forged};
  const FilePart balance{"ndtData", "U2.NDT", forged};
  EXPECT_EQ(MessageOf(Upload(*b2, "t2", forged)), "无权访问单位:U1");
  EXPECT_EQ(MessageOf(Upload(*b2, "t2", zipped)), "无权访问单位:U1");
  EXPECT_EQ(MessageOf(b2->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}}, &fn)),
            "msg=无权访问单位:U1");
  ASSERT_NE(JoinParts(*b2, kPartsGuid, forged).find("COMBINED"), std::string::npos);
  EXPECT_EQ(MessageOf(b2->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}, {"pkgguid", kPartsGuid}})),
            "msg=无权访问单位:U1");
  EXPECT_EQ(MessageOf(b2->Post("client/balance.do", {{"act", "getdata"}, {"taskid", "t2"}, {"bbh", "U2"}}, &balance)),
            "无权访问单位:U1");
  EXPECT_EQ(FilesIn("received").size(), 2u);
  EXPECT_TRUE(FilesIn("balance").empty());
  // The summary account's batch of its units holds the one record of U1 its owner sent; in t2,
  // where it has no list, it reaches nothing.
  auto g0 = LoginAs("g0");
  EXPECT_EQ(MessageOf(g0->Post("client/downloaddata.jsp", {{"taskid", "t2"}, {"userid", "U1"}})), "无权访问单位:U1");
  EXPECT_EQ(ResultOf(Upload(*b2, "t1", NdtPackage("U2", {"U2"}, "b2's own"))), "OK");
  const std::string batch = g0->Post("client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"},
                                                                {"downtype", "bbhparam"}, {"params", "U1,0\r\nU2,0"}});
  EXPECT_EQ(ResultOf(batch), "OK") << batch;
  size_t records = 0;
  for (size_t at = batch.find("<user id=U1"); at != std::string::npos; at = batch.find("<user id=U1", at + 1)) ++records;
  EXPECT_EQ(records, 1u);
  // The same records in a package of b2's t1, where it reaches both, are taken.
  EXPECT_EQ(ResultOf(Upload(*b2, "t1", NdtPackage("U2", {"U2", "U1"}, "b2's both"))), "OK");
}

// The unit checked is the unit kept: joining the parts again while the upload that names them
// runs either feeds it the package checked or none; b2's package never lands as a1's unit.
TEST_F(TaskReachTest, JoiningAgainWhileUploadingCannotSlipAnotherUnitIn) {
  auto b2Again = LoginAs("b2");
  const std::string own = NdtPackage("U2", {"U2"}, "b2's own");
  const std::string other = NdtPackage("U1", {"U1"}, "b2's foreign");
  std::atomic<bool> done{false};
  std::thread rejoin([&] {
    for (int i = 0; !done; ++i) {
      b2Again->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kPartsGuid}, {"cancel", "true"}});
      JoinParts(*b2Again, kPartsGuid, i % 2 ? other : own);
    }
  });
  int taken = 0;
  for (int i = 0; i < 60; ++i) {
    const std::string reply =
        b2->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}, {"pkgguid", kPartsGuid}});
    if (ResultOf(reply) == "OK") ++taken;
    else EXPECT_TRUE(MessageOf(reply) == "msg=无权访问单位:U1" || MessageOf(reply) == "msg=没有上报数据包!") << reply;
  }
  done = true;
  rejoin.join();
  EXPECT_NE(DownloadOf(*a1, "t2").find("a1's data"), std::string::npos);
  const std::string own2 = b2->Post("client/downloaddata.jsp", {{"taskid", "t2"}, {"userid", "U2"}});
  if (taken > 0) { EXPECT_NE(own2.find("b2's own"), std::string::npos) << own2; }
  EXPECT_EQ(own2.find("foreign"), std::string::npos) << own2;
}

// A record is found wherever it lies in a large package, and the server reads the package as it
// goes: neither a small compressed upload nor a package of many parts is held whole in its memory.
TEST_F(TaskReachTest, ARecordDeepInALargePackageIsFoundWithoutHoldingThePackage) {
  std::string filler;
  for (int i = 0; i < 4096; ++i) filler += "0,0,0,0,0,0,0,0,0,0,0,0\r\n";
  std::string body = "<data>\r\n<user id=U2 bbq=202601>\r\n";
  while (body.size() < (96u << 20)) body += filler;
  body += "</user>\r\n<user id=U1 bbq=202601>\r\nb2's deep record\r\n</user>\r\n</data>\r\n";
  const std::string head = "<head>\r\nID=" + std::string(tw::server::kDataPackageId) +
                           "\r\nversion=3.0\r\nformat=zip\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n";
  const std::string zipped = head + tw::server::DeflatePackageBytes(body);
  const std::string plain = "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n" + body.substr(0, 32u << 20) +
                            body.substr(body.size() - 90);
  body.clear();
  body.shrink_to_fit();
  const long peakBefore = ServerKiB("VmHWM");
  EXPECT_EQ(MessageOf(Upload(*b2, "t2", zipped)), "无权访问单位:U1");
  const int total = 12;
  for (int i = 0; i < total; ++i) SendPart(*b2, kPartsGuid, i, total, plain);
  ASSERT_NE(b2->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kPartsGuid}}).find("COMBINED"), std::string::npos);
  EXPECT_EQ(MessageOf(b2->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t2"}, {"pkgguid", kPartsGuid}})),
            "msg=无权访问单位:U1");
  EXPECT_EQ(FilesIn("received").size(), 2u);
  if (kMemoryFiguresHold) { EXPECT_LT(ServerKiB("VmHWM") - peakBefore, 24 << 10) << "KiB"; }
}

// An announced download is its account's: another account's guid names no part, and however
// often another account asks, the first one's download stays.
TEST_F(TaskReachTest, AnAnnouncedDownloadIsItsAccountsAlone) {
  const std::map<std::string, std::string> read{{"taskid", "t1"}, {"rpt", "R1"},     {"fieldname", "F1"},
                                                {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"},
                                                {"subpkgsize", "4"}};
  const std::string announced = a1->Post("client/readstreamdata.do", read);
  const size_t at = announced.find("pkgguid=");
  ASSERT_NE(at, std::string::npos) << announced;
  const std::string guid = announced.substr(at + 8, 38);
  auto part = [&](HttpClient& client) {
    return client.Post("client/downloadfile.do", {{"act", "download"}, {"guid", guid}, {"lackpkgindexs", "0"}});
  };
  for (int i = 0; i < 2; ++i) EXPECT_EQ(MessageOf(part(*b2)), "找不到分包:0");
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ResultOf(b2->Post("client/readstreamdata.do", read)), "OK");
  EXPECT_NE(part(*a1).find("SPLIT"), std::string::npos);
  const std::string bytes = part(*a1);
  EXPECT_NE(bytes.find("a1's"), std::string::npos) << bytes;
}

// What the server keeps between requests is its account's: another account's guid of joined
// parts or of a balance run names nothing, and an account keeps a bounded number of runs going.
TEST_F(TaskReachTest, WhatIsKeptBetweenRequestsIsItsAccountsAndBounded) {
  ASSERT_NE(JoinParts(*b2, kPartsGuid, NdtPackage("U1", {"U1"}, "b2's t1 parts")).find("COMBINED"), std::string::npos);
  EXPECT_EQ(MessageOf(a1->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", kPartsGuid}})),
            "msg=没有上报数据包!");
  a1->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kPartsGuid}, {"cancel", "true"}});
  EXPECT_EQ(ResultOf(b2->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", kPartsGuid}})),
            "OK");
  const FilePart balance{"ndtData", "U1.NDT", NdtPackage("U1", {"U1"}, "b2's balance")};
  const std::map<std::string, std::string> run{{"act", "getdata"}, {"taskid", "t1"}, {"bbh", "U1"}};
  // Runs going are never ended by later ones: past the account's bound a further run is refused.
  std::vector<std::string> ids;
  for (int i = 0; i < 16; ++i) {
    const std::string started = b2->Post("client/balance.do", run, &balance);
    const size_t at = started.find("processguid=");
    ASSERT_NE(at, std::string::npos) << started;
    ids.push_back(started.substr(at + 12, 38));
  }
  EXPECT_EQ(MessageOf(b2->Post("client/balance.do", run, &balance)), "正在进行的舍位平衡过多,请稍后再试!");
  EXPECT_EQ(FilesIn("balance").size(), 16u);
  auto query = [](HttpClient& client, const std::string& id) {
    return client.Post("client/balance.do", {{"act", "query"}, {"taskid", "t1"}, {"bbh", "U1"}, {"processguid", id}});
  };
  EXPECT_EQ(MessageOf(query(*a1, ids[5])), "找不到舍位平衡进程:" + ids[5]);
  EXPECT_NE(query(*b2, ids[0]).find("b2's balance"), std::string::npos);
  EXPECT_NE(query(*b2, ids[5]).find("b2's balance"), std::string::npos);
  EXPECT_EQ(FilesIn("balance").size(), 14u);
}

}  // namespace
}  // namespace report_server::testing
