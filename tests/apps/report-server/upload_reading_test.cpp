// The server reads an uploaded package once, as the client's loader reads it, and that one reading
// decides the units the sender must reach, what is taken out of its head, what is kept and what
// the index files it under: a line that only looks like the server's head key is no key and stays,
// and a package whose structure block and units disagree on its reports is refused whole, on
// every upload road. Another account's unit and its figures stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "received_package.h"
#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"

namespace report_server::testing {
namespace {

constexpr const char* kReadingPartsGuid = "{11111111-2222-3333-4444-555555555504}";

// A package of the unit whose head holds the lines given between the format identifier and the
// period; its records are the unit's.
std::string WithHeadLines(const std::string& unit, const std::string& lines, const std::vector<Report>& reports) {
  return "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\n" + lines + "format=txt\r\nbbq=202601\r\n</head>\r\n" +
         Body(unit, reports);
}

// The head a loader reads: what it raises, else its fields.
std::string LoadedHead(std::string_view package, bool withLatest = true) {
  tw::server::TPackageText text(package);
  tw::server::TDataPackageHead head;
  try {
    tw::server::ReadPackageHead(text, &head);
  } catch (const tw::core::Exception& e) {
    return std::string("raises ") + e.what();
  }
  std::string named;
  tw::core::loadValue(head.text, tw::server::kLatestPackageKey, &named);
  return (head.valid ? "valid" : "no head") + std::string(" unit=") + head.userid + " caption=" + head.caption +
         " bbq=" + head.bbq + " upid=" + head.upid + (withLatest ? " latest=" + named : "");
}

// The name its structure entry gives a report ("<report name=XXB type=...").
std::string ReportName(const Report& report) {
  const size_t at = report.entry.find("name=") + 5;
  return report.entry.substr(at, report.entry.find(' ', at) - at);
}

class UploadReadingTest : public ReportServerTest {
 protected:
  enum Way { kForm, kJob, kParts };
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"alice", "bob"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/units/t1/alice.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/bob.txt", "U2\tTwo\t0\t\r\n");
    Start();
    alice = LoginAs("alice");
    bob = LoginAs("bob");
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  // The reply to the package sent on the way given (in that many parts on the parts' way).
  std::string Upload(HttpClient& client, Way way, const std::string& package, int parts = 1) {
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    if (way == kForm) {
      const FilePart pkg{"pkg", "a.NDT", package};
      return client.Post("client/uploaddata.jsp", fields, &pkg);
    }
    fields["act"] = "upload";
    if (way == kJob) {
      const FilePart fn{"fn", "a.NDT", package};
      return client.Post("client/uploaddata.do", fields, &fn);
    }
    for (int part = 0; part < parts; ++part) SendPart(client, kReadingPartsGuid, part, parts, package);
    client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", kReadingPartsGuid}});
    fields["pkgguid"] = kReadingPartsGuid;
    return client.Post("client/uploaddata.do", fields);
  }
  std::string Download(HttpClient& client, const std::string& unit) {
    return PackageOf(client.Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", unit}, {"bbq", "202601"}}));
  }
  static constexpr Way kWays[] = {kForm, kJob, kParts};
  static const char* WayName(Way way) { return way == kForm ? "upload" : way == kJob ? "upload job" : "parts"; }
  std::unique_ptr<HttpClient> alice, bob;
};

// A head line that only looks like the server's key runs on into the next line's name to a
// loader: nothing goes from the head, the package is filed under the unit a loader reads (none
// at all for "latestmd5" before "userid=U2"), and what it holds still loads.
TEST_F(UploadReadingTest, ALineThatOnlyLooksLikeTheServersKeyStaysAndNamesNoUnit) {
  const std::string bobs = Plain("U2", {Info("Xibei"), Staff("3,\r\n")});
  ASSERT_EQ(ResultOf(Upload(*bob, kForm, bobs)), "OK");
  const std::string claim = "d41d8cd98f00b204e9800998ecf8427e";
  int round = 0;
  for (Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    ++round;
    // Alice's records, under a head whose unit line a stripped bare line would make U2's.
    const std::string asU2 = WithHeadLines("U1", "version=3.0\r\nlatestmd5\r\nuserid=U2\r\n",
                                           {Info("Dongfang"), Staff(std::to_string(round) + "00,\r\n")});
    EXPECT_EQ(LoadedHead(asU2), "valid unit= caption= bbq=202601 upid= latest=");
    const std::string reply = Upload(*alice, way, asU2);
    EXPECT_EQ(ResultOf(reply), "OK") << reply;
    // A request refused in between: alice's package naming U2 outright.
    EXPECT_NE(Upload(*alice, way, Plain("U2", {Info("Alice"), Staff("1,\r\n")})).find("无权访问单位:U2"), std::string::npos);
    // Bob's unit keeps his figures, its latest package his own.
    EXPECT_EQ(Download(*bob, "U2"), bobs);
    EXPECT_EQ(ResultOf(Upload(*bob, way, Plain("U2", {Info("Xibei"), Staff("3,\r\n")}))), "OK");

    // A caption line without "=" takes the key's line into its name: the version stays readable.
    const std::string captioned = WithHeadLines("U1", "caption\r\nlatestmd5=" + claim + "\r\nversion=3.0\r\nuserid=U1\r\n",
                                                {Info("Dongfang"), Staff(std::to_string(round) + "01,\r\n")});
    ASSERT_EQ(LoadedHead(captioned), "valid unit=U1 caption= bbq=202601 upid= latest=");
    EXPECT_EQ(ResultOf(Upload(*alice, way, captioned)), "OK");
    const std::string answer = Download(*alice, "U1");
    EXPECT_EQ(LoadedHead(answer), "valid unit=U1 caption= bbq=202601 upid= latest=") << answer.substr(0, 300);
    EXPECT_NE(answer.find(std::to_string(round) + "01,"), std::string::npos) << answer;
  }
}

// The index files a package under the reports its units carry, as the download gathers them: a
// package whose structure block lists a report its units do not carry, or whose units carry one
// it does not list, is refused whole with the reports named, and the unit's figures stay whole.
TEST_F(UploadReadingTest, APackageWhoseStructureAndUnitsDisagreeIsRefused) {
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("86,\r\n")});
  ASSERT_EQ(ResultOf(Upload(*alice, kForm, whole)), "OK");
  const std::string bobs = Plain("U2", {Info("Xibei"), Balance("7"), Staff("3,\r\n")});
  ASSERT_EQ(ResultOf(Upload(*bob, kForm, bobs)), "OK");
  // Listed, not carried: the balance sheet's entry over records of the staff table alone.
  std::string listed = Plain("U1", {Info("Dongfang"), Staff("87,\r\n")});
  listed.insert(listed.find("</structure>"), Balance("").entry);
  // Carried, not listed: the balance sheet's records without its entry.
  std::string carried = Plain("U1", {Info("Dongfang"), Balance("99"), Staff("88,\r\n")});
  carried.erase(carried.find(Balance("").entry), Balance("").entry.size());
  struct Case {
    const char* name;
    std::string package, text;
  } cases[] = {
      {"listed, not carried", listed, "数据包结构中的报表与数据中的报表不一致,数据中没有:ZCFZ!"},
      {"carried, not listed", carried, "数据包结构中的报表与数据中的报表不一致,结构中没有:ZCFZ!"},
      {"compressed, listed, not carried",
       Head("U1", "zip") + tw::server::DeflatePackageBytes(listed.substr(listed.find("<structure>"))),
       "数据包结构中的报表与数据中的报表不一致,数据中没有:ZCFZ!"},
  };
  const size_t kept = FilesIn("received").size();
  for (Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string reply = Upload(*alice, way, c.package);
      EXPECT_EQ(ResultOf(reply), "FAIL") << reply;
      EXPECT_NE(reply.find(c.text), std::string::npos) << reply;
      // Bob's upload in between is taken, and every figure of alice's unit is still there.
      EXPECT_EQ(ResultOf(Upload(*bob, way, bobs)), "OK");
      EXPECT_EQ(Download(*alice, "U1"), whole);
    }
  }
  EXPECT_EQ(FilesIn("received").size(), kept);
  // Agreeing, the same figures are taken, and the balance sheet still comes from the whole month.
  const std::string staff = Plain("U1", {Info("Dongfang"), Staff("89,\r\n")});
  ASSERT_EQ(ResultOf(Upload(*alice, kJob, staff)), "OK");
  const std::string answer = Download(*alice, "U1");
  EXPECT_NE(answer.find(Balance("150000").element), std::string::npos) << answer;
  EXPECT_NE(answer.find("89,"), std::string::npos) << answer;
}

// A package sent in parts whose cuts fall within its lines (a record line, the compressed
// stream, a head of LF line ends) is read as the whole they make: a record of a unit the sender
// does not reach is refused wherever it lies, that unit keeping its figures, and the sender's own
// figures are taken without the server's head key.
TEST_F(UploadReadingTest, APackageInPartsIsReadAsTheWholeTheyMake) {
  const std::string bobs = Plain("U2", {Info("Xibei"), Staff("3,\r\n")});
  ASSERT_EQ(ResultOf(Upload(*bob, kForm, bobs)), "OK");
  const std::string both = Body({{"U1", {Info("Dongfang"), Staff("5,\r\n")}}, {"U2", {Info("Alice"), Staff("6,\r\n")}}});
  for (int parts : {2, 3, 7}) {
    SCOPED_TRACE(parts);
    for (const std::string& package : {Head("U1", "txt") + both, Head("U1", "zip") + tw::server::DeflatePackageBytes(both)}) {
      const std::string reply = Upload(*alice, kParts, package, parts);
      EXPECT_NE(reply.find("无权访问单位:U2"), std::string::npos) << reply;
      EXPECT_EQ(Download(*bob, "U2"), bobs);
    }
    const std::string figure = std::to_string(parts) + "7,";
    const std::string head = "<head>\nID=" + std::string(tw::server::kDataPackageId) + "\nversion=3.0\nformat=txt\n" +
                       "LatestMD5=d41d8cd98f00b204e9800998ecf8427e\nuserid=U1\nbbq=202601\n</head>\n";
    const std::string own = head + Body("U1", {Info("Dongfang"), Staff(figure + "\r\n")});
    ASSERT_EQ(LoadedHead(own), "valid unit=U1 caption= bbq=202601 upid= latest=d41d8cd98f00b204e9800998ecf8427e");
    const std::string reply = Upload(*alice, kParts, own, parts);
    EXPECT_EQ(ResultOf(reply), "OK") << reply;
    const std::string answer = Download(*alice, "U1");
    EXPECT_EQ(LoadedHead(answer), "valid unit=U1 caption= bbq=202601 upid= latest=") << answer.substr(0, 300);
    EXPECT_NE(answer.find(figure), std::string::npos);
  }
}

// Heads made of lines a loader reads in many ways (keys, lines without "=", quoted values that
// run on, the server's key in any case) over structure blocks that list and units that carry
// any of the reports, plain and compressed: the server's reading agrees with the client's own
// package code on each.
TEST(UploadReadingDifferentialTest, TheServerReadsEveryPackageAsTheLoaderAndTheGatheringDo) {
  const std::string claim = "d41d8cd98f00b204e9800998ecf8427e";
  const std::vector<std::string> lines = {
      "userid=U1", "userid=U2", "caption=M", "caption", "latestmd5", "latestmd5=" + claim,
      "LatestMD5=" + claim, "caption=\"M\"latestmd5=" + claim, "caption=\"M\"", "upid=\"1", "x\"", "upid=2",
      "latestmd5=\"" + claim + "\r\nuserid=U2\"", "latestmd5=\"\"", "userid", "=U3", "latestmd5=" + claim + "\"upid=4"};
  const Report reports[] = {Info("Dongfang"), Balance("150000"), Staff("86,\r\n")};
  std::mt19937 random(20260116);
  int refused = 0, stripped = 0, loadable = 0;
  for (int round = 0; round < 800; ++round) {
    // The version line somewhere among the others, which may take it into theirs.
    std::vector<std::string> picked{"version=3.0"};
    for (int n = static_cast<int>(random() % 6); n > 0; --n)
      picked.insert(picked.begin() + static_cast<long>(random() % (picked.size() + 1)), lines[random() % lines.size()]);
    const bool zipped = random() % 2 == 0;
    std::string head = "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\n" + (zipped ? "format=zip\r\n" : "");
    for (const std::string& line : picked) head += line + (random() % 4 == 0 ? "\n" : "\r\n");
    head += "</head>\r\n";
    // Each report listed or not, carried or not; or no structure block at all.
    const bool structured = random() % 4 != 0;
    std::string structure = "<structure>\r\n", data = "<data>\r\n<user id=U1 name=U1 bbq=202601 type=0>\r\n";
    std::set<std::string> listed, carried;
    for (const Report& report : reports) {
      const std::string name = ReportName(report);
      if (random() % 3 != 0) {
        structure += report.entry;
        listed.insert(name);
      }
      if (random() % 3 != 0) {
        data += report.element;
        carried.insert(name);
      }
    }
    const std::string body = (structured ? structure + "</structure>\r\n" : std::string()) + data + "</user>\r\n</data>\r\n";
    const std::string package = head + (zipped ? tw::server::DeflatePackageBytes(body) : body);
    SCOPED_TRACE(package.substr(0, package.find("</head>")));
    std::optional<ReceivedPackage> read;
    try {
      read = ReadReceivedPackage(package);
    } catch (const PackageRefused& e) {
      ++refused;
      // Only a structure that lists other reports than the units carry is refused.
      ASSERT_TRUE(structured && listed != carried) << e.what();
      std::vector<std::string> unlisted, uncarried;
      for (const Report& report : reports) {
        const std::string name = ReportName(report);
        if (carried.count(name) && !listed.count(name)) unlisted.push_back(name);
        if (listed.count(name) && !carried.count(name)) uncarried.push_back(name);
      }
      EXPECT_EQ(e.what(), ReportsDisagreeText(unlisted, uncarried));
      continue;
    }
    const std::string loaded = LoadedHead(package, false);
    EXPECT_FALSE(structured && listed != carried && loaded.starts_with("valid"));
    // A loader reads every item of the kept head as it read the sent one, and no key of the
    // server; the index files the package under the unit a loader reads.
    EXPECT_EQ(LoadedHead(read->Bytes(), false), loaded);
    const std::string keptHead = LoadedHead(read->Bytes());
    EXPECT_TRUE(!keptHead.starts_with("valid") || keptHead.ends_with(" latest=")) << keptHead;
    if (read->Bytes() != package) ++stripped;
    EXPECT_EQ(read->Bytes().substr(read->Bytes().find("</head>")), package.substr(package.find("</head>")));
    if (!loaded.starts_with("valid")) continue;
    ++loadable;
    tw::server::TPackageText text(read->Bytes());
    tw::server::TDataPackageHead kept;
    tw::server::ReadPackageHead(text, &kept);
    EXPECT_EQ(read->unit, kept.userid);
    // The reports it is filed under are those a download gathers from it, and those a loader
    // loads from it (the reports its structure block lists, when it has one).
    tw::server::TLatestReports gathered;
    gathered.Add(read->Bytes());
    ASSERT_TRUE(read->reports.has_value());
    const std::set<std::string> filed(read->reports->begin(), read->reports->end());
    EXPECT_EQ(filed, std::set<std::string>(gathered.Reports().begin(), gathered.Reports().end()));
    EXPECT_EQ(filed, structured ? listed : carried);
  }
  // The generator reached every outcome.
  EXPECT_GT(refused, 0);
  EXPECT_GT(stripped, 0);
  EXPECT_GT(loadable, 200);
}

}  // namespace
}  // namespace report_server::testing
