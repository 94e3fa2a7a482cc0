// Large cell files from the loopback report server: announced, fetched part by part, joined;
// and the part transfer's refusals of parts that are not the ones asked for.
#include "server/packages/cell_file_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/cell_file_upload.h"
#include "server/packages/split_package.h"
#include "server/server_fixture.h"
#include "support/pair_forms.h"
#include "support/raised_message.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

using testing::ServerTest;

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/task29";
constexpr const char* kTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
constexpr const char* kBbq = "202405--";

// Bytes that show any shifted or lost part.
std::string Numbered(size_t n) {
  // Running numbers make the content depend on its position, so parts joined in the wrong order or
  // with a gap give different bytes. The loop may overshoot and the resize cuts to exactly n.
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += std::to_string(i) + (i % 7 ? "\r\n" : "\0");
  s.resize(n);
  return s;
}

class CellFileDownloadTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The server files cell files only into a task it publishes.
    WriteLocal(std::string("server/tasks/") + kTaskId + "/task.txt",
               "caption=Sample\r\nguid={5D1F0B7A-0000-4000-8000-000000000029}\r\nmajorVersion=2\r\n");
    // The tests write into the task, so they work on a copy of the fixture folder.
    ASSERT_TRUE(core::ShellCopyOrMove(kFixture, "C:\\tasks\\t29", false));
    task.LoadFromFolder("C:\\tasks\\t29", nullptr, true, true);
    // The unit's record is added, selected and saved in this order. Only U1 gets one here, which
    // is why the tests use U9 for a unit without a record.
    task.AddBbhFields(kBbq, "U1", "0", "一号单位", "");
    task.SelectBbh(kBbq, "U1", "0");
    task.FindReportProxy("JB")->SaveCurrentData();
    // A small part size makes a file of about two thousand bytes travel in several parts.
    request.setValue("subpkgsize", "1000");
  }
  // Only the unit varies between tests; the period, type, report, field and target file stay the
  // same.
  model::TDownCellFileParam Param(const std::string& unit) {
    return {kTaskId, "", kBbq, unit, "0", "JB", "F1", "C:\\out\\got.bin"};
  }
  // A new transfer object is made for each call; the request map brings the part size and the task
  // is what the unit's record is looked up in.
  void Download(const model::TDownCellFileParam& param) {
    TRpFileDownload download(*client, param, nullptr, request, "C:\\parts", task.GetITask(false));
    download.Download();
  }

  model::TTask task;
  core::TStringMap request{"\r\n", "="};
};

using CellFileDownloadFormsTest = tw::testing::BothPairForms<CellFileDownloadTest>;
// The tests of this suite run once for each pair form.
INSTANTIATE_TEST_SUITE_P(PairForms, CellFileDownloadFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

TEST_P(CellFileDownloadFormsTest, TheTasksRequestFetchesTheFileInParts) {
  // Two part sizes and one byte: three parts.
  const std::string bytes = Numbered(2001);
  // The stored file is found by task, report and field as folders and by period, unit and type in
  // its name.
  WriteLocal(std::string("server/cellfiles/") + kTaskId + "/JB/F1/202405--_U1_0", bytes);
  LoginU1();
  // The values text carries neither the cell nor the report; they arrive as separate arguments and
  // have to be put into the parameter before the download.
  task.OnRequestCellFile = [&](const std::string& values, const std::string& key,
                               const std::string& report) {
    model::TDownCellFileParam param = model::TextToDownCellFileParam(values);
    param.fieldname = key;
    param.rpt = report;
    Download(param);
  };
  task.RequestCellFile("taskid=" + std::string(kTaskId) +
                           ";bbq=202405--;userid=U1;btype=0;to_fn=C:\\out\\got.bin",
                       "F1", "JB");
  EXPECT_EQ(core::file2str("C:\\out\\got.bin"), bytes);
  // The parts travelled below the parts folder and are gone again.
  EXPECT_TRUE(std::filesystem::is_empty(text::LocalPath("C:\\parts")));
}

// A 12 MB picture goes up in parts of the default size (three) and comes back equal; entries
// without their unit record or file are skipped.
TEST_P(CellFileDownloadFormsTest, ACellFileGoesUpInPartsAndComesBackEqual) {
  // 12 MB are 12582912 bytes: two parts of 5242880 and a last one of 2097152.
  const std::string picture = Numbered(12 * 1024 * 1024);
  core::ForceDir("C:\\tasks\\t29\\files");
  core::str2file(picture, "C:\\tasks\\t29\\files\\pic.jpg");
  core::Ref<model::IReportData> data = task.GetITask(false)->getReportByName("JB")->getData();
  // The record has to be the current one before the cell is set, and post stores the change for
  // the upload to read.
  ASSERT_TRUE(data->seekBbh(kBbq, "U1", "0"));
  data->setStringByName("B1", "files\\pic.jpg");  // the cell that names the file
  data->post(true);
  LoginU1();
  core::TStringMap upload("\r\n", "=");
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  auto param = [&](const std::string& unit) {
    model::TDownCellFileParam p = Param(unit);
    p.fieldname = "B1";
    return p;
  };
  // U9 comes first and has no record, so the upload has to pass over it and still reach U1.
  TRpFileUpload sender(*client, nullptr, upload,
                       {model::DownCellFileParamToText(param("U9")), model::DownCellFileParamToText(param("U1"))},
                       "C:\\parts", task.GetITask(false));
  sender.UploadAll(progress.get());
  for (const char* line : {"开始上传第0个分包", "第0个分包已经上报完成", "开始上传第1个分包", "第1个分包已经上报完成"})
    EXPECT_NE(std::find(progress->logs.begin(), progress->logs.end(), line), progress->logs.end()) << line;
  // One success line is logged for each part sent, so the count proves the cutting into three.
  EXPECT_EQ(std::count_if(progress->logs.begin(), progress->logs.end(),
                          [](const std::string& l) { return l.rfind("成功上传一个分包", 0) == 0; }),
            3);
  EXPECT_TRUE(std::filesystem::is_empty(text::LocalPath("C:\\parts")));
  // The fixture's part size of 1000 would split the picture into 12583 parts.
  request.setValue("subpkgsize", "5242880");
  Download(param("U1"));
  // The comparison is made inside EXPECT_TRUE so that a failure does not print two strings of 12
  // MB.
  EXPECT_TRUE(core::file2str("C:\\out\\got.bin") == picture);
}

TEST_P(CellFileDownloadFormsTest, NothingIsAskedWithoutTheUnitsRecord) {
  // Not logged in: a request would raise.
  Download(Param("U9"));
  // The download ends quietly for a unit without a record: no exception and no target file.
  EXPECT_FALSE(vcl::FileExists("C:\\out\\got.bin"));
}

TEST_P(CellFileDownloadFormsTest, AFileTheServerDoesNotHaveRaisesItsReason) {
  // U1 has its record, so the request does go out; no cell file was stored on the server for this
  // test, and its reason is raised.
  LoginU1();
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Download(Param("U1")); }), "没有找到大字段数据!");
  EXPECT_FALSE(vcl::FileExists("C:\\out\\got.bin"));
}

// A part file as a server writes it.
std::string Part(const std::string& guid, int index, int total, const std::string& data,
                 size_t totalSize) {
  // The size line is computed from the data, while guid, index and the totals are the caller's.
  // Tests can thus write heads that contradict the transfer or the other parts.
  return "<head>\r\nguid=" + guid + "\r\nindex=" + std::to_string(index) + "\r\nsize=" +
         std::to_string(data.size()) + "\r\ntotal=" + std::to_string(total) +
         "\r\ntotalsize=" + std::to_string(totalSize) + "\r\n</head>\r\n<data>\r\n" + data +
         "\r\n\r\n<data>\r\n";
}

class SplitPackageTest : public tw::testing::TempRootTest {};

TEST_F(SplitPackageTest, APartIsTakenAsThePartItNamesAndOnlyThen) {
  {
    // Part 1 comes when part 0 is asked for: kept as part 1, and part 0 is asked for again.
    TFilePakagePorcess transfer("{G}", 2, 4, 2, "C:\\whole.bin", "C:\\parts");
    std::vector<std::string> asked;
    transfer.OnDownloadPart = [&](core::TStringMap& request, const std::string& file, std::string* status,
                                  std::string* message) {
      // The key lackpkgindexs carries the index of the part wanted, as text.
      asked.push_back(request.getValueDef("lackpkgindexs", ""));
      // The first answer brings part 1 and the second part 0. Since part 1 was kept, the download
      // is complete after two requests and never asks for index 1.
      const int index = asked.size() == 1 ? 1 : 0;
      core::str2file(Part("{G}", index, 2, index ? "bb" : "aa", 4), file);
      *status = "OK";
      *message = "status=SPLITED;index=" + std::to_string(index);
    };
    EXPECT_TRUE(transfer.DownloadParts(nullptr));
    EXPECT_EQ(asked, (std::vector<std::string>{"0", "0"}));
    EXPECT_TRUE(transfer.Merge(nullptr));
    EXPECT_EQ(core::file2str("C:\\whole.bin"), "aabb");
    // The cases below use the same guid and parts folder; parts left over from here would make the
    // first part look present.
    transfer.Package().DeleteParts();
  }
  // In each case the reply claims success, yet its index, the head of the part or the status does
  // not fit the request for part 0.
  struct Case {
    const char* what;
    std::string message;  // the reply's pairs
    std::string part;     // the payload
  } cases[] = {
      {"an index outside the parts", "status=SPLITED;index=2", Part("{G}", 2, 2, "bb", 4)},
      {"no index", "status=SPLITED", Part("{G}", 0, 2, "aa", 4)},
      {"head of another part", "status=SPLITED;index=0", Part("{G}", 1, 2, "aa", 4)},
      {"head of another package", "status=SPLITED;index=0", Part("{H}", 0, 2, "aa", 4)},
      {"neither part nor cutting", "status=EXCEPTION", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The numbers are the count of parts, the size of the whole file and the size of one part: two
    // parts of 2 bytes make 4.
    TFilePakagePorcess transfer("{G}", 2, 4, 2, "C:\\whole.bin", "C:\\parts");
    int asked = 0;
    transfer.OnDownloadPart = [&](core::TStringMap& request, const std::string& file,
                                  std::string* status, std::string* message) {
      ++asked;
      EXPECT_EQ(request.getValueDef("lackpkgindexs", ""), "0");
      core::str2file(c.part, file);
      *status = "OK";
      *message = c.message;
    };
    EXPECT_FALSE(transfer.DownloadParts(nullptr));
    // A reply that does not fit ends the download at once; it is not asked for a second time.
    EXPECT_EQ(asked, 1);
    // The refused payload was not stored, so part 0 is still the first one missing.
    EXPECT_EQ(transfer.Package().FirstMissingPart(), "0");
  }
}

TEST_F(SplitPackageTest, AServerStillCuttingIsAskedAgainAndLeavesNoTemporaryFile) {
  TFilePakagePorcess transfer("{G}", 1, 2, 2, "C:\\whole.bin", "C:\\parts");
  std::vector<std::string> files;
  transfer.OnDownloadPart = [&](core::TStringMap& request, const std::string& file,
                                std::string* status, std::string* message) {
    EXPECT_EQ(request.getValueDef("lackpkgindexs", ""), "0");
    files.push_back(file);
    // The first reply says the server is still cutting and brings bytes that are no part; only the
    // second brings the part.
    const bool cutting = files.size() == 1;
    core::str2file(cutting ? std::string("not yet") : Part("{G}", 0, 1, "ab", 2), file);
    *status = "OK";
    *message = cutting ? "status=SPLITING" : "status=SPLITED;index=0";
  };
  EXPECT_TRUE(transfer.DownloadParts(nullptr));
  ASSERT_EQ(files.size(), 2u);
  // Both names were handed out for receiving. The unusable payload and the accepted part must both
  // be gone from there afterwards.
  for (const std::string& file : files) EXPECT_FALSE(vcl::FileExists(file)) << file;
  // An empty text means that no part is missing.
  EXPECT_EQ(transfer.Package().FirstMissingPart(), "");
}

TEST_F(SplitPackageTest, AServerThatNeverFinishesCuttingEndsTheDownload) {
  TFilePakagePorcess transfer("{G}", 1, 2, 2, "C:\\whole.bin", "C:\\parts");
  // Two waits allow three requests: the first one and one more after each wait. The third answer
  // that still reports cutting ends the download without a part.
  transfer.MaxSplittingWaits = 2;
  int asked = 0;
  transfer.OnDownloadPart = [&](core::TStringMap&, const std::string&, std::string* status,
                                std::string* message) {
    ++asked;
    *status = "OK";
    *message = "status=SPLITING";
  };
  EXPECT_FALSE(transfer.DownloadParts(nullptr));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(transfer.Package().FirstMissingPart(), "0");
}

TEST_F(SplitPackageTest, AGuidThatLeavesThePartsFolderIsRefused) {
  // The guid becomes the name of a folder below C:\parts, so parent steps, separators, a drive
  // colon and an empty name have to be refused.
  for (const char* guid : {"..", "..\\up", "a\\b", "c:x", ""}) {
    TFilePakagePorcess transfer(guid, 1, 1, 1, "C:\\whole.bin", "C:\\parts");
    // The refusal comes before the first request, so a call of this handler is itself a failure.
    transfer.OnDownloadPart = [](core::TStringMap&, const std::string&, std::string*,
                                 std::string*) { ADD_FAILURE() << "asked"; };
    EXPECT_EQ(tw::testing::RaisedMessage([&] { transfer.DownloadParts(nullptr); })
                  .rfind("无法创建目录:", 0),
              0u)
        << guid;
  }
  EXPECT_FALSE(std::filesystem::exists(text::LocalPath("C:\\up")));
}

// The join goes beside the file: parts that do not add up keep the file an earlier download
// left and leave no cut file.
TEST_F(SplitPackageTest, PartsThatDoNotAddUpKeepThePreviousFile) {
  core::ForceDir("C:\\");
  core::str2file("older", "C:\\whole.bin");
  // The two parts hold 3 bytes together. Totals of 5 and 2 miss that on either side; in the third
  // case the sum is right, but each file's head names the other part's index.
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    int64_t totalSize;
  } cases[] = {
      {"short of the total", {Part("{G}", 0, 2, "aa", 5), Part("{G}", 1, 2, "b", 5)}, 5},
      {"past the total", {Part("{G}", 0, 2, "aa", 2), Part("{G}", 1, 2, "b", 2)}, 2},
      {"misplaced", {Part("{G}", 1, 2, "aa", 3), Part("{G}", 0, 2, "b", 3)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parts get the same file names in every round and overwrite those of the round before.
    TFilePakagePorcess transfer("{G}", 2, c.totalSize, 2, "C:\\whole.bin", "C:\\parts");
    for (int i = 0; i < 2; ++i)
      core::str2file(c.parts[static_cast<size_t>(i)], transfer.Package().PartFileName(i));
    EXPECT_EQ(tw::testing::RaisedMessage([&] { transfer.Merge(nullptr); }), "拆分包合并失败!");
    // The failed merge must not have touched the target.
    EXPECT_EQ(core::file2str("C:\\whole.bin"), "older");
    std::vector<std::string> names;
    // Listing the folder finds a half-joined file under whatever name it was written; only the
    // parts folder and the old file may be there.
    for (const auto& entry : std::filesystem::directory_iterator(text::LocalPath("C:\\")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"parts", "whole.bin"}));
  }
  TFilePakagePorcess whole("{G}", 2, 3, 2, "C:\\whole.bin", "C:\\parts");
  core::str2file(Part("{G}", 0, 2, "aa", 3), whole.Package().PartFileName(0));
  // The guid in a part's head is compared without regard to case: "{g}" is accepted for "{G}".
  core::str2file(Part("{g}", 1, 2, "b", 3), whole.Package().PartFileName(1));
  EXPECT_TRUE(whole.Merge(nullptr));
  EXPECT_EQ(core::file2str("C:\\whole.bin"), "aab");
}

// The scan for the next missing part goes on from the last one: parts before it are never
// looked at again, and each part is asked for once.
TEST_F(SplitPackageTest, MissingPartsAreFoundInOnePass) {
  TFilePakagePorcess transfer("{G}", 4, 4, 1, "C:\\whole.bin", "C:\\parts");
  // Part 1 is present before the download starts, so it is never asked for.
  core::str2file(Part("{G}", 1, 4, "b", 4), transfer.Package().PartFileName(1));
  std::vector<std::string> asked;
  transfer.OnDownloadPart = [&](core::TStringMap& request, const std::string& file,
                                std::string* status, std::string* message) {
    const std::string index = request.getValueDef("lackpkgindexs", "");
    asked.push_back(index);
    // A part before the one asked for goes missing meanwhile: the pass does not go back.
    if (index == "2") vcl::DeleteFile(transfer.Package().PartFileName(0));
    // The data byte depends on the index: part 0 holds "a", part 2 holds "c".
    core::str2file(Part("{G}", std::stoi(index), 4, std::string(1, static_cast<char>('a' + std::stoi(index))), 4), file);
    *status = "OK";
    *message = "status=SPLITED;index=" + index;
  };
  EXPECT_TRUE(transfer.DownloadParts(nullptr));
  // Part 0 was deleted while part 2 was being fetched, yet it is not asked for again, and the
  // download still reports success.
  EXPECT_EQ(asked, (std::vector<std::string>{"0", "2", "3"}));
}

}  // namespace
}  // namespace tw::server
