// Data fetches from the loopback report server: the task's cache sends its queued keys in one
// "client/qs.do" request and reads one value per key back.
#include "server/qs_requester.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/task/calc/qs_cache.h"
#include "platform/win/answers.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::ServerTest;

constexpr const char* kTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
// A unit id that would break a query whose values were not escaped.
constexpr const char* kOddUnit = "甲 2&bbhid=U1";

class QsRequesterTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      shown.push_back(q.text);
      return 0;
    });
    WriteLocal(std::string("server/qset/") + kTaskId + "/$qs.txt",
               "销售额\t202401--\th\tg\tU1\t100\r\n"
               "名称\t202401--\t\t\t甲 2&bbhid=U1\t甲\t乙\r\n"
               "销售额\t202401--\th\tg\tU2\t200\r\n");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), kTaskId, "u1", {"U1", "U2", kOddUnit});
    requester = std::make_unique<TRpServerQsRequester>(*client);
    cache.SetRequester(requester.get());
    cache.SetContext(kTaskId, "1", "202401--", kOddUnit, "0");
  }
  void TearDown() override {
    win::SetAnswerProvider(previous_);
    ServerTest::TearDown();
  }

  std::unique_ptr<TRpServerQsRequester> requester;
  model::TQsCache cache;
  std::vector<std::string> shown;

 private:
  win::AnswerProvider previous_;
};

TEST_F(QsRequesterTest, QueuedKeysAreAnsweredInOneRequest) {
  LoginU1();
  cache.GetValue("销售额", "202401--", "h", "g", "U1");
  cache.GetValue("名称", "202401--", "", "", kOddUnit);
  cache.GetValue("未知", "202401--", "", "", "U1");
  EXPECT_TRUE(cache.FetchPending());
  EXPECT_EQ(cache.GetValue("销售额", "202401--", "h", "g", "U1"), "100");
  EXPECT_EQ(cache.GetValue("名称", "202401--", "", "", kOddUnit), "甲\t乙");
  EXPECT_EQ(cache.GetValue("未知", "202401--", "", "", "U1"), "");
  EXPECT_TRUE(shown.empty());
  // Outside collecting a new key is asked on its own.
  cache.SetCollecting(false);
  EXPECT_EQ(cache.GetValue("销售额", "202401--", "h", "g", "U2"), "200");
}

TEST_F(QsRequesterTest, AFailedRequestIsShownAndLeavesEmptyValues) {
  cache.GetValue("销售额", "202401--", "h", "g", "U1");
  EXPECT_TRUE(cache.FetchPending());  // not logged in
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("未登录或登录已超时!"), std::string::npos);
  EXPECT_EQ(cache.GetValue("销售额", "202401--", "h", "g", "U1"), "");
  std::string reply = "x";
  requester->Execute(nullptr, "Other", reply);
  EXPECT_EQ(reply, "");
  EXPECT_FALSE(requester->GetCommandState(nullptr, "Other"));
}

}  // namespace
}  // namespace tw::server
