#include "host/commands/pending_submissions.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"

namespace tw::host {
namespace {

std::string UploadFolder() { return core::GetPluginFolder() + "upload\\"; }
std::string SendingFolder() { return UploadFolder() + "sending\\"; }

// A copy in "sending" is named "<process id>_<number>_<back-up name>": the process that sends
// it, and which of its submissions.
std::string SendingName(const std::string& name) {
  static std::atomic<unsigned> next{0};
  return std::to_string(getpid()) + "_" + std::to_string(++next) + "_" + name;
}

// The process id a sending copy's name starts with; 0 for another name.
int SenderOf(const std::string& fileName) {
  char* end = nullptr;
  const long pid = std::strtol(fileName.c_str(), &end, 10);
  return end && *end == '_' && pid > 0 ? static_cast<int>(pid) : 0;
}

// A program that is still running, this one among them: a second control opened in this process
// must not take a copy whose submission is still on its way.
bool Running(int pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

// A free name in "upload" for a copy left by another program: the name itself, else with "(2)",
// "(3)" … before the extension, so that it replaces no copy the user was told about.
std::string FreeBackUpName(const std::string& name) {
  std::string target = UploadFolder() + name;
  const std::string stem = vcl::ChangeFileExt(name, ""), ext = vcl::ExtractFileExt(name);
  for (int n = 2; vcl::FileExists(target); ++n) target = UploadFolder() + stem + "(" + std::to_string(n) + ")" + ext;
  return target;
}

void Log(const std::string& text) {
  try {
    core::GetLogger()->WriteEntry(text);
  } catch (const std::exception&) {
  }
}

}  // namespace

TPendingSubmission::TPendingSubmission(const std::string& package, const std::string& name)
    : package_(package), name_(name) {
  const std::string target = SendingFolder() + SendingName(name);
  // Copied beside and renamed: the list never holds half a package.
  if (core::ForceDir(SendingFolder()) && core::CopyOneFile(package, target, true)) listed_ = target;
  else Log("待上报的数据包没有保存到本地:" + target);
}

void TPendingSubmission::Confirmed() {
  if (!listed_.empty()) vcl::DeleteFile(listed_);
  listed_.clear();
}

std::string TPendingSubmission::Failed() {
  try {
    if (!core::ForceDir(UploadFolder())) return "";
    // The back-up copy replaces one of the same name (the same unit in the same second).
    const std::string target = UploadFolder() + name_;
    if (!listed_.empty() && vcl::RenameFile(listed_, target)) {
      listed_.clear();
      return target;
    }
    return vcl::FileExists(package_) && core::CopyOneFile(package_, target, false) ? target : "";
  } catch (const std::exception&) {
    return "";
  }
}

std::vector<std::string> ReclaimPendingSubmissions() {
  std::vector<std::string> moved;
  vcl::TStringList files;
  if (!core::DirectoryExists(SendingFolder()) || !core::FindFiles(SendingFolder(), "", files)) return moved;
  for (int i = 0; i < files.Count(); ++i) {
    const std::string file = files[i], name = vcl::ExtractFileName(file);
    // A copy that never got its name (".<its name>.<random>") is half a copy: it goes once its
    // writer has ended; a live writer's is left alone.
    if (name.starts_with(".")) {
      const int writer = SenderOf(name.substr(1));
      if (writer != 0 && !Running(writer)) vcl::DeleteFile(file);
      continue;
    }
    const int sender = SenderOf(name);
    if (sender == 0 || Running(sender)) continue;
    const std::string rest = name.substr(name.find('_') + 1);
    const std::string target = FreeBackUpName(rest.substr(rest.find('_') + 1));
    if (vcl::RenameFile(file, target)) {
      Log("上次上报时程序终止，数据包已保存:" + target);
      moved.push_back(target);
    }
  }
  return moved;
}

}  // namespace tw::host
