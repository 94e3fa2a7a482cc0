// The bytes the server holds for replies count from when a reply is made, not once it is made:
// many accounts asking many downloads of large packages at once are answered whole, each, while
// the server's memory stays near its bound of bytes held for replies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "support/report_server_process.h"

namespace report_server::testing {
namespace {

constexpr size_t kMiB = 1u << 20;

TEST_F(ReportServerTest, ManyLargeDownloadsAtOnceStayWithinTheBytesHeldForReplies) {
  if (!kMemoryFiguresHold) GTEST_SKIP() << "memory figures do not hold under the address checker";
  constexpr int kAccounts = 5, kEach = 5;
  constexpr size_t kHeld = 64 * kMiB, kPackage = 6 * kMiB;
  std::vector<std::string> packages;
  for (int a = 1; a <= kAccounts; ++a) {
    const std::string unit = "U" + std::to_string(a);
    if (a > 1) tw::testing::ReportServerProcess::AddUser(serverRoot(), "u" + std::to_string(a), "secret", unit);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u" + std::to_string(a), {unit});
    std::string rows;
    while (rows.size() < kPackage) rows += std::to_string(100000 + rows.size() % 899999) + ",\r\n";
    packages.push_back(Plain(unit, {Info("Unit " + unit), Staff(rows)}));
  }
  Start({{"--held-bytes", std::to_string(kHeld)}});
  // Each account's five clients, logged in, the first sending the account's package.
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int a = 0; a < kAccounts; ++a)
    for (int i = 0; i < kEach; ++i) {
      clients.push_back(NewClient());
      ASSERT_EQ(ResultOf(clients.back()->Post("client/logintask.jsp",
                                              {{"id", "u" + std::to_string(a + 1)}, {"pw", "secret"}, {"taskid", "t1"}})),
                "OK");
      if (i > 0) continue;
      const FilePart pkg{"pkg", "U.NDT", packages[a]};
      ASSERT_EQ(ResultOf(clients.back()->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
    }
  const long peakBefore = ServerKiB("VmHWM"), residentBefore = ServerKiB("VmRSS");
  ASSERT_GT(residentBefore, 0);
  // All asking at once.
  std::vector<std::string> replies(kAccounts * kEach);
  std::vector<std::thread> askers;
  for (int a = 0; a < kAccounts; ++a)
    for (int i = 0; i < kEach; ++i)
      askers.emplace_back([&, a, i] {
        replies[a * kEach + i] =
            clients[a * kEach + i]->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U" + std::to_string(a + 1)}});
      });
  for (std::thread& t : askers) t.join();
  for (int a = 0; a < kAccounts; ++a)
    for (int i = 0; i < kEach; ++i) {
      const std::string& reply = replies[a * kEach + i];
      EXPECT_EQ(ResultOf(reply), "OK") << MessageOf(reply);
      EXPECT_TRUE(PackageOf(reply) == packages[a]) << "account " << a + 1 << ", download " << i;
    }
  // Near the bound: what the replies' copies take once counted from their making, and the
  // allocator's own slack, never the 25 replies' copies at once.
  const long grown = ServerKiB("VmHWM") - std::max(peakBefore, residentBefore);
  EXPECT_LT(grown, static_cast<long>(2 * kHeld / 1024)) << "KiB above the level before";
}

}  // namespace
}  // namespace report_server::testing
