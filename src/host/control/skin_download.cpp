// The skins property: a skins text "URL#version=..." names a skin (a file list or a zip
// archive) that is downloaded into its own folder under the skins folder, then builds the cool
// bar. Names from the list or the archive never leave that folder, and user and password of
// the URL appear in no key, folder, log line or box.
#include <exception>
#include <mutex>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "core/strfunc.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/control/vostrel_plugin.h"
#include "host/plugin/plugin_paths.h"
#include "host/progress/plugin_progress.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/zip/zip_archive.h"
#include "server/http/http_session.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::host {

namespace {

// Two controls of one process never download skins at the same time.
std::mutex& SkinLock() {
  static std::mutex lock;
  return lock;
}

// The user-and-password part of a URL ("u:p@"), '' when it has none.
std::string Credentials(const std::string& url) {
  std::string plain = StripUrlCredentials(url);
  if (plain.size() == url.size()) return {};
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  return url.substr(start, url.size() - plain.size());
}

// A text with the URL's credentials taken out wherever they stand.
std::string Scrub(const std::string& text, const std::string& credentials) {
  return credentials.empty() ? text : core::ReplaceAllStr(text, credentials, "");
}

bool IsZipUrl(const std::string& url) {
  std::string name = UrlFileName(url);
  size_t dot = name.rfind('.');
  return dot != std::string::npos && text::AnsiLowerCase(name.substr(dot)) == ".zip";
}

void Log(const std::string& line) { core::GetLogger()->WriteEntry(line); }

// The skin folder's file for a list line or URL: its last path segment, confined to the folder.
std::string TargetFile(const std::string& folder, const std::string& url) {
  std::string name = UrlFileName(url);
  auto confined = text::ConfineName(folder, name);
  if (name.empty() || name.find('\\') != std::string::npos || name.find(':') != std::string::npos || !confined)
    throw core::Exception("错误的皮肤文件名:" + name);
  return folder + name;
}

class TSkinDownload {
 public:
  TSkinDownload(const std::string& url, const std::string& folder, TPluginProgress& progress)
      : url_(url), credentials_(Credentials(url)), folder_(folder), progress_(progress) {}

  void FileList() {
    std::string base = UrlFolder(url_);
    progress_.AddLog(Shown(url_));
    Log("开始下载文件：" + Shown(url_));
    std::string reply = session_.requestPageStr(url_);
    if (reply.find("<html>") != std::string::npos) throw core::Exception("错误的格式:" + Shown(url_));
    Log("下载文件：" + Shown(url_) + "成功；内容为：" + reply);
    progress_.SetProgress(0, core::CharCount(reply, '\n'), 1, 0);
    std::string separator = reply.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines;
    core::SplitToArray(&lines, reply, separator);
    // Every name is checked before anything is fetched: a list with a climbing name writes
    // nothing at all.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      std::string fileUrl = line.find("://") != std::string::npos
                                ? line
                                : core::ensureEndWith(base, "/") + core::ensureNotStartWith(line, "/");
      files.emplace_back(fileUrl, TargetFile(folder_, fileUrl));
    }
    core::ForceDir(folder_);
    for (const auto& [fileUrl, target] : files) {
      progress_.StepIt(0);
      session_.requestPageFile(fileUrl, target);
    }
  }

  void ZipArchive() {
    std::string temp = core::getTempFileName(".zip");
    progress_.AddLog(Shown(url_));
    Log("开始下载文件：" + Shown(url_));
    try {
      try {
        session_.requestPageFile(url_, temp);
      } catch (const core::Exception& e) {
        if (core::IsCancel(e)) throw;
        throw core::Exception("皮肤文件文件无法下载");
      }
      Log("下载文件：" + Shown(url_) + "成功；内容为：" + temp);
      progress_.AddLog("正在解压...");
      core::ForceDir(folder_);
      zipfile::ZipReader zip(text::LocalPath(temp));
      zip.ExtractAll(text::LocalPath(folder_));
    } catch (const zipfile::ZipError& e) {
      vcl::DeleteFile(temp);
      throw core::Exception(e.what());
    } catch (...) {
      vcl::DeleteFile(temp);
      throw;
    }
    vcl::DeleteFile(temp);
    progress_.AddLog("皮肤下载完成!");
  }

  std::string Shown(const std::string& text) const { return Scrub(text, credentials_); }
  const std::string& CredentialsText() const { return credentials_; }

 private:
  std::string url_, credentials_, folder_;
  TPluginProgress& progress_;
  server::THttpSession session_;
};

}  // namespace

void TVostrelPlugin::SetSkins(const std::string& skins) {
  skins_ = skins;
  if (!showCoolbar_) return;
  std::string credentials = Credentials(skins.substr(0, skins.find('#')));
  try {
    if (!skins.empty()) {
      skinKey_ = SkinServerKey(skins);
      DownloadSkin(skins);
    }
  } catch (const std::exception& e) {
    ui::ShowErrorText(Scrub("下载插件参数文件时出现异常:\r\n" + std::string(e.what()) + "\r\nskins=" + skins, credentials));
  }
}

void TVostrelPlugin::DownloadSkin(const std::string& skinsText) {
  std::lock_guard<std::mutex> lock(SkinLock());
  size_t hash = skinsText.find('#');
  std::string url = skinsText.substr(0, hash);
  std::string params = hash == std::string::npos ? std::string() : skinsText.substr(hash + 1);
  skinVersion_ = core::GetParam(params, "version");
  if (url.empty()) return;
  std::string folder = GetSkinFolder(skinKey_);
  std::string versionKey = "skinversion" + skinKey_;
  bool download = skinVersion_.empty() || core::GetRpProperty().getValueDef(versionKey, "") != skinVersion_ ||
                  !vcl::FileExists(folder + "main.cfg");
  if (download) {
    core::Ref<TPluginProgress> progress = CreateProgress();
    progress->SetCancelHandler(false, nullptr);
    progress->Show();
    try {
      progress->SetCaption("请稍等...");
      progress->ShowState("正在更新插件配置信息...");
      if (url.find("://") == std::string::npos) url = "/" + core::ensureNotStartWith(url, "/");
      TSkinDownload skin(url, folder, *progress);
      Log("正在更新插件配置信息...");
      Log("皮肤文件：" + skin.Shown(url));
      if (IsZipUrl(url))
        skin.ZipArchive();
      else
        skin.FileList();
    } catch (...) {
      progress->Hide();
      throw;
    }
    progress->Hide();
  }
  // The version is stored only once the whole skin is in place.
  core::GetRpProperty().setValue(versionKey, skinVersion_);
  BuildCoolBar(folder + "main.cfg");
}

}  // namespace tw::host
