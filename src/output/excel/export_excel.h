#pragma once
// Export of reports into one workbook, a sheet per report, looking like the reports on screen.
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::core {
class IProgress;
}
namespace tw::model {
class IReport;
class ITask;
}

namespace tw::output {

// Writes the reports (in the list's order) into the workbook file fileName (a system path) in
// the .xlsx format, whatever its extension. The file is written beside and renamed: into a
// folder that does not exist the error "文件夹"<folder>"不存在，无法导出文件"<name>"！" is raised;
// an existing file that cannot be replaced, a folder standing at the name, a folder that takes no
// new file or a full disk raise "文件"<name>"\r\n可能正在被其他程序访问！" (then "\r\n原因：" and the
// disk's cause when it is known), checked before the export begins and again at the save, and an
// existing file stays; any other failure raises the writer's own reason. A view report raises "不支持视图表"<title>"导出到Excel！"; a cancel raises the cancel
// exception; in both cases nothing is written. Zoom factors and the task's planar view flag are
// put back, also after an error.
// The name the export proposes for the task's current period and unit (no extension): the
// task's name, "_", the period's display text, "_" and the unit's name.
std::string ProposedWorkbookName(model::ITask& task);

void ExportReportsToExcel(const std::vector<core::Ref<model::IReport>>& reports,
                          const std::string& fileName, core::IProgress* progress);

}  // namespace tw::output
