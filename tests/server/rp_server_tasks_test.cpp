/*
 * Runs a TRpServer client against the loopback report server that the fixture starts afresh for
 * each test, and checks task lists, downloads, uploads and free queries. SetSwitch takes a server
 * path and the fields that change its answer, so broken and deflated replies go through the same
 * client calls as good ones. The _test/echo page sends a request back as text, which lets a test
 * read what the client posted. A file named c:\cache\t1.pkg in a call is c/cache/t1.pkg for
 * ReadLocal and WriteLocal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/exception.h"
#include "core/string_map.h"
#include "core/zlib_stream.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/http/http_session.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::ServerTest;

TEST_F(ServerTest, TheTaskListIsReadIntoRecords) {
  TServerTaskInfo first;
  ASSERT_TRUE(client->ListTask("u1", "secret", "", "", false, "", &first));
  ASSERT_EQ(client->Tasks().size(), 2u);
  EXPECT_EQ(first.id, "t1");
  EXPECT_EQ(first.caption, "Monthly");
  EXPECT_EQ(first.group, "g1");
  EXPECT_EQ(first.guid, "G-1");
  EXPECT_EQ(first.majorVersion, "2");
  EXPECT_EQ(first.minorVersion, "5");
  EXPECT_EQ(first.BbqType, 1);
  EXPECT_TRUE(first.canUploadSub);
  EXPECT_FALSE(first.outofdate);
  EXPECT_EQ(client->Tasks()[1].caption, "Yearly");

  TServerTaskInfo found;
  EXPECT_TRUE(client->FindTask("t2", &found));
  EXPECT_EQ(found.guid, "G-2");
  EXPECT_FALSE(client->FindTask("t9", nullptr));
}

TEST_F(ServerTest, TaskInfoOfAnUnlistedTaskAsksTheServerByGuidAndVersion) {
  TServerTaskInfo info;
  // The first argument joins guid and major version with a dot, so G-2.1 means t2. No list was
  // loaded before, so the record comes from the server and is then the one entry in Tasks().
  ASSERT_TRUE(client->GetTaskInfo("G-2.1", "", "u1", "secret", &info));
  EXPECT_EQ(info.id, "t2");
  EXPECT_EQ(client->Tasks().size(), 1u);
  EXPECT_FALSE(client->GetTaskInfo("G-9.1", "", "u1", "secret", &info));
}

TEST_F(ServerTest, ATaskPackageIsDownloadedIntoAFile) {
  LoginU1();
  client->DownloadTask("t1", "", "", "c:\\cache\\t1.pkg");
  // The length is given because the package has a zero byte at offset 3, where a plain literal
  // would end. The 15 counts the 6 leading bytes, the 8 of task-one and the literal's closing
  // zero, exactly as the fixture writes it.
  EXPECT_EQ(ReadLocal("c/cache/t1.pkg"), std::string("PKG\0\x01\x02task-one", 15));
  try {
    client->DownloadTask("nope", "", "", "c:\\cache\\nope.pkg");
    FAIL() << "unknown task downloaded";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "找不到任务:nope");
  }
  EXPECT_FALSE(vcl::FileExists("c:\\cache\\nope.pkg"));
}

TEST_F(ServerTest, ADeflatedTaskListReadsTheSame) {
  server->SetSwitch("client/listtask.jsp", "deflate=on");
  ASSERT_TRUE(client->ListTask("u1", "secret", "G-1", "2", true, "brelkin", nullptr));
  ASSERT_EQ(client->Tasks().size(), 1u);
  EXPECT_EQ(client->Tasks()[0].id, "t1");
}

TEST_F(ServerTest, EveryBrokenReplyIsAnErrorWithItsMessage) {
  struct Case {
    const char* switchFields;
    const char* message;
  } cases[] = {
      {"html=true", "服务器返回错误页面!"},
      {"malformed=noresult", "end of stream"},
      {"malformed=unterminated", "end of stream"},
      {"busy=true", "net busy!"},
      {"status=503", "HTTP ERROR:503  Service Unavailable"},
  };
  for (const Case& c : cases) {
    // A switch stays set between requests, so the last case's field is cleared before the next one
    // is set.
    server->SetSwitch("client/listtask.jsp", std::string("clear=1"));
    server->SetSwitch("client/listtask.jsp", c.switchFields);
    try {
      client->ListTask("u1", "secret", "", "", false, "", nullptr);
      ADD_FAILURE() << c.switchFields << " taken as success";
    } catch (const core::Exception& e) {
      // rfind from position 0 can match only at the start, so text after the expected message is
      // accepted.
      EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.switchFields << ": " << e.message();
    }
  }
}

// A failed save keeps the file an earlier download left and leaves no cut file beside it.
TEST_F(ServerTest, AZippedPayloadSavesWholeUpToTheInflateLimitAndFailsPastIt) {
  EXPECT_EQ(client->MaxInflatedBytes(), core::kMaxInflatedBytes);
  // The last flag asks for a zipped payload. It is off here, so this file gives both the expected
  // bytes and the size for the limits below.
  client->ListCodes("client/listcodes.do", "u1", "secret", "list", "regions", true, "", true,
                    true, false, "c:\\dl\\plain.txt");
  const std::string plain = ReadLocal("c/dl/plain.txt");
  ASSERT_GT(plain.size(), 20u);
  // The limit is inclusive: n bytes pass under a limit of n and fail under n - 1. The saving case
  // has to come first, because the failing ones check that the zipped.txt it wrote is still whole.
  struct Case {
    int64_t limit;
    bool saved;
  } cases[] = {{static_cast<int64_t>(plain.size()), true},
               {static_cast<int64_t>(plain.size()) - 1, false},
               {8, false}};
  for (const Case& c : cases) {
    client->SetMaxInflatedBytes(c.limit);
    std::string failure;
    try {
      client->ListCodes("client/listcodes.do", "u1", "secret", "list", "regions", true, "", true,
                        true, true, "c:\\dl\\zipped.txt");
    } catch (const core::Exception& e) {
      failure = e.message();
    }
    if (c.saved) {
      EXPECT_EQ(failure, "") << c.limit;
      EXPECT_EQ(ReadLocal("c/dl/zipped.txt"), plain) << c.limit;
    } else {
      EXPECT_EQ(failure, core::kInflateLimitMessage) << c.limit;
      EXPECT_EQ(ReadLocal("c/dl/zipped.txt"), plain) << c.limit;
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(text::LocalPath("c:\\dl")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plain.txt", "zipped.txt"}));
}

TEST_F(ServerTest, AnOldStyleUploadPostsThePackageAsMultipart) {
  LoginU1();
  WriteLocal("c/out/unit.NDT", "package bytes");
  client->UploadData("t1", "ds", "brelkin", "", "c:\\out\\unit.NDT");
  EXPECT_EQ(ReadLocal("server/received/1-unit.NDT"), "package bytes");
}

TEST_F(ServerTest, QueryPostsTheQueryPairsAndMissingTasksGiveNothing) {
  // Without the C++ escapes the query holds b=x\\y, and the server receives b=x\y: a doubled
  // backslash is reduced to one before the pairs are posted.
  std::string text = client->Query("_test/echo?a=1&b=x\\\\y", true);
  EXPECT_NE(text.find("method=POST"), std::string::npos);
  EXPECT_NE(text.find("a=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("b=x\\y\r\n"), std::string::npos);
  LoginU1();
  EXPECT_EQ(client->Query("client/downloadtask.jsp?taskid=zz", true), "");
  std::string raw = client->Query("client/needrelogin.jsp", false);
  EXPECT_EQ(raw, "ok");
}

// In these cases the outcome comes back in status and not as an exception: OK for a saved file,
// EXCEPTION with the url and the server's message when the request is refused, FAIL when the
// server cannot be reached.
TEST_F(ServerTest, RequestToFileReportsInsteadOfFailing) {
  LoginU1();
  core::TStringMap request("\r\n", "=");
  request.setValue("taskid", "t1");
  std::string status, message;
  client->RequestToFile("client/downloadtask.jsp", request, "", "c:\\rf\\pkg", &status, &message);
  EXPECT_EQ(status, "OK 成功下载!");
  EXPECT_EQ(ReadLocal("c/rf/pkg"), std::string("PKG\0\x01\x02task-one", 15));

  request.setValue("taskid", "zz");
  client->RequestToFile("client/downloadtask.jsp", request, "", "c:\\rf\\pkg", &status, &message);
  EXPECT_EQ(status.rfind("EXCEPTION url=client/downloadtask.jsp\r\n找不到任务:zz", 0), 0u);

  TRpServer unreachable;
  unreachable.SetServerUrl("http://127.0.0.1:1/");
  // The target exists beforehand, so the check below shows that a failed connection neither
  // empties nor removes it.
  WriteLocal("c/rf/keep", "kept");
  unreachable.RequestToFile("x.do", request, "", "c:\\rf\\keep", &status, &message);
  EXPECT_EQ(status.rfind("FAIL 无法访问url:x.do,", 0), 0u) << status;
  EXPECT_EQ(ReadLocal("c/rf/keep"), "kept");
  EXPECT_EQ(unreachable.ListPermissionForBbh("t1", "2026", "u", "0", "", true), "*");
  EXPECT_FALSE(unreachable.HasBbhData("t1", "2026", "u", "0", ""));
}

}  // namespace
}  // namespace tw::server

namespace tw::server {
namespace {

TEST_F(ServerTest, TheOldDownloadPadsAFourCharacterPeriod) {
  // With the echo page as the download source, the saved data file is the request itself. The
  // period 2026 goes out as 2026----, filled with dashes to eight characters.
  client->SetDownloadSourcePath("_test/echo");
  TDownLoadDataParam param;
  param.taskid = "t1";
  param.bbq = "2026";
  param.fn = "c:\\dl\\data.NDT";
  client->DownloadData(param);
  std::string sent = ReadLocal("c/dl/data.NDT");
  EXPECT_NE(sent.find("bbq=2026----\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("clienttype=brelkin\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("fromreports="), std::string::npos);
}

TEST_F(ServerTest, TheCatalogueRequestSendsOnlyItsFourFields) {
  // For listall the group name, top code and flags given here are dropped. The echoed request must
  // not contain even their field names.
  client->ListCodes("_test/echo", "u1", "secret", "listall", "ignored", true, "01", true, true,
                    false, "c:\\dl\\fields.txt");
  std::string sent = ReadLocal("c/dl/fields.txt");
  EXPECT_NE(sent.find("method=POST\r\n"), std::string::npos);
  for (const char* field : {"id=u1\r\n", "pwd=secret\r\n", "op=listall\r\n", "zip=false\r\n"})
    EXPECT_NE(sent.find(field), std::string::npos) << field;
  for (const char* field : {"code=", "topcode=", "listdata=", "includeself=", "recursive="})
    EXPECT_EQ(sent.find(field), std::string::npos) << field;
}

}  // namespace
}  // namespace tw::server
