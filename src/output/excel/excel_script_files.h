#pragma once
// The Excel import scripts of a task: ".spt" files in the task folder's "_resource\exceldata".
#include <string>
#include <vector>

namespace tw::model {
class ITask;
}

namespace tw::output {

// The task folder, "\" ensured, + "_resource\exceldata\".
std::string GetExcelScriptDir(model::ITask& task);
// The script folder + name, ".spt" appended unless the name ends with it; '' for a name that
// is empty or holds a folder part or a drive (such a name is no script of the task).
std::string GetExcelScriptFile(model::ITask& task, const std::string& name);
// The full paths of the folder's "*.spt" files, sorted by name; with bare, the names without
// folder and without the final ".spt". Empty when the folder does not exist.
std::vector<std::string> ListExcelScripts(model::ITask& task, bool bare);
// The script file's lines as stored; false for a name that is no script or a missing file.
bool ReadExcelScript(model::ITask& task, const std::string& name, std::vector<std::string>* lines);
// True when the script exists and validates (the validation's message is not passed on).
bool IsValidExcelScript(model::ITask& task, const std::string& name);

}  // namespace tw::output
