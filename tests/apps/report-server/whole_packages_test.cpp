// An upload is read whole before it is answered: a package cut short (in its head, in its
// compressed body, in its text) or damaged on its way is refused in words that say so, on every
// upload road and over HTTP and HTTPS alike; nothing of it is stored, and the unit's latest stays
// the whole package sent before. A package stored whole and damaged on the server's disk later is
// never answered as figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"
#include "server/packages/data_package_format.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWholePartsGuid = "{11111111-2222-3333-4444-555555555507}";

// A package of U1 whose balance sheet holds the figure.
std::vector<Report> Figures(const std::string& figure) { return {Info("Dongfang"), Balance(figure), Staff("86,\r\n")}; }

// The bytes with the one at the given place changed.
std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
  return bytes;
}

class WholePackagesTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  enum Way { kForm, kJob, kParts };
  void SetUp() override {
    ReportServerTest::SetUp();
    Serve();
  }
  // Starts the server on its folder and logs the client in.
  void Serve() {
    const bool https = GetParam();
    const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
    if (https) {
      tw::server::testing::WriteSelfSignedCertificate(cert, key);
      Start({{"--test-switches", "--cert", cert, "--key", key}});
    } else {
      Start();
    }
    client = std::make_unique<HttpClient>(server->url(https));
    if (https) client->TrustCertificate(cert);
    ASSERT_EQ(ResultOf(Login(*client)), "OK");
  }
  // The reply to the package sent on the way given.
  std::string Upload(Way way, const std::string& package) {
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    if (way == kForm) {
      const FilePart pkg{"pkg", "a.NDT", package};
      return client->Post("client/uploaddata.jsp", fields, &pkg);
    }
    fields["act"] = "upload";
    if (way == kJob) {
      const FilePart fn{"fn", "a.NDT", package};
      return client->Post("client/uploaddata.do", fields, &fn);
    }
    for (int part = 0; part < 2; ++part) SendPart(*client, kWholePartsGuid, part, 2, package);
    client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kWholePartsGuid}});
    fields["pkgguid"] = kWholePartsGuid;
    return client->Post("client/uploaddata.do", fields);
  }
  std::string Download() {
    return client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}});
  }
  static const char* WayName(Way way) { return way == kForm ? "upload" : way == kJob ? "upload job" : "parts"; }
  std::unique_ptr<HttpClient> client;
};

TEST_P(WholePackagesTest, APackageThatIsNotWholeIsRefusedAndTheLatestStays) {
  const std::string first = Zipped("U1", Figures("500000"));
  ASSERT_EQ(ResultOf(Upload(kForm, first)), "OK");
  const std::string plain = Plain("U1", Figures("600000")), zipped = Zipped("U1", Figures("600000"));
  const size_t head = Head("U1", "zip").size(), body = zipped.size() - head;
  const size_t values = plain.find("600000,") + 3;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"head cut before its unit", plain.substr(0, plain.find("userid="))},
      {"head cut before its end", plain.substr(0, plain.find("</head>"))},
      {"the head alone", plain.substr(0, plain.find("</head>") + 9)},
      {"compressed body cut in its middle", zipped.substr(0, head + body / 2)},
      {"compressed body cut in its checksum", zipped.substr(0, zipped.size() - 2)},
      {"text cut inside the balance sheet's values line", plain.substr(0, values)},
      {"text cut before its data block ends", plain.substr(0, plain.rfind("</data>"))},
      {"a byte of the compressed body changed", Flipped(zipped, head + body / 2)},
      {"a byte of the checksum changed", Flipped(zipped, zipped.size() - 1)},
  };
  const std::vector<std::string> kept = FilesIn("received");
  for (Way way : {kForm, kJob, kParts}) {
    SCOPED_TRACE(WayName(way));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string reply = Upload(way, c.bytes);
      EXPECT_EQ(ResultOf(reply), "FAIL") << reply;
      EXPECT_NE(reply.find("数据包不完整或已损坏，服务器没有保存:"), std::string::npos) << reply;
      EXPECT_EQ(PackageOf(Download()), first);
    }
  }
  EXPECT_EQ(FilesIn("received"), kept);
  // Whole, either form is taken on every road, and is the unit's latest.
  int round = 0;
  for (Way way : {kForm, kJob, kParts}) {
    SCOPED_TRACE(WayName(way));
    for (const std::string& figure : {"6" + std::to_string(round), "7" + std::to_string(round)}) {
      const std::string whole = figure[0] == '6' ? Plain("U1", Figures(figure)) : Zipped("U1", Figures(figure));
      const std::string reply = Upload(way, whole);
      ASSERT_EQ(ResultOf(reply), "OK") << reply;
      EXPECT_EQ(PackageOf(Download()), whole);
    }
    ++round;
  }
}

// A package stored whole and cut on the server's disk afterwards fails the download with the
// reason, whether it was read when it came or is indexed again at a start.
TEST_P(WholePackagesTest, APackageCutOnTheServersDiskIsNeverAnsweredAsFigures) {
  ASSERT_EQ(ResultOf(Upload(kForm, Zipped("U1", Figures("500000")))), "OK");
  const std::string latest = Zipped("U1", Figures("600000"));
  ASSERT_EQ(ResultOf(Upload(kJob, latest)), "OK");
  std::string stored;
  for (const std::string& name : FilesIn("received"))
    if (fs::is_regular_file(serverRoot() + "/received/" + name) && ReadLocal("server/received/" + name) == latest)
      stored = "server/received/" + name;
  ASSERT_FALSE(stored.empty());
  // Cut within its compressed structure: a start that indexes it again cannot tell its reports.
  const std::string cut = latest.substr(0, Head("U1", "zip").size() + 12);
  WriteLocal(stored, cut);
  // Its receipt names the bytes it holds now, as it would have named a package cut on its way.
  const std::string receipt = "server/receipts/" + stored.substr(stored.rfind('/') + 1, stored.find('-') - stored.rfind('/') - 1) + ".txt";
  std::string lines = ReadLocal(receipt);
  const size_t md5 = lines.find("md5=") + 4;
  lines.replace(md5, 32, Lower(Md5(cut)));
  WriteLocal(receipt, lines);
  for (bool indexedAgain : {false, true}) {
    SCOPED_TRACE(indexedAgain ? "indexed again" : "read when it came");
    if (indexedAgain) {
      server.reset();
      fs::remove(serverRoot() + "/index.db");
      fs::remove(serverRoot() + "/index.db-wal");
      Serve();
    }
    const std::string reply = Download();
    EXPECT_EQ(ResultOf(reply), "FAIL") << reply;
    EXPECT_NE(reply.find("无法读取"), std::string::npos) << reply;
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WholePackagesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace report_server::testing
