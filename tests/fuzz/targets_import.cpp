// Excel import scripts of a task, run over a workbook into the road task as the import command
// runs them: the script text is the input, the workbook holds texts, numbers, dates and empty
// cells on the sheets the seeds name.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "fuzz_runner.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "output/excel/excel_import.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"

namespace tw::fuzz {
namespace {

constexpr const char* kImportTask = "C:\\tasks\\road";
constexpr const char* kBook = "c:\\out\\202405.xlsx";

class ImportTask {
 public:
  ImportTask() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_XXXXXX";
    root_ = mkdtemp(tmpl.data());
    text::SetRootFolder(root_);
    // The error log is never opened; other questions take their default.
    win::SetAnswerProvider([](win::Question& q) { return q.kind == "ShellOpen" ? win::IDCANCEL : 0; });
    engine::RegisterCalcEngine();
    core::ShellCopyOrMove(FixturePath("road"), kImportTask, false);
    core::ForceDir("c:\\out");
    xls::Workbook book;
    for (const char* name : {"JB", "bb", "rows", "cols", "Sheet1", "\xbb\xf9\xb1\xbe\xb1\xed"}) {
      xls::Sheet& sheet = book.AddSheet(name);
      sheet.SetText(0, 0, "202405");
      sheet.SetText(0, 1, "01");
      sheet.SetNumber(0, 2, 12.5);
      sheet.SetText(1, 0, "1,234");
      sheet.SetText(1, 1, "\xcb\xb5\xc3\xf7\"x\"");
      sheet.SetNumber(1, 2, -3);
      sheet.SetText(2, 1, "2024-05-31");
      sheet.SetNumber(2, 2, 45443);
      sheet.SetText(3, 3, "U1");
      sheet.SetNumber(5, 1, 1e300);
    }
    xls::WriteXlsx(book, kBook);
    core::ForceDir(std::string(kImportTask) + "\\_resource\\exceldata");
    task_.LoadFromFolder(kImportTask, nullptr, true, true);
    task_.AddBbhFields("202405--", "U1", "0", "\xd2\xbb", "");
    task_.SelectBbh("202405--", "U1", "0");
  }
  void Import(const std::string& script) {
    std::ofstream(root_ + "/c/tasks/road/_resource/exceldata/fz.spt", std::ios::binary | std::ios::trunc) << script;
    std::vector<std::string> changed;
    const int result = output::ImportExcelFiles(task_.GetITask(false), "fz", {kBook}, nullptr, &changed, nullptr);
    // TW_FUZZ_SHOW=1 with --replay: how the import ended and what it changed.
    if (getenv("TW_FUZZ_SHOW")) fprintf(stderr, "import %d, %zu reports changed\n", result, changed.size());
  }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  model::TTask task_;
};

// Made once and never destroyed: the task outlives every run.
ImportTask& TheImportTask() {
  static ImportTask* task = [] {
    auto* made = new ImportTask;
    std::atexit([] { std::filesystem::remove_all(TheImportTask().Root()); });
    return made;
  }();
  return *task;
}

Register excelImport(
    {"excelimport",
     [] {
       TheImportTask();
       const std::string head = "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n";
       return std::vector<std::string>{
           "[task]\nbbq=LEFT($fn,6)\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=JB]\nA1:D1=A1:D1\n[BB=bb]\nA2:C2=A2:C2\n",
           head + "overwrite=false\n[id]\n[BB=rows]\nA2:B2=A2:B2\nline=-2\nkeyrowcol=A&B\n",
           head + "[id]\n[BB=cols]\nhorz=true\nA2:B2=B1:B2\n",
           head + "[id]\n[JB=JB]\nA1:C1=A1:C1\nZ9=D1\n[JB=nosheet]\nA1=A1\n",
           "[task]\nbbq=$excel[\xbb\xf9\xb1\xbe\xb1\xed][A1]\nuserid=\"\"\nbtype=\"\"\n[id]\n"
           "[JB=\xbb\xf9\xb1\xbe\xb1\xed]\nA1:C1=B3:D3\n",
           "{ note\n  two lines }\n[task]\nbbq=LEFT($fn,6);userid=$excel[sheet1][D4]\nbtype=\"0\"\n"
           "username=$excel[Sheet1][B2]\nOVERWRITE=ask\nAcceptInvis=true\n [ID] \nU9=X9\n\n"
           "$idfile=ids.txt\n[JB=Sheet1]\nA1:B1=B4:C4\nLINE=-2\n\nHorz=false\noverwrite=false\n"
           "keyrowcol=A&C\n[BB=1]\nA2:C2=C6:A6\n",
       };
     },
     [](const std::string& s) {
       try {
         TheImportTask().Import(s);
       } catch (const core::Exception&) {  // an expression that does not compile
       }
     }});

}  // namespace
}  // namespace tw::fuzz
