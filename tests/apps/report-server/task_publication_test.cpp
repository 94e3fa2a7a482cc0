// A package names the publication of its task it was built on (the MD5 of the task's package):
// the server stores it only while it lists that publication, on each upload road, whatever the
// sender checked; a package that names none is taken as before. The task list names each task's
// publication, and answers an account only the tasks it has units in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>

#include "apps/report-server/report_server_fixture.h"
#include "server/packages/publication_field.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

std::string Package(const std::string& text) {
  return "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\n" + text + "\r\n</user>\r\n</data>\r\n";
}

class TaskPublicationTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Publish("first publication");
    Start();
    client = NewClient();
    ASSERT_EQ(ResultOf(Login(*client)), "OK");
  }
  // The task published with a package of those bytes; answers the publication's name.
  std::string Publish(const std::string& package) {
    WriteLocal("server/tasks/t1/package", package);
    return Md5(package);
  }
  // The upload of a package on a road, naming the publication and the package it was built on
  // when they are given; answers the reply.
  std::string Upload(const std::string& road, const std::string& text, const std::string& publication,
                     const std::string& seen = {}) {
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    if (!publication.empty()) fields[tw::server::kPublicationField] = publication;
    if (!seen.empty()) fields["seenmd5"] = seen;
    if (road == "job") {
      fields["act"] = "upload";
      const FilePart fn{"fn", "U1.NDT", Package(text)};
      return client->Post("client/uploaddata.do", fields, &fn);
    }
    const FilePart pkg{"pkg", "U1.NDT", Package(text)};
    return client->Post("client/uploaddata.jsp", fields, &pkg);
  }
  std::string Held() {
    return client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601--"}});
  }
  std::unique_ptr<HttpClient> client;
};

// After the task is published again, a package of the earlier publication sent straight to the
// server is refused with the reason and nothing of it is kept, on the single request and on the
// submit job, built on the unit's latest figures or on figures replaced since (never offered to be
// merged with figures of the new shape); one of the listed publication, and one that names none,
// are stored.
TEST_F(TaskPublicationTest, APackageOfAnEarlierPublicationIsRefusedWhateverItsSenderChecked) {
  for (const std::string road : {"single", "job"}) {
    SCOPED_TRACE(road);
    const std::string first = Publish("first publication of " + road);
    ASSERT_EQ(ResultOf(Upload(road, "first-" + road, first)), "OK");
    const std::string second = Publish("second publication of " + road);
    // Named in the list as the server writes a package's identity: lower-case hex.
    std::string listed = second;
    for (char& c : listed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(client->Post("client/listtask.jsp", {}).find(std::string(tw::server::kListedPackageField) + "=" + listed),
              std::string::npos);
    const size_t received = FilesIn("received").size();
    for (const std::string& seen : {std::string(), Md5("figures replaced since")}) {
      const std::string refused = Upload(road, "earlier-" + road, first, seen);
      EXPECT_EQ(ResultOf(refused), "FAIL");
      EXPECT_NE(refused.find(tw::server::kOtherPublicationRefused), std::string::npos) << refused;
      EXPECT_EQ(FilesIn("received").size(), received);
      EXPECT_NE(Held().find("first-" + road), std::string::npos);
      EXPECT_EQ(Held().find("earlier-" + road), std::string::npos);
    }
    ASSERT_EQ(ResultOf(Upload(road, "listed-" + road, second)), "OK");
    EXPECT_NE(Held().find("listed-" + road), std::string::npos);
    ASSERT_EQ(ResultOf(Upload(road, "unnamed-" + road, "")), "OK");
    EXPECT_NE(Held().find("unnamed-" + road), std::string::npos);
  }
}

// A file of the task rewritten in place at its size, its written time then set back (as a copy
// that keeps times leaves it), is known by what it holds: the list names the new publication and
// the new caption at once.
TEST_F(TaskPublicationTest, AFileRewrittenInPlaceWithItsTimeSetBackIsReadAgain) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const struct {
    const char* file;
    std::string before, after, listedBefore, listedAfter;
  } cases[] = {
      {"tasks/t1/package", "publication one", "publication two",
       std::string(tw::server::kListedPackageField) + "=" + lower(Md5("publication one")),
       std::string(tw::server::kListedPackageField) + "=" + lower(Md5("publication two"))},
      {"tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\n", "caption=Weekly!\r\nguid=G-1\r\n", "caption=Monthly",
       "caption=Weekly!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = serverRoot() + "/" + c.file;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
    EXPECT_NE(client->Post("client/listtask.jsp", {}).find(c.listedBefore), std::string::npos);
    struct stat was {};
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.after;
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string listed = client->Post("client/listtask.jsp", {});
    EXPECT_NE(listed.find(c.listedAfter), std::string::npos) << listed;
  }
}

// A task taken off the list takes no package that names a publication of it.
TEST_F(TaskPublicationTest, ATaskNoLongerListedTakesNoPackageOfAPublication) {
  const std::string publication = Publish("first publication");
  std::filesystem::remove(serverRoot() + "/tasks/t1/task.txt");
  const std::string refused = Upload("single", "withdrawn", publication);
  EXPECT_NE(refused.find(tw::server::kOtherPublicationRefused), std::string::npos) << refused;
  EXPECT_EQ(Held().find("withdrawn"), std::string::npos);
}

// The list answers u1 the task it reports in, by its session and by its password, and answers
// u2, who has no unit in it, nothing of it: neither its id, nor its caption, nor its date.
TEST_F(TaskPublicationTest, TheTaskListAnswersAnAccountOnlyTheTasksItReaches) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
  WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\npublishDate=2026-02-01\r\n");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t2", "u2", {"U5"});
  auto bySession = NewClient();
  ASSERT_EQ(ResultOf(bySession->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "other"}, {"taskid", "t2"}})), "OK");
  const struct {
    std::string name, reply;
    bool t1, t2;
  } cases[] = {
      {"u1 by session", client->Post("client/listtask.jsp", {}), true, false},
      {"u1 by password", NewClient()->Post("client/listtask.jsp", {{"id", "u1"}, {"pw", "secret"}}), true, false},
      {"u2 by session", bySession->Post("client/listtask.jsp", {}), false, true},
      {"u2 by password", NewClient()->Post("client/listtask.jsp", {{"id", "u2"}, {"pw", "other"}}), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResultOf(c.reply), "OK");
    EXPECT_EQ(c.reply.find("id=t1\r\n") != std::string::npos, c.t1);
    EXPECT_EQ(c.reply.find("Monthly") != std::string::npos, c.t1);
    EXPECT_EQ(c.reply.find("id=t2\r\n") != std::string::npos, c.t2);
    EXPECT_EQ(c.reply.find("Yearly") != std::string::npos, c.t2);
    EXPECT_EQ(c.reply.find("2026-02-01") != std::string::npos, c.t2);
  }
}

}  // namespace
}  // namespace report_server::testing
