#include "script/task_script_trust.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "core/logger.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "model/task/task.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/packages/task_publication.h"

namespace tw::script {
namespace {

namespace fs = std::filesystem;

// A local path made absolute with "." and ".." and its links resolved, so that no spelling of a
// path leads out of a folder unseen; empty when it cannot be resolved. A link whose target is not
// there yet is followed too: opening it to write makes the file where it points.
fs::path Resolved(const std::string& localPath) {
  std::error_code error;
  fs::path path = fs::absolute(localPath, error);
  if (error) return {};
  for (int hops = 0; hops < 40; ++hops) {
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return {};
    if (!resolved.empty() && resolved.filename().empty()) resolved = resolved.parent_path();
    // The existing part is resolved; a link left in the rest points where nothing is yet.
    fs::path head;
    auto part = resolved.begin();
    for (; part != resolved.end(); ++part) {
      head /= *part;
      if (fs::is_symlink(fs::symlink_status(head, error))) break;
    }
    if (part == resolved.end()) return resolved;
    fs::path target = fs::read_symlink(head, error);
    if (error) return {};
    path = head.parent_path() / target;
    for (++part; part != resolved.end(); ++part) path /= *part;
  }
  return {};  // a loop of links
}

fs::path ResolvedFolder(const std::string& systemPath) {
  return systemPath.empty() ? fs::path() : Resolved(text::LocalPath(systemPath));
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  if (folder.empty() || path.empty()) return false;
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

template <class F>
fs::path FolderOr(F folder) {
  try {
    return ResolvedFolder(folder());
  } catch (const std::exception&) {
    return {};
  }
}

// "scheme://host:port" of an address, lower-case; "" when it has none.
std::string Origin(const std::string& address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const size_t end = address.find_first_of("/?#", scheme + 3);
  std::string origin = address.substr(0, end);
  std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  // The default ports written or not name the same place.
  if (origin.starts_with("http://") && origin.find(':', 7) == std::string::npos) origin += ":80";
  if (origin.starts_with("https://") && origin.find(':', 8) == std::string::npos) origin += ":443";
  return origin;
}

class TaskGuard : public reach::Guard {
 public:
  explicit TaskGuard(const model::TTask& task)
      : id_(task.GetTaskId()), caption_(task.Caption), folder_(ResolvedFolder(task.TaskDir)) {
    if (std::optional<server::TTaskPublication> p = server::FindTaskPublication(task.TaskDir)) {
      publication_ = p->Text();
      server_ = Origin(p->server);
      // The leave belongs to the task the server listed, not to the id the folder's files give.
      listedId_ = p->taskId;
    } else {
      publication_ = "local|" + text::SystemPath(folder_.string());
      listedId_ = id_;
    }
    units_ = FolderOr([] { return core::GetUnitFilesFolder(); });
    work_ = FolderOr([] { return core::GetBaseWorkFolder(); });
    workTemp_ = FolderOr([] { return core::GetTempWorkFolder(); });
    temp_ = FolderOr([] { return core::getTempPath(); });
  }

  bool Allows(reach::Effect effect, const std::string& what) override {
    if (Within(effect, what)) return true;
    Describe(effect, what);
    if (Leave()) return true;
    core::GetLogger()->WriteEntry(Refusal(effect, what));
    return false;
  }

 private:
  // What the task's scripts may do without leave.
  bool Within(reach::Effect effect, const std::string& what) const {
    if (effect == reach::Effect::Run) return false;
    if (effect == reach::Effect::Request) return !server_.empty() && Origin(what) == server_;
    const fs::path target = Resolved(what);
    if (IsInside(target, folder_) || IsInside(target, units_) || IsInside(target, workTemp_)) return true;
    // The temporary folder, except the program's own work folder within it (its settings, log
    // and other tasks).
    return IsInside(target, temp_) && !IsInside(target, work_);
  }

  std::string Key() const { return kTaskScriptTrustPrefix + listedId_; }

  bool Leave() {
    if (decided_) return *decided_;
    const std::string remembered = core::GetRpProperty().getValueDef(Key(), "");
    if (remembered == publication_ + "|yes") return *(decided_ = true);
    if (remembered == publication_ + "|no") return *(decided_ = false);
    return Ask();
  }

  bool Ask() {
    win::Question q;
    q.kind = "MessageBox";
    q.caption = "请确定";
    q.text = "任务“" + caption_ + "”的脚本要" + pending_ +
             "。\r\n只有信任此任务的发布者时才可允许。是否允许此任务的脚本运行程序、访问任务目录以外的文件和其他网址？";
    // Cancel (and Escape, and the close box) decides nothing: asked again next time.
    q.flags = win::MB_YESNOCANCEL | win::MB_ICONWARNING | win::MB_DEFBUTTON2;
    const int answer = win::Ask(q);
    if (answer == win::IDYES || answer == win::IDNO) {
      decided_ = answer == win::IDYES;
      core::SetPropertyAtOnce(Key(), publication_ + (*decided_ ? "|yes" : "|no"));
      return *decided_;
    }
    // Nobody answered: headless, the host's setting decides; a question closed unanswered
    // decides nothing. Either way nothing is remembered, and nothing more is asked while the
    // task is open.
    decided_ = answer == 0 && core::GetRpProperty().getBool(kTaskScriptsAllowedSetting, false);
    return *decided_;
  }

  std::string Refusal(reach::Effect effect, const std::string& what) const {
    switch (effect) {
      case reach::Effect::Run: return "任务脚本未获允许，不能运行程序:" + what;
      case reach::Effect::Request: return "任务脚本未获允许，不能访问网址:" + what;
      case reach::Effect::Read: return "任务脚本未获允许，不能读取任务和单位目录以外的文件:" + text::SystemPath(what);
      case reach::Effect::Write: break;
    }
    return "任务脚本未获允许，不能写入任务和单位目录以外的文件:" + text::SystemPath(what);
  }

  // What the question names.
  void Describe(reach::Effect effect, const std::string& what) {
    switch (effect) {
      case reach::Effect::Run: pending_ = "运行程序“" + what + "”"; break;
      case reach::Effect::Request: pending_ = "访问网址“" + what + "”"; break;
      case reach::Effect::Read: pending_ = "读取文件“" + text::SystemPath(what) + "”"; break;
      case reach::Effect::Write: pending_ = "写入文件“" + text::SystemPath(what) + "”"; break;
    }
  }

  const std::string id_, caption_;
  const fs::path folder_;
  fs::path units_, work_, workTemp_, temp_;
  std::string publication_, listedId_, server_, pending_;
  std::optional<bool> decided_;
};

}  // namespace

std::shared_ptr<reach::Guard> MakeTaskReachGuard(const model::TTask& task) {
  return std::make_shared<TaskGuard>(task);
}

}  // namespace tw::script
