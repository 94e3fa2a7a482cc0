// The submit, download, cell-file and part jobs against a scripted loopback server that answers
// as the protocol describes: the message pairs one a line, or all on one line after ";".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/defs/task_vocabulary.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/new_download_data.h"
#include "server/packages/new_upload_data.h"
#include "server/packages/split_package.h"
#include "server/rp_server.h"
#include "server/values/value_commands.h"
#include "support/raised_message.h"
#include "support/scripted_http_server.h"
#include "support/temp_root.h"

namespace tw::server {
namespace {

using tw::testing::ScriptedHttpServer;
using Request = ScriptedHttpServer::Request;
using Answer = ScriptedHttpServer::Answer;

// 25 bytes: three parts of the limit 10.
const std::string kWhole = "package bytes 0123456789!";

// A message block: the pairs one a line, or on one line, each ended by ";".
std::string Pairs(bool lines, std::initializer_list<std::string> pairs) {
  std::string text;
  for (const std::string& pair : pairs) text += (lines && !text.empty() ? "\r\n" : "") + pair + (lines ? "" : ";");
  return text;
}

Answer Ok(bool lines, std::initializer_list<std::string> pairs, const std::string& payload = {}) {
  return {ScriptedHttpServer::Reply("OK", Pairs(lines, pairs), payload)};
}

class ScriptedJobsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::ForceDir("c:\\pk");
    core::str2file(kWhole, "c:\\pk\\unit.NDT");
    // The server's parts of the package "G", cut as this side cuts them.
    TFilePakagePorcess cut("G", 10, "c:\\pk\\unit.NDT", "c:\\served");
    ASSERT_TRUE(cut.Split(nullptr));
    for (int i = 0; i < 3; ++i) parts.push_back(core::file2str(cut.Package().PartFileName(i)));
  }
  void TearDown() override {
    client.reset();
    server.reset();
    TempRootTest::TearDown();
  }
  void Start(ScriptedHttpServer::Script script) {
    server = std::make_unique<ScriptedHttpServer>(std::move(script));
    client = std::make_unique<TRpServer>();
    client->SetServerUrl(server->url());
  }
  std::vector<Request> RequestsTo(const std::string& path, const std::string& act) const {
    std::vector<Request> found;
    for (const Request& r : server->Requests())
      if (r.path == "/" + path && r.Field("act") == act) found.push_back(r);
    return found;
  }
  // Part requests are answered with the parts in the order 2, 0, 1, whatever index is asked.
  Answer NextPart(bool lines) {
    static const int order[] = {2, 0, 1};
    const int index = order[partsSent++ % 3];
    return Ok(lines, {"status=SPLITED", "index=" + std::to_string(index)}, parts[index]);
  }
  std::unique_ptr<TNewDownloadData> DownloadJob() {
    core::TStringMap request("\r\n", "=");
    request.setValue("userid", "0101");
    auto job = std::make_unique<TNewDownloadData>(*client, request, "main", "c:\\datapkg", "c:\\dl\\unit.NDT", "t1");
    job->PollPauseMs = 1;
    return job;
  }

  std::vector<std::string> parts;
  int partsSent = 0;
  std::unique_ptr<ScriptedHttpServer> server;
  std::unique_ptr<TRpServer> client;
};

TEST_F(ScriptedJobsTest, ASubmitInPartsReadsRepliesInLinesAndOnOneLine) {
  for (const bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "lines" : "one line");
    Start([lines](const Request& r) -> Answer {
      const std::string act = r.Field("act");
      if (r.path == "/client/uploadfile.do" && act == "upload") {
        const int index = std::stoi(r.Field("index"));
        return Ok(lines, {"total=3", "success=" + std::to_string(index + 1), "guid=SG",
                          "lackpkgindexs=" + (index < 2 ? std::to_string(index + 1) : "")});
      }
      if (r.path == "/client/uploadfile.do") return Ok(lines, {"guid=SG", "status=COMBINED"});
      if (act == "checkuser") return Ok(lines, {"status=OK", "datafilemaxsize=10"});
      if (act == "upload")
        return Ok(lines, {"status=OK", "progressguid=PG", "submittime=2026-12-14 10:00:00", "msg=数据已收到"});
      return Ok(lines, {"status=OK", "submittime=2026-12-14 10:00:01", "max=2", "pos=2", "msg=上报成功!"});
    });
    core::TStringMap request("\r\n", "=");
    TNewUploadData job(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
    job.PollPauseMs = 1;
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    ASSERT_EQ(tw::testing::RaisedMessage([&] { EXPECT_TRUE(job.Upload(progress.get())); }), "");
    EXPECT_EQ(job.PartLimit(), 10);
    EXPECT_EQ(job.PackageGuid(), "SG");
    EXPECT_EQ(job.SubmitTime(), "2026-12-14 10:00:01");
    EXPECT_EQ(progress->states.back(), "数据上报成功!");
    ASSERT_EQ(RequestsTo("client/uploadfile.do", "upload").size(), 3u);
    EXPECT_EQ(RequestsTo("client/uploaddata.do", "upload").at(0).Field("pkgguid"), "SG");
    // The join query keeps the last part's fields, its index among them.
    const std::vector<Request> joins = RequestsTo("client/uploadfile.do", "query");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_TRUE(joins[0].Has("index"));
    EXPECT_EQ(joins[0].Field("index"), "2");
    EXPECT_EQ(joins[0].Field("total"), "3");
  }
}

// A message that repeats outside text may hold ";" and "status=": one a line it stays whole;
// on one line the first status stands. Either way the server's refusal ends the submit.
TEST_F(ScriptedJobsTest, AMessageHoldingSemicolonsNeverReplacesTheStatus) {
  const std::string echoed = "单位 A;status=OK;见附件";
  struct Case {
    bool lines;
    std::string message, logged;
  } cases[] = {
      {true, Pairs(true, {"status=EXCEPTION", "msg=" + echoed}), echoed},
      {false, Pairs(false, {"status=EXCEPTION", "msg=单位 A", "status=OK"}), "单位 A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Start([&c](const Request& r) -> Answer {
      const std::string act = r.Field("act");
      if (act == "checkuser") return Ok(c.lines, {"status=OK", "datafilemaxsize=100"});
      if (act == "upload") return Ok(c.lines, {"status=OK", "progressguid=PG"});
      return {ScriptedHttpServer::Reply("OK", c.message)};
    });
    core::TStringMap request("\r\n", "=");
    TNewUploadData job(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
    job.PollPauseMs = 1;
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    EXPECT_EQ(tw::testing::RaisedMessage([&] { job.Upload(progress.get()); }), "数据上报异常终止，请查看详情！");
    EXPECT_NE(std::find(progress->logs.begin(), progress->logs.end(), c.logged), progress->logs.end());
  }
}

// Parts come in the order 2, 0, 1: each is kept as the part its "index" names.
TEST_F(ScriptedJobsTest, DownloadsReadRepliesInLinesAndOnOneLineAndTakePartsAsTheyCome) {
  for (const bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "lines" : "one line");
    Start([this, lines](const Request& r) -> Answer {
      const std::string act = r.Field("act");
      if (r.path == "/client/downloadfile.do") return NextPart(lines);
      if (r.path == "/client/readstreamdata.do") return Ok(lines, {"pkgguid=G", "total=3", "totalsize=25"});
      if (r.path == "/client/balance.do") return Ok(lines, {"status=OK", "msg=平衡完成"}, "BALANCED");
      if (act == "checkdownload") return Ok(lines, {"status=OK", "datafilemaxsize=10"});
      if (act == "download")
        return Ok(lines, {"status=OK", "hasdata=false", "splitpkg=true", "progressguid=PG", "guid=G"});
      return Ok(lines, {"status=OK", "hasdata=false", "splitpkg=true", "total=3", "totalsize=25"});
    });
    partsSent = 0;
    ASSERT_EQ(tw::testing::RaisedMessage([&] { DownloadJob()->Download(nullptr); }), "");
    EXPECT_EQ(core::file2str("c:\\dl\\unit.NDT"), kWhole);
    EXPECT_EQ(partsSent, 3);

    model::TDownCellFileParam cell;
    cell.taskid = "t1";
    cell.to_fn = "c:\\dl\\cell.bin";
    partsSent = 0;
    ASSERT_EQ(tw::testing::RaisedMessage([&] { DownloadCellFileData(*client, cell); }), "");
    EXPECT_EQ(core::file2str("c:\\dl\\cell.bin"), kWhole);

    const std::string message =
        client->Balance("query", "t1", "202601", "PG", false, "0101", "0", "", "plugin", "", "c:\\dl\\balanced.NDT");
    EXPECT_EQ(message, Pairs(lines, {"status=OK", "msg=平衡完成"}));
    EXPECT_EQ(core::file2str("c:\\dl\\balanced.NDT"), "BALANCED");
    for (const char* file : {"c:\\dl\\unit.NDT", "c:\\dl\\cell.bin", "c:\\dl\\balanced.NDT"}) vcl::DeleteFile(file);
  }
}

TEST_F(ScriptedJobsTest, PackingThatEndsWithNoDataLeavesNoFileAndRaisesNothing) {
  Start([](const Request& r) -> Answer {
    const std::string act = r.Field("act");
    if (act == "checkdownload") return Ok(true, {"status=OK"});
    if (act == "download") return Ok(true, {"status=OK", "hasdata=false", "splitpkg=false", "progressguid=PG", "guid=G"});
    return Ok(true, {"status=OK", "hasdata=false", "splitpkg=false", "total=0", "totalsize=0"});
  });
  EXPECT_EQ(tw::testing::RaisedMessage([&] { DownloadJob()->Download(nullptr); }), "");
  EXPECT_FALSE(vcl::FileExists("c:\\dl\\unit.NDT"));
  for (const Request& r : server->Requests()) EXPECT_NE(r.path, "/client/downloadfile.do");
}

// The server's word on one package is read as it said it, in lines or on one line: held, not
// held, or still being decided ("unknown"), which raises (the package may yet be stored) and is
// never read as not held; a server that does not tell of single packages answers nothing.
TEST_F(ScriptedJobsTest, APackagesOutcomeStillBeingDecidedIsNeverReadAsNotHeld) {
  struct Case {
    std::string held;  // the pair's value, none when empty
    const char* read;  // "true", "false", "none" or the raised message
  } cases[] = {{"true", "true"}, {"false", "false"}, {"unknown", "服务器仍在处理上报的数据。"}, {"", "none"}};
  for (const bool lines : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lines ? "lines: " : "one line: ") + c.held);
      Start([&](const Request&) -> Answer {
        return c.held.empty() ? Ok(lines, {"status=OK"}) : Ok(lines, {"status=OK", "heldmd5=" + c.held});
      });
      std::string read;
      const std::string raised = tw::testing::RaisedMessage([&] {
        const std::optional<bool> held = client->HoldsPackage("t1", "202601", "U1", "0", "", "0123456789ABCDEF0123456789ABCDEF");
        read = held ? (*held ? "true" : "false") : "none";
      });
      EXPECT_EQ(raised.empty() ? read : raised, c.read);
      ASSERT_EQ(server->Requests().size(), 1u);
      EXPECT_EQ(server->Requests()[0].Field("md5"), "0123456789ABCDEF0123456789ABCDEF");
    }
  }
}

TEST_F(ScriptedJobsTest, PartsWithoutADownloadCallbackRaise) {
  TFilePakagePorcess transfer("G", 3, 25, 10, "c:\\dl\\unit.NDT", "c:\\parts");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { transfer.DownloadParts(nullptr); }), "无法下载文件,没有定义下载url");
}

// The server reads the upload and closes the connection without an answer: the package is sent
// once more on a fresh connection (the server knows a package it holds by its identity), never
// more, and the job fails telling that the outcome is unknown, then what failed, so that the user
// resubmits knowingly.
TEST_F(ScriptedJobsTest, AnUploadTheServerLeftUnansweredIsSentOnceMoreThenFails) {
  Start([](const Request& r) -> Answer {
    if (r.Field("act") == "upload") return {"", true};
    return Ok(true, {"status=OK", "datafilemaxsize=100"});
  });
  core::TStringMap request("\r\n", "=");
  TNewUploadData job(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
  const std::string raised = tw::testing::RaisedMessage([&] { job.Upload(nullptr); });
  EXPECT_TRUE(raised.starts_with("没有收到服务器的答复，无法确定数据是否已经上报。\r\n"
                                 "无法访问url:client/uploaddata.do?act=upload,"))
      << raised;
  const std::vector<Request> uploads = RequestsTo("client/uploaddata.do", "upload");
  ASSERT_EQ(uploads.size(), 2u);
  for (const Request& upload : uploads) EXPECT_EQ(upload.Field("fn"), kWhole);
}

// A display whose log line runs a command meanwhile, as the page's message pump can.
class NestingProgress : public core::testing::FakeProgress {
 public:
  std::function<void()> nested;
  size_t callsAfterNested = 0;
  void AddLog(const std::string& line) override {
    FakeProgress::AddLog(line);
    if (line != "正在接收请求结果..." || !nested) return;
    std::function<void()> run = std::move(nested);
    nested = nullptr;
    run();
    callsAfterNested = calls.size();
  }
};

// A submit started while the server's session is busy takes the single upload of old, which
// fails busy; the request underneath keeps its display.
TEST_F(ScriptedJobsTest, ASubmitDuringARequestGivesThatRequestItsProgressBack) {
  Start([](const Request&) -> Answer { return {"ok"}; });
  core::Ref<NestingProgress> outer(new NestingProgress);
  std::string nestedFailure;
  outer->nested = [&] {
    core::TStringMap request("\r\n", "=");
    TNewUploadData job(*client, request, "main", "c:\\parts", "c:\\pk\\unit.NDT", "t1");
    core::Ref<core::testing::FakeProgress> own(new core::testing::FakeProgress);
    nestedFailure = tw::testing::RaisedMessage([&] { job.Upload(own.get()); });
  };
  client->SetProgress(core::Ref<core::IProgress>(outer.get()));
  EXPECT_FALSE(client->NeedRelogin());
  EXPECT_EQ(nestedFailure.rfind("net busy!", 0), 0u) << nestedFailure;
  EXPECT_EQ(client->Progress().get(), static_cast<core::IProgress*>(outer.get()));
  // The receiving log line is followed by its range on the same display.
  ASSERT_GT(outer->calls.size(), outer->callsAfterNested);
  EXPECT_EQ(outer->calls[outer->callsAfterNested], "SetProgress");
  client->SetProgress(nullptr);
}

}  // namespace
}  // namespace tw::server
