// ImportExcel through the control over the road task (unit U1 of 202405, JB shown): a workbook
// written by the workbook layer comes in through the task's import script, and the reports are
// calculated afterwards (JB: C1 = A1 + B1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/commands/open_task_fixture.h"
#include "model/api/task_interfaces.h"
#include "output/excel/excel_script_files.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"
#include "support/small_disk.h"

namespace tw::host::testing {
namespace {

using namespace win;

constexpr const char* kBook = "c:\\out\\202405.xlsx";

class ImportExcelTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    std::filesystem::create_directories(text::LocalPath("c:\\out"));
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("data");
    sheet.SetText(0, 0, "12");
    sheet.SetText(0, 1, "30");
    sheet.SetText(0, 3, "road");
    xls::WriteXlsx(book, kBook);
    // The open dialog takes the workbook; other dialogs are cancelled and noted.
    SetAnswerProvider([this](Question& q) {
      if (q.kind == "MessageBox") {
        boxes.push_back(q.text);
        return 0;
      }
      asked.push_back(q.kind + ":" + q.text);
      if (q.kind != "OpenFile") return IDCANCEL;
      q.input = kBook;
      return IDOK;
    });
  }
  void WriteScript(const std::string& name, const std::string& cells = "A1:B1=A1:B1\n") {
    const std::string dir = text::LocalPath(output::GetExcelScriptDir(*c->Task()->GetITask(true)));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name + ".spt")
        << "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=data]\n" << cells;
  }

  std::vector<std::string> asked;
};

TEST_F(ImportExcelTest, TheOnlyScriptIsChosenAndTheImportFillsAndCalculates) {
  WriteScript("imp");
  EXPECT_EQ(Run("ImportExcel"), "");
  EXPECT_EQ(asked.size(), 1u);  // only the workbook was asked for
  EXPECT_EQ(asked.empty() ? "" : asked[0].substr(0, 9), "OpenFile:");
  EXPECT_EQ(Stored("JB", "A1"), "12");
  EXPECT_EQ(Stored("JB", "B1"), "30");
  EXPECT_EQ(Stored("JB", "C1"), "42");
  const auto& changed = ws->GetChangedReports();
  EXPECT_NE(std::find(changed.begin(), changed.end(), "JB"), changed.end());
}

// The import fills only what the unit may change: the read-only B1 and the locked D1 keep their
// values. A unit locked as a whole ("lockbbh=1") takes no import at all.
TEST_F(ImportExcelTest, LockedAndReadOnlyCellsKeepTheirValuesAndALockedUnitRefuses) {
  RestrictUnit();
  WriteScript("imp", "A1:B1=A1:B1\nD1=D1\n");
  EXPECT_EQ(Run("ImportExcel"), "");
  EXPECT_EQ(Stored("JB", "A1"), "12");
  EXPECT_EQ(Stored("JB", "B1"), "");
  EXPECT_EQ(Stored("JB", "D1"), "");
  // Without the restrictions the same import fills every cell.
  for (const char* which : {"unit", "login"}) Run(std::string("CellPerM init ") + which + " *");
  Run("SetLockInfo ");
  EXPECT_EQ(Run("ImportExcel"), "");
  EXPECT_EQ(Stored("JB", "B1"), "30");
  EXPECT_EQ(Stored("JB", "D1"), "road");

  Run("SetLockInfo lockbbh=1");
  Run("SetCellValue rpt=JB;cell=A1;value=1");
  asked.clear();
  boxes.clear();
  EXPECT_EQ(Run("ImportExcel"), "");
  EXPECT_TRUE(asked.empty());  // not even the workbook is asked for
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "报表户数据被锁定，不能导入！");
  EXPECT_EQ(Stored("JB", "A1"), "1");
}

// ".." above the drive's root stays at that root: the workbook is written under what "C:" maps to.
TEST_F(ImportExcelTest, AnExportedWorkbookStaysUnderTheDrivesRoot) {
  std::filesystem::create_directories(text::LocalPath("c:\\a"));
  EXPECT_EQ(Run("Export way=excel;reports=JB;fn=C:\\a\\..\\..\\e.xlsx"), "");
  EXPECT_FALSE(std::filesystem::exists(text::RootFolder() + "/e.xlsx"));
  EXPECT_TRUE(std::filesystem::exists(text::RootFolder() + "/c/e.xlsx"));
}

struct ExportOntoCase {
  const char* name;
  const char* reason;
};

// A name the export cannot replace (a folder stands there; the folder is read-only; the disk is
// full) raises the in-use message with the disk's cause beside it; an earlier file stays as it
// was and nothing else is written.
TEST_F(ImportExcelTest, AnExportOntoANameThatCannotBeReplacedSaysSoAndWritesNothing) {
  const ExportOntoCase cases[] = {
      {"a folder at the name", "同名的文件夹已存在"},
      {"a read-only folder", "文件夹只读"},
      {"a full disk", "磁盘空间不足"},
  };
  const std::string folder = text::LocalPath("c:\\busy");
  const std::string book = "C:\\busy\\jb.xlsx";
  for (const ExportOntoCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove_all(folder);
    tw::testing::SmallDisk disk(folder, 1024);
    TW_SKIP_WITHOUT_DISK(disk);
    std::string before;
    if (k.reason == std::string("同名的文件夹已存在")) {
      std::filesystem::create_directories(text::LocalPath(book) + "/inside");
    } else {
      ASSERT_EQ(Run("Export way=excel;reports=JB;fn=" + book), "");
      before = ReadLocal("c/busy/jb.xlsx");
      ASSERT_FALSE(before.empty());
      Run("SetCellValue rpt=JB;cell=A1;value=77");
      if (k.reason == std::string("文件夹只读")) disk.SetReadOnly(true);
      else disk.Fill();
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(Run("Export way=excel;reports=JB;fn=" + book),
              "EXCEPTION 文件\"" + book + "\"\r\n可能正在被其他程序访问！\r\n原因：" + k.reason);
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(folder)) after.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names);
    if (before.empty()) EXPECT_TRUE(std::filesystem::is_directory(text::LocalPath(book) + "/inside"));
    else EXPECT_EQ(ReadLocal("c/busy/jb.xlsx"), before);
  }
}

TEST_F(ImportExcelTest, SeveralScriptsAskWhichAndACancelImportsNothing) {
  WriteScript("imp");
  WriteScript("other");
  EXPECT_EQ(Run("ImportExcel"), "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].find("OpenFile"), std::string::npos);  // the choice, cancelled
  EXPECT_EQ(Stored("JB", "A1"), "");
  // Named, the script runs without a choice.
  asked.clear();
  EXPECT_EQ(Run("ImportExcel scriptnm=other"), "");
  EXPECT_EQ(Stored("JB", "A1"), "12");
}

}  // namespace
}  // namespace tw::host::testing
