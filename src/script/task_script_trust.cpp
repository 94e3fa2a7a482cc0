#include "script/task_script_trust.h"

#include <algorithm>
#include <filesystem>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "model/task/task.h"
#include "platform/scriptengine/host_api.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/packages/local_task_cache.h"

namespace tw::script {
namespace {

namespace fs = std::filesystem;

// A local path made absolute with "." and ".." and the links of its existing part resolved, so
// that no spelling of a path leads out of a folder unseen.
fs::path Resolved(const std::string& systemPath) {
  std::error_code error;
  fs::path path = fs::absolute(text::LocalPath(systemPath), error);
  fs::path resolved = fs::weakly_canonical(path, error);
  // A path that cannot be resolved is taken as outside every folder: it is asked about.
  if (error) return {};
  path = resolved;
  if (!path.empty() && path.filename().empty()) path = path.parent_path();
  return path;
}

bool IsInside(const fs::path& path, const std::string& folder) {
  if (folder.empty() || path.empty()) return false;
  const fs::path root = Resolved(folder);
  if (root.empty()) return false;
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// The publish date the task's folder is marked with; "" for a folder without one.
std::string PublishDate(const model::TTask& task) {
  const std::string mark = task.TaskDir + "\\" + server::kPublishMarkFile;
  try {
    return vcl::FileExists(mark) ? core::file2str(mark) : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

// Whether the user allowed the task's scripts to reach beyond its folders; asks when no answer
// for the task's publish date is remembered.
bool TaskAllowed(const model::TTask& task) {
  const std::string key = kTaskScriptTrustPrefix + task.GetTaskId();
  const std::string date = PublishDate(task);
  const std::string remembered = core::GetRpProperty().getValueDef(key, "");
  if (remembered == date + "|yes") return true;
  if (remembered == date + "|no") return false;
  win::Question q;
  q.kind = "MessageBox";
  q.caption = "请确定";
  q.text = "任务“" + task.Caption + "”(" + task.GetTaskId() + (date.empty() ? "" : "，发布于" + date) +
           ")的脚本要运行程序或写入任务目录以外的文件。\r\n只有信任此任务的发布者时才可允许。是否允许？";
  q.flags = win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2;
  const int answer = win::Ask(q);
  // Nobody answered: headless, the host's setting decides, and nothing is remembered.
  if (answer == 0) return core::GetRpProperty().getBool(kTaskScriptsAllowedSetting, false);
  const bool allowed = answer == win::IDYES;
  core::GetRpProperty().setValue(key, date + (allowed ? "|yes" : "|no"));
  return allowed;
}

const model::TTask* TaskOf(const se::CallContext& call) {
  // Only the task's script manager gives its engines a context: the task.
  return static_cast<const model::TTask*>(call.UserObject());
}

[[noreturn]] void Refuse(const std::string& message) {
  core::GetLogger()->WriteEntry(message);
  throw core::Exception(message);
}

}  // namespace

void CheckScriptMayRun(const se::CallContext& call, const std::string& command) {
  const model::TTask* task = TaskOf(call);
  if (!task || TaskAllowed(*task)) return;
  Refuse("任务脚本未获允许，不能运行程序:" + command);
}

void CheckScriptMayWrite(const se::CallContext& call, const std::string& path) {
  const model::TTask* task = TaskOf(call);
  if (!task) return;
  const fs::path target = Resolved(path);
  std::string unitFiles;
  try {
    unitFiles = core::GetUnitFilesFolder();
  } catch (const std::exception&) {
  }
  // The publish mark names what the user allowed: a script that rewrites it is asked, or it could
  // make a new publication pass for one allowed before.
  const bool mark = !target.empty() && target == Resolved(task->TaskDir + "\\" + server::kPublishMarkFile);
  if (!mark && (IsInside(target, task->TaskDir) || IsInside(target, unitFiles))) return;
  if (TaskAllowed(*task)) return;
  Refuse("任务脚本未获允许，不能写入任务和单位目录以外的文件:" + path);
}

}  // namespace tw::script
