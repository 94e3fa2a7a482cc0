#pragma once
// Publishing a task folder on the report server: the folder packed into a task package under
// tasks/<id>/ and listed in tasks/<id>/task.txt.
#include <string>

namespace report_server {

// Packs the task folder (its Task.TSK names guid, versions, caption and period kind) as
// tasks/<id>/package beside tasks/<id>/task.txt; id is "<guid>.<major version>", the id the
// client asks for and installs the task under. Answers the id. Throws std::runtime_error for a folder
// without a readable Task.TSK or a package that cannot be written (an older one stays).
std::string PublishTask(const std::string& root, const std::string& folder);

}  // namespace report_server
