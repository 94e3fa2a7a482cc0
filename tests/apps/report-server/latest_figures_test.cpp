// A unit's download answers the latest figures of every report the server holds for the unit and
// period: a client sends only the reports it changed, so each report comes from the newest
// package that carries it, on the single download, the download job and in a batch. The answer
// is one data package whose head names the unit's latest package, which an upload built over it
// names as the package it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server/packages/data_package_format.h"

namespace report_server::testing {
namespace {

std::string Head(const std::string& unit, const std::string& format) {
  return "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=" + format +
         "\r\nuserid=" + unit + "\r\nbbq=202601\r\nbbhcount=1\r\n</head>\r\n";
}

// A report of a package: its structure entry and its element.
struct Report {
  std::string entry, element;
};

Report Info(const std::string& name) {
  return {"<report name=XXB type=xxb>\r\nhash=1\r\ncells=NAME/C/20/1\r\n</report>\r\n",
          "<report name=XXB type=xxb shtag=0>\r\n" + name + ",\r\n</report>\r\n"};
}
// A fixed report with a memo whose text looks like the end of the report and of the unit: it
// is passed over by its length.
Report Balance(const std::string& figure) {
  const std::string memo = "note\r\n</report>\r\n</user>\r\n";
  return {"<report name=ZCFZ type=basic>\r\nhash=2\r\ncells=C4/N/12/1,M1/M/100/2\r\n</report>\r\n",
          "<report name=ZCFZ type=basic shtag=0>\r\n" + figure + ",\r\n<cell name=M1 length=" +
              std::to_string(memo.size()) + ">\r\n" + memo + "\r\n</cell>\r\n</report>\r\n"};
}
Report Staff(const std::string& rows) {
  return {"<report name=ZGRS type=planar>\r\nhash=3\r\ncells=A3/N/12/1\r\n</report>\r\n",
          "<report name=ZGRS type=planar>\r\n" + rows + "</report>\r\n"};
}

std::string Body(const std::string& unit, const std::vector<Report>& reports) {
  std::string structure = "<structure>\r\n", data = "<data>\r\n<user id=" + unit + " name=" + unit + " bbq=202601 type=0>\r\n";
  for (const Report& r : reports) {
    structure += r.entry;
    data += r.element;
  }
  return structure + "</structure>\r\n" + data + "</user>\r\n</data>\r\n";
}
std::string Plain(const std::string& unit, const std::vector<Report>& reports) {
  return Head(unit, "txt") + Body(unit, reports);
}
std::string Zipped(const std::string& unit, const std::vector<Report>& reports) {
  return Head(unit, "zip") + tw::server::DeflatePackageBytes(Body(unit, reports));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class LatestFiguresTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Start();
    client = NewClient();
    Login(*client);
  }
  std::string Upload(const std::string& package, const std::string& seen = {}) {
    const FilePart pkg{"pkg", "U.NDT", package};
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    if (!seen.empty()) fields["seenmd5"] = seen;
    return ResultOf(client->Post("client/uploaddata.jsp", fields, &pkg));
  }
  // The package a download answered; "" when it answered none.
  static std::string Package(const std::string& reply) {
    const size_t at = reply.find("<detail>\r\n");
    return ResultOf(reply) != "OK" || at == std::string::npos ? "" : reply.substr(at + 10);
  }
  std::unique_ptr<HttpClient> client;
};

TEST_F(LatestFiguresTest, EveryReportComesFromTheNewestPackageThatCarriesIt) {
  // The month whole (compressed), then the staff numbers alone with the unit's details, twice;
  // another unit meanwhile.
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("86,\r\n")});
  const std::string staff = Plain("U1", {Info("Dongfang Co"), Staff("87,\r\n")});
  const std::string again = Plain("U1", {Info("Dongfang Ltd"), Staff("88,\r\n")});
  ASSERT_EQ(Upload(whole), "OK");
  ASSERT_EQ(Upload(Plain("U2", {Info("Xibei"), Balance("7"), Staff("3,\r\n")})), "OK");
  ASSERT_EQ(Upload(staff, Md5(whole)), "OK");
  ASSERT_EQ(Upload(again, Md5(staff)), "OK");

  // The balance sheet of the whole month, the details and staff numbers of the last package, in
  // the order the month gave them, under the last package's head that names it.
  const std::string head = Head("U1", "txt");
  const std::string expected =
      head.substr(0, head.find("</head>")) + "latestmd5=" + Lower(Md5(again)) + "\r\n</head>\r\n" +
      "<structure>\r\n" + Info("").entry + Balance("").entry + Staff("").entry + "</structure>\r\n" +
      "<data>\r\n<user id=U1 name=U1 bbq=202601 type=0>\r\n" + Info("Dongfang Ltd").element +
      Balance("150000").element + Staff("88,\r\n").element + "</user>\r\n</data>\r\n";
  struct Path {
    const char* name;
    std::string path;
    std::map<std::string, std::string> fields;
  } paths[] = {
      {"single download", "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}}},
      {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", "U1,0"}, {"bbq", "202601"}}},
      {"no unit named: the account's latest", "client/downloaddata.jsp", {{"taskid", "t1"}, {"bbq", "202601"}}},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Package(client->Post(p.path, p.fields)), expected);
  }

  // In a batch each unit comes with its latest figures; the merged head names no one package.
  const std::string batch = Package(client->Post(
      "client/downloaddata.do",
      {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", "U1,0\r\nU2,0"}, {"bbq", "202601"}}));
  const std::string u1 = expected.substr(expected.find("<user "), expected.find("</data>") - expected.find("<user "));
  EXPECT_NE(batch.find(u1), std::string::npos) << batch;
  EXPECT_NE(batch.find("<user id=U2"), std::string::npos) << batch;
  EXPECT_EQ(batch.find("latestmd5"), std::string::npos) << batch;

  // An upload built over the answer names the package its head names: it is the unit's latest.
  EXPECT_EQ(Upload(Plain("U1", {Info("Dongfang"), Staff("89,\r\n")}), Lower(Md5(again))), "OK");
}

TEST_F(LatestFiguresTest, ALatestPackageThatCarriesEveryReportIsAnsweredAsStored) {
  const std::string staff = Plain("U1", {Info("Dongfang"), Staff("87,\r\n")});
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("88,\r\n")});
  ASSERT_EQ(Upload(staff), "OK");
  ASSERT_EQ(Upload(whole, Md5(staff)), "OK");
  EXPECT_EQ(Package(client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}})),
            whole);
}

}  // namespace
}  // namespace report_server::testing
