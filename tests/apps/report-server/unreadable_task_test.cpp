// A task whose files the server cannot look at for a while (the disk failing its looks) is said
// as such, on every road that asks about it, over HTTP and HTTPS: an upload naming the listed
// publication is neither taken nor called built on another publication, a log-in is not told the
// task does not exist, the task list does not leave it out; each tells her to try again, and
// does, once the task can be read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"
#include "server/packages/publication_field.h"

namespace report_server::testing {
namespace {

constexpr const char* kTaskUnreadable = "服务器无法读取任务,请稍后再试!";

class UnreadableTaskTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
    WriteLocal("server/tasks/t1/package", "the task's package");
    failing_ = root() + "/looks-fail";
    std::vector<std::string> arguments{"--test-switches"};
    if (GetParam()) {
      cert_ = root() + "/cert.pem";
      const std::string key = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert_, key);
      arguments.insert(arguments.end(), {"--cert", cert_, "--key", key});
    }
    // Every look at the task's files fails while the test says so.
    Start({arguments, 0, {}, {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_FAIL_STAT", "/tasks/t1/"}, {"TW_FAIL_WHILE", failing_}}});
  }
  std::unique_ptr<HttpClient> Client() const {
    auto client = std::make_unique<HttpClient>(server->url(GetParam()));
    if (GetParam()) client->TrustCertificate(cert_);
    return client;
  }
  std::string LogIn(HttpClient& client) const {
    return client.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
  }
  // An upload of U1's figures on a road, built on the task's listed publication.
  static std::string Upload(HttpClient& client, const std::string& road, const std::string& figures) {
    const std::string package =
        "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\n" + figures + "\r\n</user>\r\n</data>\r\n";
    std::map<std::string, std::string> fields{{"taskid", "t1"}, {tw::server::kPublicationField, Md5("the task's package")}};
    if (road == "job") {
      fields["act"] = "upload";
      const FilePart fn{"fn", "U1.NDT", package};
      return client.Post("client/uploaddata.do", fields, &fn);
    }
    const FilePart pkg{"pkg", "U1.NDT", package};
    return client.Post("client/uploaddata.jsp", fields, &pkg);
  }
  void LooksFail(bool fail) const {
    if (fail) std::ofstream(failing_) << "now";
    else std::remove(failing_.c_str());
  }
  std::string failing_, cert_;
};

TEST_P(UnreadableTaskTest, IsSaidAsSuchNeverAsAnotherPublicationOrNoTask) {
  auto her = Client();
  ASSERT_EQ(ResultOf(LogIn(*her)), "OK");
  for (const std::string road : {"single", "job"}) {
    SCOPED_TRACE(road);
    const size_t received = FilesIn("received").size();
    LooksFail(true);
    const std::string refused = Upload(*her, road, "figures-" + road);
    EXPECT_EQ(ResultOf(refused), "FAIL") << refused;
    EXPECT_NE(refused.find(kTaskUnreadable), std::string::npos) << refused;
    EXPECT_EQ(refused.find(tw::server::kOtherPublicationRefused), std::string::npos) << refused;
    EXPECT_EQ(FilesIn("received").size(), received);
    // At log-in the same: her page is not told the task is gone.
    auto again = Client();
    const std::string login = LogIn(*again);
    EXPECT_EQ(ResultOf(login), "FAIL") << login;
    EXPECT_EQ(MessageOf(login), kTaskUnreadable);
    // Nor does the list leave the task out, as one withdrawn.
    const std::string list = her->Post("client/listtask.jsp", {});
    EXPECT_EQ(MessageOf(list), kTaskUnreadable) << list;
    EXPECT_EQ(list.find("id=t1"), std::string::npos) << list;
    // Tried again once the task can be read, all go through.
    LooksFail(false);
    EXPECT_NE(her->Post("client/listtask.jsp", {}).find("id=t1\r\n"), std::string::npos);
    EXPECT_EQ(ResultOf(LogIn(*again)), "OK");
    const std::string taken = Upload(*her, road, "figures-" + road);
    EXPECT_NE(taken.find("OK"), std::string::npos) << taken;
    EXPECT_EQ(taken.find(kTaskUnreadable), std::string::npos) << taken;
  }
  EXPECT_EQ(FilesIn("received").size(), 2u);
}

// Another task whose files cannot be looked at is none of the list's business for an account
// that has no unit in it, least of all a list asking for her own task alone (as her program asks
// before each submission): she is given her task, never told to try again for a task she does not
// reach.
TEST_P(UnreadableTaskTest, AnotherTaskUnreadableLeavesHerOwnTaskListed) {
  WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\n");
  WriteLocal("server/tasks/t2/package", "the other task's package");
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t2", "u2", {"B1"});
  auto bob = Client();
  const std::string login = bob->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t2"}});
  ASSERT_EQ(ResultOf(login), "OK") << login;
  LooksFail(true);
  const std::string own = bob->Post("client/listtask.jsp", {{"guid", "G-2"}, {"majorVersion", "1"}});
  EXPECT_NE(own.find("id=t2\r\n"), std::string::npos) << own;
  const std::string all = bob->Post("client/listtask.jsp", {});
  EXPECT_NE(all.find("id=t2\r\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("t1"), std::string::npos) << all;
  LooksFail(false);
}

INSTANTIATE_TEST_SUITE_P(Plain, UnreadableTaskTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, UnreadableTaskTest, ::testing::Values(true));

}  // namespace
}  // namespace report_server::testing
