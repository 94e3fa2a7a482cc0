// The background jobs against the loopback server: the cached units' data arrives whole in
// "cachedatafile.NDT" while the test's UI thread goes on; a picture cell's file lands in
// data\temp and the cell learns of it only when the UI thread runs the posted work.
#include "server/values/download_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/file_zip.h"
#include "core/folder_funcs.h"
#include "core/iterator.h"
#include "core/strfunc.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/picture_cell_fixture.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/server_fixture.h"
#include "server/values/pool_test_host.h"
#include "support/pair_forms.h"

namespace tw::server {
namespace {

constexpr const char* kJobsDir = "C:\\tasks\\jobs";
constexpr const char* kJobsTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
constexpr const char* kJobsBbq = "202405--";

// The test body plays the UI thread: a queued job downloads on the host's worker, and what touches
// the open task comes back as posted work that PumpUntil runs. The host holds a plain pointer to
// the task, so TearDown destroys the host, and the worker with it, while the task is still there.
class DownloadJobsTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // B1 of JB is a picture cell whose local copy the field B1FILE names.
    model::testing::CopyTaskWithPictureCell(kJobsDir);
    // A fatal failure inside the copy helper leaves only the helper, so SetUp has to stop itself
    // before it loads a folder that may be incomplete.
    if (HasFatalFailure()) return;
    // The zip setting belongs to the report file, so it has to be written before LoadFromFolder
    // reads the folder.
    if (zippedPictures) {
      const std::string file = std::string(kJobsDir) + "\\_Reports\\JB.rpf";
      core::str2file(core::ReplaceAllStr(core::file2str(file), "detailfield=B1FILE\r\n",
                                         "detailfield=B1FILE\r\nzip=true\r\n"),
                     file);
    }
    task.LoadFromFolder(kJobsDir, nullptr, true, true);
    for (const char* unit : {"U1", "U2"}) task.AddBbhFields(kJobsBbq, unit, "0", unit, "");
    task.SelectBbh(kJobsBbq, "U1", "0");
    task.FindReportProxy("JB")->SaveCurrentData();
    LoginU1();
    host = std::make_unique<testing::PoolTestHost>(*client);
    host->taskId = kJobsTaskId;
    host->task = &task;
    host->dataset = "main";
  }
  void TearDown() override {
    host.reset();
    ServerTest::TearDown();
  }
  // Runs the posted work until done() holds (at most about 20 s).
  bool PumpUntil(const std::function<bool()>& done) {
    // Posted work runs before each check, because what the tests wait for can come about in that
    // work itself and not on the worker.
    for (int i = 0; i < 2000; ++i) {
      host->RunPosted();
      if (done()) return true;
      usleep(10000);
    }
    return false;
  }
  // The unit's package as the server keeps it (A1 of JB = value).
  void SubmitUnit(const std::string& unit, const std::string& value) {
    // The value goes into the unit's row before the package is made. Afterwards the task stays
    // selected at this unit, so a test that needs U1 again must select or locate it.
    task.SelectBbh(kJobsBbq, unit, "0");
    task.FindReport("JB")->FindDataCell("A1")->SetValue(value);
    task.FindReportProxy("JB")->SaveCurrentData();
    TRpMakeDataPackage maker;
    maker.Task = task.GetITask(false);
    maker.Units = task.GetCurrentBbhIterator();
    const std::string file = "C:\\tasks\\" + unit + ".NDT";
    maker.SaveToFile(file);
    client->UploadData(kJobsTaskId, "main", "plugin", "", file);
  }
  model::TFileCellImpl& Picture() {
    return *static_cast<model::TFileCellImpl*>(task.FindReport("JB")->FindDataCell("B1")->Holder());
  }

  model::TTask task;
  std::unique_ptr<testing::PoolTestHost> host;
  // Read once in the base SetUp, so a derived fixture has to set it before calling that.
  bool zippedPictures = false;
};

using DownloadJobsFormsTest = tw::testing::BothPairForms<DownloadJobsTest>;
INSTANTIATE_TEST_SUITE_P(PairForms, DownloadJobsFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

// The picture cell keeps its files packed ("zip=true").
class ZippedPictureJobTest : public DownloadJobsTest {
 protected:
  void SetUp() override {
    zippedPictures = true;
    DownloadJobsTest::SetUp();
  }
};

TEST_P(DownloadJobsFormsTest, TheCacheJobBringsSeveralUnitsAsOnePackage) {
  SubmitUnit("U1", "11");
  SubmitUnit("U2", "22");
  const std::string cacheFile = std::string(kJobsDir) + "\\cachedatafile.NDT";
  QueueCacheDownload(*host, "U1,0\r\nU2,0\r\n");
  ASSERT_TRUE(PumpUntil([&] { return vcl::FileExists(cacheFile); }));
  // Stops the worker first, so that no job runs beside the reading of its file.
  host->JobThread().Stop();

  // The open task already holds 11 and 22 from SubmitUnit, so checking there would prove nothing;
  // a second task loads the package instead.
  model::TTask fresh;
  fresh.LoadFromFolder(kJobsDir, nullptr, true, true);
  TRpLoadDataPackage loader;
  loader.Task = fresh.GetITask(false);
  loader.LoadFromFile(cacheFile);
  for (const auto& [unit, value] : {std::pair{"U1", "11"}, std::pair{"U2", "22"}}) {
    fresh.SelectBbh(kJobsBbq, unit, "0");
    EXPECT_EQ(fresh.FindReport("JB")->FindDataCell("A1")->GetValue(), value) << unit;
  }
}

TEST_P(DownloadJobsFormsTest, APictureCellsFileLandsInDataTempOnTheUiThreadOncePerKey) {
  const std::string bytes(3000, 'p');
  WriteLocal(std::string("server/cellfiles/") + kJobsTaskId + "/JB/B1FILE/" + kJobsBbq + "_U1_0", bytes);
  model::TReportProxy& jb = *task.FindReportProxy("JB");
  model::IDataset& rows = *jb.Dataset();
  ASSERT_TRUE(jb.LocateBbh(kJobsBbq, "U1", "0"));
  // The cell's own field describes the server's file: name, size and whether it is packed. The
  // size matches the 3000 bytes written above. The path of the local copy goes into another field,
  // B1FILE.
  rows.SetStringByName(task.FindReport("JB")->FindDataCell("B1")->GetDbFieldName(),
                       "filename=p.png;filesize=3000;zip=false");
  rows.Post(false);

  ASSERT_TRUE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "B1", "JB"));
  // A second request while the first is queued or running starts nothing; a text cell none.
  EXPECT_FALSE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "B1", "JB"));
  EXPECT_FALSE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "A1", "JB"));
  // The key leaves the set at the job's end, so an empty set tells that file, row and cell are
  // ready to be checked.
  ASSERT_TRUE(PumpUntil([&] { return host->CellFileKeys().empty(); }));

  const std::string local = root() + "/c/tasks/jobs/data/temp/p.png";
  ASSERT_TRUE(std::filesystem::exists(local));
  EXPECT_EQ(ReadLocal("c/tasks/jobs/data/temp/p.png"), bytes);
  // Posted work may have moved the dataset's current row, so the row is located again before its
  // field is read.
  ASSERT_TRUE(jb.LocateBbh(kJobsBbq, "U1", "0"));
  EXPECT_EQ(rows.GetStringByName("B1FILE"), "data\\temp\\p.png");
  EXPECT_EQ(Picture().PathText(), "data\\temp\\p.png");
  // With the key gone the file may be asked for again.
  EXPECT_TRUE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "B1", "JB"));
  ASSERT_TRUE(PumpUntil([&] { return host->CellFileKeys().empty(); }));
  // The first p.png is still in the folder, so the second copy gets the name p_0.png instead of
  // overwriting it.
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/jobs/data/temp/p_0.png"));
}

TEST_P(DownloadJobsFormsTest, AServerNameThatLeavesTheFolderStoresNothing) {
  WriteLocal(std::string("server/cellfiles/") + kJobsTaskId + "/JB/B1FILE/" + kJobsBbq + "_U1_0", "x");
  model::TReportProxy& jb = *task.FindReportProxy("JB");
  ASSERT_TRUE(jb.LocateBbh(kJobsBbq, "U1", "0"));
  jb.Dataset()->SetStringByName(task.FindReport("JB")->FindDataCell("B1")->GetDbFieldName(),
                                "filename=..\\..\\evil.txt;filesize=1;zip=false");
  jb.Dataset()->Post(false);
  ASSERT_TRUE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "B1", "JB"));
  // The key must be freed even though nothing is stored; otherwise this wait would run out and the
  // cell's file could not be asked for again.
  ASSERT_TRUE(PumpUntil([&] { return host->CellFileKeys().empty(); }));
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/evil.txt"));
  ASSERT_TRUE(jb.LocateBbh(kJobsBbq, "U1", "0"));
  EXPECT_EQ(jb.Dataset()->GetStringByName("B1FILE"), "");
}

// The task is closed while its cell's file downloads: the worker does not read the closed task,
// and the file, arriving late, is dropped.
TEST_P(DownloadJobsFormsTest, AFileArrivingAfterItsTaskClosedIsDropped) {
  WriteLocal(std::string("server/cellfiles/") + kJobsTaskId + "/JB/B1FILE/" + kJobsBbq + "_U1_0", "late");
  auto closing = std::make_unique<model::TTask>();
  closing->LoadFromFolder(kJobsDir, nullptr, true, true);
  // The job is run by hand instead of through the queue, which fixes the order: built and checked
  // while its task lives, executed after the task is gone. host->task still points to the
  // fixture's open task, a different object on the same folder.
  TDownCellFileDataJob job(*host, kJobsBbq, "U1", "0", "B1", "JB", closing.get());
  ASSERT_TRUE(job.Wanted());
  closing.reset();
  job.Execute();
  host->RunPosted();
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/jobs/data/temp"));
}

TEST_F(ZippedPictureJobTest, APackedFileUnpacksUnderTheLocalName) {
  const std::string bytes(5000, 'z');
  WriteLocal("c/in/photo.png", bytes);
  const std::string archive = core::ZipFileTo("c:\\in\\photo.png", "photo.zftmp");
  ASSERT_FALSE(archive.empty());
  // The server gets the archive's bytes. They were packed from photo.png while the row says p.png,
  // so the name expected below comes from the row and not from the packed source.
  WriteLocal(std::string("server/cellfiles/") + kJobsTaskId + "/JB/B1FILE/" + kJobsBbq + "_U1_0",
             ReadLocal("c/in/photo.zftmp"));
  model::TReportProxy& jb = *task.FindReportProxy("JB");
  ASSERT_TRUE(jb.LocateBbh(kJobsBbq, "U1", "0"));
  jb.Dataset()->SetStringByName(task.FindReport("JB")->FindDataCell("B1")->GetDbFieldName(),
                                "filename=p.png;filesize=5000;zip=true");
  jb.Dataset()->Post(false);
  ASSERT_TRUE(QueueCellFileDownload(*host, kJobsBbq, "U1", "0", "B1", "JB"));
  ASSERT_TRUE(PumpUntil([&] { return host->CellFileKeys().empty(); }));
  EXPECT_EQ(ReadLocal("c/tasks/jobs/data/temp/p.png"), bytes);
  // Nothing of the unpacking stays behind.
  int files = 0;
  // Folders count as well as files, so a leftover unpacking folder or archive would raise the
  // number above 1.
  for (const auto& entry : std::filesystem::directory_iterator(root() + "/c/tasks/jobs/data/temp"))
    files += entry.is_regular_file() || entry.is_directory();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace tw::server
