#include "host/standing/pending_submissions.h"

#include <cctype>
#include <cerrno>
#include <exception>
#include <functional>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "host/standing/seen_packages.h"
#include "platform/text/disk_errors.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/held_file.h"
#include "platform/vcl/string_list.h"

namespace tw::host {
namespace {

std::string UploadFolder() { return core::GetPluginFolder() + "upload\\"; }
std::string SendingFolder() { return UploadFolder() + "sending\\"; }

// A copy in "sending" is named "<tag>_<back-up name>": the tag keeps apart the copies of one
// back-up name.
std::string SendingName(const std::string& name) { return vcl::OwnedTempTag() + "_" + name; }

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// The back-up name a copy in "sending" carries (also of a copy named "<pid>_<number>_<name>" by
// an earlier version).
std::string BackUpNameOf(const std::string& sendingName) {
  std::string rest = sendingName.substr(sendingName.find('_') + 1);
  const size_t underscore = rest.find('_');
  if (AllDigits(sendingName.substr(0, sendingName.find('_'))) && underscore != std::string::npos &&
      AllDigits(rest.substr(0, underscore)))
    rest = rest.substr(underscore + 1);
  return rest;
}

// Places a copy in "upload" by place(path): under the name, or the name with "(2)", "(3)" …
// before the extension while another copy has it (place fails with EEXIST). Answers the path,
// "" when it could not be placed.
std::string PlaceUnderFreeName(const std::string& name, const std::function<bool(const std::string&)>& place) {
  if (!core::ForceDir(UploadFolder())) return "";
  const std::string stem = vcl::ChangeFileExt(name, ""), ext = vcl::ExtractFileExt(name);
  for (int n = 1; n < 1000; ++n) {
    const std::string target = UploadFolder() + (n == 1 ? name : stem + "(" + std::to_string(n) + ")" + ext);
    if (place(target)) return target;
    if (errno != EEXIST) return "";
  }
  return "";
}

// The tails a copy in "sending" gets when it could not be removed after the server confirmed it,
// or after the user chose to send nothing: no start offers it.
const std::string kConfirmedTail = ".confirmed", kDroppedTail = ".dropped";

// A copy whose submission ended, the server holding it or nothing sent: its tail says so (where
// not even its name could change, it was emptied: a held empty file goes as left behind).
bool IsSettled(const std::string& name) { return name.ends_with(kConfirmedTail) || name.ends_with(kDroppedTail); }

// A lock file that holds nothing (its holder ended), removed: it cannot be held itself, and a
// lock file is never made again under its name while its holder lives.
bool IsLeftLockFile(const std::string& file) {
  if (!file.ends_with(".lock")) return false;
  if (vcl::THeldFile::IsLeftBehind(file)) vcl::DeleteFile(file);
  return true;
}

void Log(const std::string& text) {
  try {
    core::GetLogger()->WriteEntry(text);
  } catch (const std::exception&) {
  }
}

}  // namespace

TPendingSubmission::TPendingSubmission(const std::string& package, const std::string& name)
    : package_(package), name_(name), copy_(std::make_unique<vcl::THeldFile>()) {
  // The upload list is the program's own: never a task script's to be asked about.
  reach::OwnWork ownWork;
  std::string copy = SendingFolder() + SendingName(name);
  errno = 0;
  bool listed = core::ForceDir(SendingFolder());
  for (int tries = 0; listed && !copy_->CreateCopy(package, copy); ++tries) {
    listed = errno == EEXIST && tries < 10;
    if (listed) copy = SendingFolder() + SendingName(name);
  }
  if (listed) return;
  failure_ = text::FileFailureMessage("写入", copy, errno ? errno : EIO);
  Log("待上报的数据包没有保存到本地:" + failure_);
}

TPendingSubmission::~TPendingSubmission() = default;

void TPendingSubmission::Confirmed() { Settle(kConfirmedTail); }

void TPendingSubmission::Dropped() { Settle(kDroppedTail); }

std::string TPendingSubmission::CopyPath() const { return copy_->Held() ? copy_->Name() : ""; }

// A removal a power cut undoes leaves the copy to be named at the next start as one whose
// outcome was not heard: nothing false, so the folder is not synced for it.
void TPendingSubmission::Settle(const std::string& tail) {
  reach::OwnWork ownWork;
  if (copy_->Held() && !copy_->Remove(false)) {
    const std::string reason = text::DiskFailureReason(errno);
    // Emptied in place, it must not take the base copy that shares its bytes with it.
    if (!copy_->MoveTo(copy_->Name() + tail) &&
        (!KeepCopiesApartFrom(text::LocalPath(copy_->Name())) || !copy_->Empty()))
      Log("待上报的数据包副本无法删除，也无法标记:" + copy_->Name() + " " + reason);
  }
  copy_->Release();
}

std::string TPendingSubmission::Failed() {
  reach::OwnWork ownWork;
  try {
    if (copy_->Held()) {
      // The name in "sending" stays, held, until the user was told (Told): a program that ends
      // before leaves the copy there, and the next start names it.
      const std::string placed = PlaceUnderFreeName(name_, [this](const std::string& to) { return copy_->AddName(to); });
      if (!placed.empty()) return placed;
      copy_->Release();
    }
    // No copy in the list: one made now from the package.
    if (!vcl::FileExists(package_)) return "";
    vcl::THeldFile made;
    return PlaceUnderFreeName(name_, [&](const std::string& to) { return made.CreateCopy(package_, to); });
  } catch (const std::exception&) {
    return "";
  }
}

void TPendingSubmission::Told() {
  reach::OwnWork ownWork;
  // A name that cannot go leaves the copy to be named again at the next start: never lost.
  if (copy_->Held()) copy_->Remove();
  copy_->Release();
}

TReclaimedSubmissions::TReclaimedSubmissions() {
  reach::OwnWork ownWork;
  vcl::TStringList files, listed;
  if (!core::DirectoryExists(SendingFolder()) || !core::FindFiles(SendingFolder(), "", files)) return;
  core::FindFiles(UploadFolder(), "", listed);
  // A start or a submission that ended while it placed a copy in the list leaves the copy half
  // written under a hidden name, or the placeholder that took its name: they go (the copy is
  // still in "sending", or the submission's message named none). So does an empty one: a package
  // is never empty. Each is taken before it is judged and removed while it is held: a living
  // program holds its placeholder from before it is marked until its copy has the name.
  for (int i = listed.Count() - 1; i >= 0; --i) {
    if (IsLeftLockFile(listed[i])) {
      listed.Delete(i);
      continue;
    }
    vcl::THeldFile file;
    if (!vcl::THeldFile::MayBeLeftBehind(listed[i]) || !file.Take(listed[i])) continue;
    // An empty file of another kind is no placeholder of a copy: the list's own files are ".NDT"
    // (a half copy has its writer's tag after it).
    const std::string name = vcl::ExtractFileName(listed[i]);
    const bool emptyOther = !name.starts_with(".") && !name.ends_with(".NDT") && core::GetPathSize(listed[i]) == 0;
    if (emptyOther || !file.HoldsLeftBehind()) continue;
    file.Remove();
    listed.Delete(i);
  }
  for (int i = 0; i < files.Count(); ++i) {
    const std::string file = files[i], name = vcl::ExtractFileName(file);
    // What a program that ended left beside its copy goes: a lock file at once (nothing else can
    // hold it), any other file once taken.
    if (IsLeftLockFile(file)) continue;
    auto copy = std::make_unique<vcl::THeldFile>();
    // Held: its program lives and sends it (or is naming it).
    if (!copy->Take(file)) continue;
    // A half copy or a placeholder of a program that ended. A settled one goes too: there is
    // nothing to offer. A file that holds no figures of its own is never offered.
    if (copy->HoldsLeftBehind() || IsSettled(name)) {
      copy->Remove();
      continue;
    }
    if (name.starts_with(".") || !copy->HoldsFigures()) continue;
    // Placed in the list by a start that ended before it told the user: the same file.
    std::string placed;
    for (int j = 0; j < listed.Count() && placed.empty(); ++j)
      if (copy->IsSameFile(listed[j])) placed = listed[j];
    if (placed.empty())
      placed = PlaceUnderFreeName(BackUpNameOf(name), [&](const std::string& to) { return copy->AddName(to); });
    if (placed.empty()) continue;
    Log("上次上报时程序终止，数据包已保存:" + placed);
    paths_.push_back(placed);
    held_.push_back(std::move(copy));
  }
}

TReclaimedSubmissions::~TReclaimedSubmissions() = default;

void TReclaimedSubmissions::Shown() {
  reach::OwnWork ownWork;
  for (auto& copy : held_) {
    copy->Remove();
    copy->Release();
  }
  held_.clear();
}

}  // namespace tw::host
