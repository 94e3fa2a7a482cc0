// The head key that names the stored package an answer stands for ("latestmd5") is the server's
// word: an upload that carries one (bob's package naming alice's older one) is kept without it,
// on every upload road, so that a download answers no sender's claim and an upload built over
// the answer is taken.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "package_head.h"

namespace report_server::testing {
namespace {

constexpr const char* kClaimingPartsGuid = "{11111111-2222-3333-4444-555555555503}";

class ServerHeadKeysTest : public ReportServerTest {};

TEST_F(ServerHeadKeysTest, AnUploadKeepsNoHeadKeyOfTheServer) {
  Start();
  auto client = NewClient();
  Login(*client);
  struct Road {
    const char* name;
    std::string unit, key;
    enum { kForm, kJob, kParts } way;
  } roads[] = {
      {"upload", "U1", "latestmd5", Road::kForm},
      {"upload job", "U2", "LatestMD5", Road::kJob},
      {"upload job of parts", "U3", "latestmd5", Road::kParts},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    auto upload = [&](const std::string& package, const std::string& seen) {
      std::map<std::string, std::string> fields{{"taskid", "t1"}, {"seenmd5", seen}};
      if (road.way == Road::kForm) {
        const FilePart pkg{"pkg", "a.NDT", package};
        return ResultOf(client->Post("client/uploaddata.jsp", fields, &pkg));
      }
      fields["act"] = "upload";
      if (road.way == Road::kJob) {
        const FilePart fn{"fn", "a.NDT", package};
        return ResultOf(client->Post("client/uploaddata.do", fields, &fn));
      }
      SendPart(*client, kClaimingPartsGuid, 0, 1, package);
      client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kClaimingPartsGuid}});
      fields["pkgguid"] = kClaimingPartsGuid;
      return ResultOf(client->Post("client/uploaddata.do", fields));
    };
    const std::string older = Plain(road.unit, {Info("Dongfang"), Staff("86,\r\n")});
    ASSERT_EQ(upload(older, ""), "OK");
    // A package whose head claims to stand for the older one, as an answer of the server would.
    std::string claiming = Plain(road.unit, {Info("Dongfang"), Staff("87,\r\n")});
    claiming.insert(claiming.find("</head>"), road.key + "=" + Lower(Md5(older)) + "\r\n");
    ASSERT_EQ(upload(claiming, Md5(older)), "OK");
    // The client names what a download answers as the package it saw: the package a head names,
    // else the answer itself.
    const std::string answer =
        PackageOf(client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", road.unit}, {"bbq", "202601"}}));
    ASSERT_NE(answer.find("87,"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(Lower(Md5(older))), std::string::npos) << answer;
    const std::string named = HeadKey(PackageHeadKeys(answer), "latestmd5");
    EXPECT_EQ(upload(Plain(road.unit, {Info("Dongfang"), Staff("88,\r\n")}), named.empty() ? Md5(answer) : named), "OK");
  }
}

}  // namespace
}  // namespace report_server::testing
