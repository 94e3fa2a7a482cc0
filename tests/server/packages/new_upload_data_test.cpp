// The submit job against the loopback report server.
#include "server/packages/new_upload_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/pair_forms.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using testing::ServerTest;

// Multiplying by 7 modulo 251 gives no value twice within the first 251 bytes. The packages here
// hold at most 250 bytes, so a lost, doubled or swapped part changes the content that is compared.
// The first byte is zero, which also shows that nothing treats the package as a zero-ended string.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 251);
  return s;
}

class NewUploadDataTest : public ServerTest {
 protected:
  // The folder must exist before a test writes its package there, and each job is built on a
  // client already logged in as u1.
  void SetUp() override {
    ServerTest::SetUp();
    core::ForceDir("c:\\pk");
    LoginU1();
  }
  // The names of the files the server received, oldest first.
  std::vector<std::string> Received() const {
    // The number before the first '-' is sorted as an integer: as text, "10-unit.NDT" would come
    // before "9-unit.NDT". The directory iterator promises no order of its own. A name without a
    // leading number makes stoi throw.
    std::vector<std::pair<int, std::string>> files;
    // With an error code the iterator over a missing folder is simply at its end, so a server that
    // has received nothing gives an empty list instead of an exception.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(serverRoot() + "/received", ignored)) {
      const std::string name = e.path().filename().string();
      files.emplace_back(std::stoi(name.substr(0, name.find('-'))), name);
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (auto& f : files) names.push_back(f.second);
    return names;
  }
  std::unique_ptr<TNewUploadData> Job(const std::string& extra = "") {
    core::TStringMap request("\r\n", "=");
    request.mergeStr("submittag=1\r\nclientType=brelkin\r\n" + extra);
    auto job = std::make_unique<TNewUploadData>(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
    job->PollPauseMs = 1;
    job->MaxPollRounds = 3;
    job->MaxJoinWaits = 3;
    return job;
  }
  // Both paths are cleared first, because switches stay set on the server from one case of a loop
  // to the next. An empty argument leaves its path cleared.
  void Switches(const std::string& upload, const std::string& parts) {
    for (const char* path : {"client/uploaddata.do", "client/uploadfile.do"}) server->SetSwitch(path, "clear=1");
    if (!upload.empty()) server->SetSwitch("client/uploaddata.do", upload);
    if (!parts.empty()) server->SetSwitch("client/uploadfile.do", parts);
  }
};

using NewUploadDataFormsTest = tw::testing::BothPairForms<NewUploadDataTest>;
INSTANTIATE_TEST_SUITE_P(PairForms, NewUploadDataFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

// An empty switch sets nothing on the server. The request text is appended to the job's own pairs,
// so it ends with "\r\n".
struct SubmitCase {
  const char* name;
  size_t size;
  std::string uploadSwitch, partsSwitch, request;
  bool inParts;       // the server received the joined parts
};

TEST_P(NewUploadDataFormsTest, APackageArrivesWholeOrInPartsAndTheJobIsPolledToTheEnd) {
  // With a limit of 100, 100 bytes still go whole, 101 need two parts (100 and 1) and 250 need
  // three (100, 100 and 50). The 150 bytes of the last two cases would need two parts if the limit
  // of 100 held, or if 0 were taken literally.
  const SubmitCase cases[] = {
      {"at the limit", 100, "partlimit=100", "", "", false},
      {"one byte over", 101, "partlimit=100", "", "", true},
      {"a lost part is sent again", 250, "partlimit=100", "lose=1", "", true},
      {"no job paths: the single upload", 250, "status=404", "", "", false},
      {"client=plugin asks no limit", 150, "partlimit=100", "", "client=plugin\r\n", false},
      {"a limit of 0 keeps the default", 150, "partlimit=0", "", "", false},
  };
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Switches(c.uploadSwitch, c.partsSwitch);
    const std::string package = Bytes(c.size);
    core::str2file(package, "c:\\pk\\unit.NDT");
    // The received files pile up over the cases, so each case counts from here and looks at the
    // newest one.
    const size_t before = Received().size();
    auto job = Job(c.request);
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    EXPECT_TRUE(job->Upload(progress.get()));
    const std::vector<std::string> received = Received();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(ReadLocal("server/received/" + received.back()), package);
    // The job has a package guid just when it sent parts. That guid then also names the joined
    // file on the server, while a package sent whole keeps its own file name.
    EXPECT_EQ(!job->PackageGuid().empty(), c.inParts);
    const std::string name = c.inParts ? job->PackageGuid() + ".NDT" : "unit.NDT";
    // The cut is made at the first '-', so dashes inside a guid stay part of the name.
    EXPECT_EQ(received.back().substr(received.back().find('-') + 1), name);
    if (c.uploadSwitch != "status=404") {
      EXPECT_EQ(progress->states.back(), "数据上报成功!");
      EXPECT_FALSE(job->SubmitTime().empty());
    }
    // Success leaves no parts behind.
    if (c.inParts) {
      EXPECT_FALSE(std::filesystem::exists(text::LocalPath("c:\\parts\\" + job->PackageGuid())));
    }
  }
}

// The message is compared as a whole with the one raised, not searched for a fragment.
struct EndCase {
  const char* name;
  std::string uploadSwitch, partsSwitch;
  size_t size;
  std::string message;
  bool uploadSent;  // the server received the package
};

TEST_P(NewUploadDataFormsTest, EveryOtherEndFailsWithItsMessage) {
  // The 50 bytes go whole, so the server already has the package when its job ends badly. The 150
  // bytes go in two parts, and a failed join stops the submit before a package is received.
  const EndCase cases[] = {
      {"the job ends in EXCEPTION", "partlimit=100&submit=EXCEPTION", "", 50, "数据上报异常终止，请查看详情！", true},
      {"the job is cancelled", "partlimit=100&submit=CANCEL", "", 50, "cancel", true},
      {"the job never ends", "partlimit=100&submit=PROCESSING", "", 50, "查询数据上报状态超时!", true},
      {"the job answers nonsense", "partlimit=100&submit=WHAT", "", 50, "查询数据上报状态失败!未知的状态:WHAT", true},
      {"the join fails", "partlimit=100", "join=EXCEPTION", 150, "拆分包上传失败!", false},
      {"the join is cancelled", "partlimit=100", "join=CANCEL", 150, "cancel", false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Switches(c.uploadSwitch, c.partsSwitch);
    core::str2file(Bytes(c.size), "c:\\pk\\unit.NDT");
    const size_t before = Received().size();
    auto job = Job();
    // Upload takes a null progress, so these ends must be told by the raised message alone.
    EXPECT_EQ(tw::testing::RaisedMessage([&] { job->Upload(nullptr); }), c.message);
    EXPECT_EQ(Received().size(), before + (c.uploadSent ? 1 : 0));
  }
}

TEST_P(NewUploadDataFormsTest, AFailedPartUploadKeepsThePartsAndAnInfoFileWithoutThePassword) {
  // 150 bytes at a limit of 100 make the two parts that "total=2" below stands for.
  Switches("partlimit=100", "join=EXCEPTION");
  core::str2file(Bytes(150), "c:\\pk\\unit.NDT");
  auto job = Job();
  EXPECT_EQ(tw::testing::RaisedMessage([&] { job->Upload(nullptr); }), "拆分包上传失败!");
  std::vector<std::string> folders;
  for (const auto& e : std::filesystem::directory_iterator(text::LocalPath("c:\\parts")))
    folders.push_back(e.path().filename().string());
  ASSERT_EQ(folders.size(), 1u);
  // The added line end lets the last pair be found like the others. Searching for "total=2\r\n"
  // with its line end keeps "total=25" from matching.
  const std::string info = core::file2str("c:\\parts\\" + folders[0] + "\\info.txt") + "\r\n";
  for (const char* expected : {"taskid=t1\r\n", "datafilemaxsize=100\r\n", "datasetname=main\r\n",
                               "server.loginid=u1\r\n", "total=2\r\n", "submittag=1\r\n"})
    EXPECT_NE(info.find(expected), std::string::npos) << expected;
  EXPECT_NE(info.find("guid=" + folders[0] + "\r\n"), std::string::npos);
  EXPECT_EQ(info.find("secret"), std::string::npos);
  EXPECT_TRUE(vcl::FileExists("c:\\parts\\" + folders[0] + "\\1"));
}

TEST_P(NewUploadDataFormsTest, AMissingPackageSendsNothing) {
  // The job is built without its file. The missing package shows only in Upload, which raises a
  // general message while the progress names the path.
  vcl::DeleteFile("c:\\pk\\unit.NDT");
  auto job = Job();
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  EXPECT_EQ(tw::testing::RaisedMessage([&] { job->Upload(progress.get()); }), "拆分包失败!");
  EXPECT_EQ(progress->states.back(), "文件:c:\\pk\\unit.NDT不存在!");
  EXPECT_TRUE(Received().empty());
}

// A progress display whose every pause between two polls of the job lets something else happen
// on the server meanwhile.
class BusyMeanwhile : public core::testing::FakeProgress {
 public:
  explicit BusyMeanwhile(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
  // The callback runs inside the call, on the waiting job's own thread, so the next poll starts
  // only when it has returned.
  void ProcessMessages() override {
    FakeProgress::ProcessMessages();
    meanwhile_();
  }

 private:
  std::function<void()> meanwhile_;
};

// The server stored the package and its job keeps working; the user cancels during the wait:
// the next query asks the job to stop, and the server answers that it holds the package. The
// job ends as done, and says that the cancel came too late.
TEST_F(NewUploadDataTest, ACancelAfterTheServerStoredThePackageIsAnsweredThatItHoldsIt) {
  Switches("submit=PROCESSING", "");
  core::str2file(Bytes(50), "c:\\pk\\unit.NDT");
  const size_t before = Received().size();
  // Declared before it is assigned because the callback captures it by reference and reads it only
  // during the upload.
  core::Ref<BusyMeanwhile> progress;
  progress = core::Ref<BusyMeanwhile>(new BusyMeanwhile([&] { progress->cancelled = true; }));
  auto job = Job();
  // Although the user cancelled, Upload returns true and raises nothing. CancelTooLate is what
  // tells this end from an ordinary success.
  ASSERT_TRUE(job->Upload(progress.get()));
  EXPECT_TRUE(job->CancelTooLate());
  EXPECT_FALSE(job->OutcomeOpen());
  EXPECT_EQ(progress->states.back(), "数据上报成功!");
  EXPECT_NE(std::find(progress->logs.begin(), progress->logs.end(), "数据已保存，上报不能取消"), progress->logs.end());
  EXPECT_EQ(Received().size(), before + 1);
}

// Another account starts 4,000 download jobs, a hundred while each of ten submissions is going:
// every submission is polled to its end, and an ended submission asked again answers its end.
TEST_F(NewUploadDataTest, ASubmissionGoingOutlastsThousandsOfOtherJobsAndItsEndIsAnsweredAgain) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
  // The second account gets unit U1, the one named by both the package head and the download
  // requests below.
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U1"});
  server->SetSwitch("client/downloaddata.do", "partlimit=1");
  core::str2file("<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\nfigures", "c:\\pk\\unit.NDT");
  // This submission ends before the other jobs start. Its progress guid is kept for the query at
  // the end of the test.
  auto first = Job();
  ASSERT_TRUE(first->Upload(nullptr));
  ASSERT_FALSE(first->ProgressGuid().empty());
  // The other account has a client and login of its own, since its requests are made while a
  // submission on the first client is waiting.
  TRpServer other;
  other.SetServerUrl(server->url());
  other.LoginTask("t1", "u2", "other", "");
  int started = 0;
  // A failed ASSERT leaves only this lambda, not the test. The count then stops short, which the
  // check of 4000 reveals.
  const auto startJobs = [&](int count) {
    core::TStringMap fields("\r\n", "=");
    fields.mergeStr("act=download\r\ntaskid=t1\r\nuserid=U1\r\nbbq=202601");
    for (int i = 0; i < count; ++i) {
      std::string status, payload, message;
      other.RequestToText("client/downloaddata.do", fields, &status, &payload, &message);
      ASSERT_NE(message.find("splitpkg=true"), std::string::npos) << status << " " << message;
      ++started;
    }
  };
  startJobs(3000);
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    // Sizes 40 to 49 make the ten packages differ from each other.
    core::str2file(Bytes(40 + n), "c:\\pk\\unit.NDT");
    auto job = Job();
    core::Ref<BusyMeanwhile> progress(new BusyMeanwhile([&] { startJobs(100); }));
    EXPECT_NO_THROW(job->Upload(progress.get()));
    EXPECT_EQ(progress->states.back(), "数据上报成功!");
  }
  // 3000 at the start and 10 times 100 make 4000, which holds only if each submission pauses
  // exactly once.
  EXPECT_EQ(started, 4000);
  core::TStringMap query("\r\n", "=");
  query.mergeStr("act=query\r\nprogressguid=" + first->ProgressGuid());
  std::string status, payload, message;
  client->RequestToText("client/uploaddata.do", query, &status, &payload, &message);
  EXPECT_EQ(status.substr(0, 2), "OK") << message;
  EXPECT_NE(message.find("上报成功!"), std::string::npos) << message;
}

}  // namespace
}  // namespace tw::server
