#include "script/task_script_trust.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/md5.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "script/folder_identity.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/server_address.h"
#include "server/packages/task_publication.h"
#include "server/packages/task_script_files.h"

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

// The temporary folder of a task's scripts (system path, "\" at the end): one below the
// program's folder of them for each name, the name's digest. An installed task's name is the
// server (however its address is spelled) and the id it lists, as its leave is: another server's
// task of the same id has another.
std::string InstalledTempKey(const std::string& server, const std::string& listedTaskId) {
  return "task|" + server::ServerIdentity(server) + "|" + listedTaskId;
}
std::string TempFolderOf(const std::string& key) {
  reach::OwnWork own;
  core::Md5Digest digest;
  core::Md5OfText(key, digest);
  return core::GetTaskTempFolders() + core::MD5DigestToHex(digest) + "\\";
}

class TaskGuard : public reach::Guard {
 public:
  TaskGuard(const model::TTask& task, std::shared_ptr<server::TTaskScriptFiles> files)
      : id_(task.GetTaskId()), caption_(task.Caption), folder_(ResolvedFolder(task.TaskDir)), files_(std::move(files)) {
    std::string tempKey;
    if (std::optional<server::TTaskPublication> p = server::FindTaskPublication(task.TaskDir)) {
      base_ = p->Text();
      server_ = server::AddressOrigin(p->server);
      // The leave belongs to the task the server listed, not to the id the folder's files give.
      listedId_ = p->taskId;
      // What runs under the leave is what was published: script files added or removed since the
      // install (or never recorded) make another publication, asked about anew, once the leave is
      // needed; so does a file changed since, when it is first read.
      if (!p->scripts) {
        Differs("unrecorded");
      } else {
        Reference(*p->scripts);
      }
      // The units' folder of the id is its own only when its server's task had it first: another
      // server's task keeps its place, being where its stored packages are found.
      if (server::UnitsFolderKeeper(listedId_, p->server) == server::ServerIdentity(p->server)) units_ = listedId_;
      tempKey = InstalledTempKey(p->server, listedId_);
    } else {
      // A local folder has no record of what it held: the leave covers the scripts it holds when
      // the leave is first needed, and is asked again when a script read differs.
      local_ = true;
      base_ = "local|" + text::SystemPath(folder_.string());
      listedId_ = id_;
      // An installed task's units are never a local folder's, whatever id its files give.
      if (!server::IsInstalledTaskId(id_)) units_ = id_;
      tempKey = "local|" + folder_.string();
    }
    Publication();
    // The task's folder is the one its scripts were read from, whatever takes its name later.
    folderId_ = Identity(folder_.string());
    if (units_.find_first_not_of('.') == std::string::npos || text::FileNameStart(units_) != 0) units_.clear();
    unitsParent_ = FolderOr([] { return core::GetUnitFilesFolder(); });
    // The task's temporary folder: named by the task the leave belongs to (an installed task's
    // server and listed id, a local folder's path), so that no other task has it.
    tempKey_ = tempKey;
    temp_ = FolderOr([&tempKey] { return TempFolderOf(tempKey); });
  }

  bool Allows(reach::Effect effect, const std::string& what) override {
    if (Within(effect, what)) return true;
    Describe(effect, what);
    if (Leave()) return true;
    core::GetLogger()->WriteEntry(Refusal(effect, what));
    return false;
  }

  // A script file's bytes as first read (name and digest encoded as in the digests' list): one
  // other than the publication's record, or than the local folder's when its leave was judged,
  // is another publication, asked about anew. It runs: what it may do is judged as it goes.
  bool Checked(const std::string& name, const std::string& digest) {
    if (local_) {
      if (!referenced_) return true;
      const auto at = reference_.find(name);
      if (at != reference_.end() && referenceList_[at->second].second == digest) return true;
      if (at == reference_.end()) {
        reference_[name] = referenceList_.size();
        referenceList_.emplace_back(name, digest);
      } else {
        referenceList_[at->second].second = digest;
      }
    } else {
      const auto at = reference_.find(name);
      if (at != reference_.end() && referenceList_[at->second].second == digest) return true;
      Differs(name + ":" + digest);
    }
    Publication();
    decided_.reset();
    return true;
  }

  std::string TempFolder() override {
    reach::OwnWork own;
    try {
      const std::string folder = TempFolderOf(tempKey_);
      if (!core::DirectoryExists(folder)) core::ForceDir(folder);
      return folder;
    } catch (const std::exception&) {
      // No folder of its own can be made: its temporary files have no place it may write.
      return {};
    }
  }

 private:
  // What the task's scripts may do without leave.
  bool Within(reach::Effect effect, const std::string& what) {
    if (effect == reach::Effect::Run) return false;
    if (effect == reach::Effect::Request) return !server_.empty() && server::AddressOrigin(what) == server_;
    const fs::path target = Resolved(what);
    if (IsOwn(target)) return true;
    // The task cache holds other tasks' publications, wherever it was moved.
    for (const std::string& root : server::TLocalTaskCache::Roots())
      if (IsInside(target, FolderOr([&root] { return root; }))) return false;
    // Of the temporary folders only its own: the program's temporary files (packages and their
    // parts, attachments, logs) and other tasks' are not the task's.
    return IsInside(target, temp_);
  }

  // In the task's folder or its own folder of the units' files ("tasksdata\<task id>\"), each
  // judged by the folder itself: another task's units are not its own, be its id the same but
  // for case. The units' folder is looked at each time, as it may be made or replaced meanwhile;
  // one not there yet is the task's to make by its exact name.
  bool IsOwn(const fs::path& target) {
    if (target.empty()) return false;
    std::vector<TFolderIdentity> own;
    if (folderId_) own.push_back(*folderId_);
    if (!units_.empty() && !unitsParent_.empty()) {
      const std::string name = text::GbkToUtf8(units_);
      std::error_code error;
      if (fs::symlink_status(unitsParent_ / name, error).type() == fs::file_type::not_found) {
        if (IsInside(target, unitsParent_ / name)) return true;
      } else if (std::string why; std::optional<TFolderIdentity> units = EntryIdentity(unitsParent_.string(), name, &why)) {
        own.push_back(*units);
      } else if (!why.empty()) {
        Unknown(why);
      }
    }
    return IsWithinAny(target.string(), own);
  }

  std::optional<TFolderIdentity> Identity(const std::string& folder) {
    std::string why;
    std::optional<TFolderIdentity> identity = FolderIdentity(folder, &why);
    if (!why.empty()) Unknown(why);
    return identity;
  }

  // A folder that cannot be told from another is not the task's own: its effects there wait for
  // leave, and the log says why, once.
  void Unknown(const std::string& why) {
    if (unknown_.insert(why).second) core::GetLogger()->WriteEntry("任务脚本不能把它当作自己的目录，" + why);
  }

  std::string Key() const { return kTaskScriptTrustPrefix + listedId_; }

  // The digests' list as the reference scripts are judged by.
  void Reference(const std::string& list) {
    reference_.clear();
    referenceList_.clear();
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(',', at);
      if (end == std::string::npos) end = list.size();
      const std::string entry = list.substr(at, end - at);
      const size_t colon = entry.find(':');
      reference_[entry.substr(0, colon)] = referenceList_.size();
      referenceList_.emplace_back(entry.substr(0, colon), colon == std::string::npos ? "" : entry.substr(colon + 1));
      at = end + 1;
    }
  }

  // An installed task's scripts differ from its record.
  void Differs(const std::string& difference) {
    if (differences_.empty())
      core::GetLogger()->WriteEntry("任务脚本与安装时收到的不同:" + text::SystemPath(folder_.string()));
    differences_.insert(difference);
    changed_ = true;
  }

  // What the user is asked about: the publication, and what differs from its record; a local
  // folder and the digests of the scripts it held, once they are known.
  void Publication() {
    std::string list;
    if (local_) {
      if (!referenced_) {
        publication_ = base_;
        return;
      }
      for (const auto& [name, digest] : referenceList_) list += (list.empty() ? "" : ",") + name + ":" + digest;
    } else if (changed_) {
      for (const std::string& difference : differences_) list += (list.empty() ? "" : ",") + difference;
    } else {
      publication_ = base_;
      return;
    }
    core::Md5Digest digest;
    core::Md5OfText(list, digest);
    publication_ = base_ + "|scripts " + core::MD5DigestToHex(digest);
  }

  bool Leave() {
    if (!referenced_) {
      referenced_ = true;
      if (local_) {
        // The scripts the leave covers: the ones read as they were read, the others as they are.
        Reference(files_->Digests());
      } else if (!differences_.contains("unrecorded")) {
        std::set<std::string> names;
        for (const std::string& name : files_->Names()) {
          names.insert(name);
          if (!reference_.contains(name)) Differs(name + ":added");
        }
        for (const auto& [name, digest] : referenceList_)
          if (!names.contains(name)) Differs(name + ":removed");
      }
      Publication();
    }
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
    q.text = "任务“" + caption_ + "”的脚本要" + pending_ + "。\r\n" +
             (changed_ ? "此任务的脚本与安装时收到的不同。\r\n" : "") +
             "只有信任此任务的发布者时才可允许。是否允许此任务的脚本运行程序、访问任务目录以外的文件和其他网址？";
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
  std::optional<TFolderIdentity> folderId_;
  // The id whose units' folder is the task's own ("" for none), and the folder of all units.
  std::string units_;
  fs::path unitsParent_, temp_;
  std::string tempKey_;
  std::string publication_, listedId_, server_, pending_;
  std::optional<bool> decided_;
  std::set<std::string> unknown_;
  bool changed_ = false;
  // The script files, read as their scripts are first used; the publication without the scripts.
  std::shared_ptr<server::TTaskScriptFiles> files_;
  std::string base_;
  bool local_ = false;
  // The digests scripts are judged by (an installed task's record; a local folder's, once its
  // leave is first needed), in their list's order and by name; what differs from the record.
  // Referenced: the folder's files were compared with the record or digested for the leave.
  bool referenced_ = false;
  std::vector<std::pair<std::string, std::string>> referenceList_;
  std::map<std::string, size_t> reference_;
  std::set<std::string> differences_;
};

}  // namespace

std::string InstalledTaskTempFolder(const std::string& server, const std::string& listedTaskId) {
  return TempFolderOf(InstalledTempKey(server, listedTaskId));
}

std::shared_ptr<reach::Guard> MakeTaskReachGuard(const model::TTask& task,
                                                 const std::shared_ptr<server::TTaskScriptFiles>& files) {
  auto guard = std::make_shared<TaskGuard>(task, files);
  files->SetChecker([weak = std::weak_ptr<TaskGuard>(guard)](const std::string& name, const std::string& digest) {
    std::shared_ptr<TaskGuard> held = weak.lock();
    return !held || held->Checked(name, digest);
  });
  return guard;
}

}  // namespace tw::script
