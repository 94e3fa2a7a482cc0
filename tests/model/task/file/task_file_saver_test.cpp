// The task file written from a task: read into a task and written again gives the same bytes.
#include "model/task/file/task_file_saver.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "model/defs/rpt_params.h"
#include "model/task/task.h"
#include "model/task/file/task_file_reader.h"
#include "model/task/task_folder.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// The base SetUp comes first because the task folder is written below the temporary root. Every
// test thus starts from the same unsaved task file.
class TaskFileSaverTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
  }
  static std::string TaskFile() { return std::string(kTaskDir) + "\\Task.TSK"; }
  // TaskDir is set here because SaveTaskFile builds its target path from it.
  static void Load(TTask& task) {
    task.TaskDir = kTaskDir;
    TTaskLoader(&task).LoadFromFile(TaskFile());
  }
};

TEST_F(TaskFileSaverTest, ATaskWritesItsFileBackTheSameEveryTime) {
  TTask task;
  Load(task);
  // Added before the first save, so the second task can know these parameters only from the
  // written file.
  task.GetRptParams().LoadFromText("<rptparam>\r\ncaption=年度\r\nname=year\r\n</rptparam>");
  SaveTaskFile(task);
  // Saving keeps the previous bytes beside the new file, under the same name with ~.bak added.
  EXPECT_EQ(core::file2str(TaskFile() + "~.bak"), kTaskFileText);
  const std::string first = core::file2str(TaskFile());

  TTask again;
  Load(again);
  SaveTaskFile(again);
  // Compared with the first save and not with kTaskFileText, because the first save already
  // normalises the text.
  EXPECT_EQ(core::file2str(TaskFile()), first);

  // What the writer normalises: names upper-cased, options in the map's order; the rest stays.
  EXPECT_NE(first.find("<report>\r\nname=XXB\r\ntype=xxb\r\ncaption=基本情况\r\n"),
            std::string::npos);
  EXPECT_NE(first.find("<option>\r\nDefaultDec=2\r\nupdateTime=2024-05-06\r\nuseridLen=10\r\n"
                       "UserNameCell=A1\r\n</option>\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(first.find("<calcItem>\r\nnm=ZJ;zz=XXB->B1+1;hz=;md=1;grp=g\r\n</calcItem>"),
            std::string::npos);
  EXPECT_NE(first.find("guid={R};alias=last;majorVersion=1;caption=上年;bbqtype=0\r\n"),
            std::string::npos);
  // A block the loader does not know, custom, must survive the round trip; it is written after the
  // reports and before the parameters.
  const std::string tail =
      "</reports>\r\n\r\n<custom>\r\nkept=1\r\n</custom>\r\n\r\n"
      "<rptparams>\r\n<rptparam>\r\ncaption=年度\r\nname=year\r\n</rptparam>\r\n</rptparams>\r\n";
  ASSERT_GE(first.size(), tail.size());
  EXPECT_EQ(first.substr(first.size() - tail.size()), tail);
}

TEST_F(TaskFileSaverTest, AFailedSaveKeepsTheFile) {
  TTask task;
  Load(task);
  // The task was loaded from the real folder; only the target is changed to a folder that does not
  // exist, so creating the file fails.
  task.TaskDir = "C:\\tasks\\missing";
  EXPECT_EQ(tw::testing::RaisedMessage([&] { SaveTaskFile(task); }),
            "can not create file :C:\\tasks\\missing\\Task.TSK");
  EXPECT_EQ(core::file2str(TaskFile()), kTaskFileText);
}

}  // namespace
}  // namespace tw::model
