#pragma once
// The import of workbooks into the open task through an Excel import script.
#include <functional>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::core {
class IProgress;
}
namespace tw::model {
class ITask;
}

namespace tw::output {

class TExcelScriptItem;

// Asked for every cell before it is written: (the script item, report name, cell name, accept
// hidden, in/out skip).
using TExcelCellFilter = std::function<void(TExcelScriptItem& sender, const std::string& report,
                                            const std::string& cell, bool acceptHidden, bool& skip)>;

// Imports the workbook files with the task's script: 0 nothing done (no task, no script name,
// no files, an invalid script, or an error without a progress display), 1 every file done, 2
// stopped at a file of another period, 4 an error stopped the run (shown in the progress
// display), 5 she stopped it (the progress display's cancel): every report it had changed is
// as it was before, and changedReports names them. The progress display shows the import's
// words, its bar and its cancel from the start, and its messages are worked every ~100 ms while
// a workbook is read and written. The names of the reports whose values changed are added to
// changedReports; the message of the error that stopped the run goes to error.
int ImportExcelFiles(const core::Ref<model::ITask>& task, const std::string& scriptName,
                     const std::vector<std::string>& files, core::IProgress* progress,
                     std::vector<std::string>* changedReports, const TExcelCellFilter& filter,
                     std::string* error = nullptr);

}  // namespace tw::output
