// The download job against the loopback report server: a package the submit job sent comes back
// byte for byte, whole or in parts.
#include "server/packages/new_download_data.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/new_upload_data.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/disk_stand_in.h"
#include "support/pair_forms.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using testing::ServerTest;

// A package whose head names the unit and the period, then bytes of every value.
std::string Package(size_t filler) {
  std::string s = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nuserid=0101\r\nbbq=202601\r\n</head>\r\n";
  for (size_t i = 0; i < filler; ++i) s += static_cast<char>(i % 256);
  return s;
}

class NewDownloadDataTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    core::ForceDir("c:\\pk");
    core::ForceDir("c:\\dl");
    LoginU1();
  }
  void Submit(const std::string& package) {
    core::str2file(package, "c:\\pk\\unit.NDT");
    core::TStringMap request("\r\n", "=");
    TNewUploadData job(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
    job.PollPauseMs = 1;
    ASSERT_TRUE(job.Upload(nullptr));
  }
  std::unique_ptr<TNewDownloadData> Job(const std::string& target = "c:\\dl\\unit.NDT") {
    TDownLoadDataParam param;
    param.taskid = "t1";
    param.userid = "0101";
    param.btype = "0";
    param.bbq = "202601";
    param.fn = "c:\\elsewhere.NDT";
    core::TStringMap request("\r\n", "=");
    DownloadParamToMap(param, &request);
    auto job = std::make_unique<TNewDownloadData>(*client, request, "", "c:\\datapkg", target, "t1");
    job->PollPauseMs = 1;
    job->MaxPollRounds = 3;
    return job;
  }
  void Switch(const std::string& fields) {
    server->SetSwitch("client/downloaddata.do", "clear=1");
    if (!fields.empty()) server->SetSwitch("client/downloaddata.do", fields);
  }
};

using NewDownloadDataFormsTest = tw::testing::BothPairForms<NewDownloadDataTest>;
INSTANTIATE_TEST_SUITE_P(PairForms, NewDownloadDataFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

TEST_P(NewDownloadDataFormsTest, ASubmittedPackageComesBackWholeOrInParts) {
  const std::string package = Package(300);
  Submit(package);
  struct Case {
    const char* name;
    std::string switchFields;
  } cases[] = {
      {"whole in the reply", ""},
      {"in parts after packing", "partlimit=100"},
      {"no job paths: the single download", "status=404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Switch(c.switchFields);
    vcl::DeleteFile("c:\\dl\\unit.NDT");
    Job()->Download(nullptr);
    EXPECT_EQ(core::file2str("c:\\dl\\unit.NDT"), package);
    EXPECT_FALSE(vcl::FileExists("c:\\elsewhere.NDT"));
  }
}

// The server's reply saved into a temporary file of the program (read, then removed) is whole
// without waiting for the disk: the next start removes such a file unread. Saved into any other
// file, it reaches the disk, bytes and name, before the download counts as done.
TEST_F(NewDownloadDataTest, AReplyIsSavedWholeAndOnTheDiskUnlessIntoATemporaryFileOfTheProgram) {
  const std::string package = Package(300);
  Submit(package);
  Switch("status=404");
  for (const auto& [file, synced] : {std::pair{core::getTempFileName(".NDT"), false},
                                     std::pair{std::string("c:\\dl\\kept.NDT"), true}}) {
    SCOPED_TRACE(file);
    vcl::DeleteFile(file);
    tw::testing::DiskStandIn disk(root() + "/c/");
    Job(file)->Download(nullptr);
    EXPECT_EQ(core::file2str(file), package);
    EXPECT_EQ(disk.fileSyncs.load(), synced ? 1 : 0);
    EXPECT_EQ(disk.folderSyncs.load(), synced ? 1 : 0);
  }
}

TEST_P(NewDownloadDataFormsTest, EveryOtherEndFails) {
  Submit(Package(300));
  struct Case {
    const char* name;
    std::string switchFields;
    std::string message;  // how the failure begins
  } cases[] = {
      {"an empty package", "emptypackage=true", "查询数据打包状态完毕!"},
      {"a short join", "partlimit=100&shortparts=true", "拆分包合并失败!"},
      {"the packing ends in EXCEPTION", "submit=EXCEPTION", "查询数据打包状态完毕!打包被终止"},
      {"the packing never ends", "submit=PROCESSING", "查询数据打包状态完毕!查询数据打包状态超时!"},
      {"the packing is cancelled", "submit=CANCEL", "cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Switch(c.switchFields);
    vcl::DeleteFile("c:\\dl\\unit.NDT");
    const std::string failure = tw::testing::RaisedMessage([&] { Job()->Download(nullptr); });
    EXPECT_EQ(failure.rfind(c.message, 0), 0u) << failure;
    EXPECT_FALSE(vcl::FileExists("c:\\dl\\unit.NDT"));
  }
}

// Whether the server holds a unit's data: only its own answer that it holds none is a no; a
// server that could not tell raises its message, where the lenient question answers no.
TEST_F(NewDownloadDataTest, OnlyTheServersOwnAnswerSaysItHoldsNoData) {
  Submit(Package(300));
  EXPECT_TRUE(client->HoldsBbhData("t1", "202601", "0101", "0", "main"));
  EXPECT_FALSE(client->HoldsBbhData("t1", "202512", "0101", "0", "main"));
  struct Case {
    const char* switchFields;
    const char* message;  // how the failure begins
  } cases[] = {{"busy=true", "net busy!"}, {"status=500", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchFields);
    Switch(c.switchFields);
    const std::string failure = tw::testing::RaisedMessage([&] { client->HoldsBbhData("t1", "202601", "0101", "0", "main"); });
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(failure.rfind(c.message, 0), 0u) << failure;
    EXPECT_FALSE(client->HasBbhData("t1", "202601", "0101", "0", "main"));
  }
  Switch("");
  EXPECT_TRUE(client->HasBbhData("t1", "202601", "0101", "0", "main"));
}

TEST(DownloadParam, TravelsThroughTheRequestMap) {
  TDownLoadDataParam p;
  p.downloadtype = "1";
  p.taskid = "t1";
  p.bbq = "202601";
  p.zip = true;
  p.userid = "0101";
  p.btype = "9";
  p.recursive = true;
  p.users = "a,b";
  p.fn = "c:\\x.NDT";
  p.datasetname = "main";
  p.includeUnsubmitBbh = true;
  p.client = "plugin";
  core::TStringMap map("\r\n", "=");
  DownloadParamToMap(p, &map);
  EXPECT_EQ(map.getValueDef("zip", ""), "true");
  EXPECT_EQ(map.getValueDef("includeself", ""), "false");
  const TDownLoadDataParam back = MapToDownloadParam(map);
  EXPECT_EQ(back.users, "a,b");
  EXPECT_EQ(back.btype, "9");
  EXPECT_TRUE(back.recursive && back.zip && back.includeUnsubmitBbh && !back.includeself);
  EXPECT_EQ(back.fn, "c:\\x.NDT");
  EXPECT_EQ(back.client, "plugin");
  EXPECT_TRUE(back.more.empty());
  // Pairs of no field (a batch's) still go with the request.
  map.setValue("downtype", "bbhparam");
  map.setValue("params", "U1,0\r\nU2,0");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(MapToDownloadParam(map).more, (Pairs{{"downtype", "bbhparam"}, {"params", "U1,0\r\nU2,0"}}));
  EXPECT_EQ(GetDataPackageDir().substr(GetDataPackageDir().size() - 7), "datapkg");
}

}  // namespace
}  // namespace tw::server
