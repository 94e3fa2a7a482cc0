#include "server/packages/split_package.h"

#include <unistd.h>

#include <algorithm>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/local_files.h"
#include "core/progress.h"
#include "core/stream_funcs.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

namespace tw::server {
namespace {

constexpr const char* kMergeFailed = "拆分包合并失败!";
constexpr const char* kNoIndex = "无法获得分包的序号!";
// Between two answers of a server that is still cutting the file.
constexpr useconds_t kSplittingPauseUs = 200 * 1000;

// A decimal of at most 18 digits; -1 for anything else.
int64_t HeadNumber(const core::TStringMap& head, const char* name) {
  const std::string text = head.getValueDef(name, "");
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

// The text after the first word of a status ("FAIL reason" gives "reason").
std::string StatusReason(const std::string& status) {
  size_t blank = status.find(' ');
  return blank == std::string::npos ? status : status.substr(blank + 1);
}

void Log(core::IProgress* progress, const std::string& line) {
  if (progress) progress->AddLog(line);
}

}  // namespace

TSplitPackageHead ReadPartFile(std::string_view path, vcl::TStream* data) {
  const std::string failure = "无法载入数据包:" + std::string(path);
  if (!vcl::FileExists(path)) throw core::Exception(failure);
  vcl::TFileStream file(path, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  if (file.Size() == 0) throw core::Exception(failure);
  core::TStringMap head("\r\n", "=");
  bool withData = false;
  while (file.Position() < file.Size()) {
    std::string line = model::TrimText(core::readLine(file));
    if (line.empty()) continue;
    if (line == "<head>") {
      for (std::string pair; (pair = model::TrimText(core::readLine(file))) != "</head>";) {
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
          head.setValue(text::AnsiLowerCase(pair.substr(0, eq)), pair.substr(eq + 1));
      }
    } else if (line == "<data>") {
      withData = true;
      break;
    }
  }
  TSplitPackageHead h;
  h.guid = head.getValueDef("guid", "");
  h.index = static_cast<int>(HeadNumber(head, "index"));
  h.size = HeadNumber(head, "size");
  h.total = static_cast<int>(HeadNumber(head, "total"));
  h.totalSize = HeadNumber(head, "totalsize");
  if (!withData || h.size < 0) throw core::Exception(failure);
  if (data && h.size > 0) data->CopyFrom(file, h.size);
  return h;
}

// ---- the parts of one file

TTotalPackage::TTotalPackage(std::string guid, int total, int64_t totalSize,
                             std::string baseFolder, std::string file, int64_t partLimit)
    : guid_(std::move(guid)),
      total_(total),
      totalSize_(totalSize),
      baseFolder_(vcl::ExcludeTrailingPathDelimiter(baseFolder)),
      file_(std::move(file)),
      partLimit_(partLimit) {}

std::string TTotalPackage::PartsFolder() const {
  // The guid comes from the server: it names one folder below the base folder, no other.
  std::optional<std::string> folder;
  if (!guid_.empty() && guid_.find_first_not_of('.') != std::string::npos &&
      text::FileNameStart(guid_) == 0)
    folder = text::ConfineName(baseFolder_, guid_);
  const std::string shown = baseFolder_ + "\\" + guid_;
  if (!folder || !core::ForceDir(*folder)) throw core::Exception("无法创建目录:" + shown);
  return *folder;
}

std::string TTotalPackage::PartFileName(int index) const {
  return PartsFolder() + "\\" + std::to_string(index);
}

std::string TTotalPackage::FirstMissingPart(int from) const {
  for (int i = std::max(from, 0); i < total_; ++i)
    if (!vcl::FileExists(PartFileName(i))) return std::to_string(i);
  return {};
}

void TTotalPackage::DeleteParts() const { core::DeleteFolderTree(PartsFolder()); }

// ---- transfer

TFilePakagePorcess::TFilePakagePorcess(std::string guid, int total, int64_t totalSize,
                                       int64_t partLimit, std::string file,
                                       std::string baseFolder)
    : request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      package_(std::move(guid), total, totalSize, std::move(baseFolder), std::move(file),
               partLimit) {}

TFilePakagePorcess::~TFilePakagePorcess() = default;

bool TFilePakagePorcess::DownloadParts(core::IProgress* progress) {
  if (!OnDownloadPart) {
    Log(progress, "无法下载文件,没有定义下载url");
    return false;
  }
  if (progress) {
    progress->ShowState("正在下载数据包......");
    progress->SetProgress(0, package_.Total(), 1, 0);
  }
  int splittingWaits = 0;
  // One pass: the scan goes on from the part last asked for, never again from part 0.
  int from = 0;
  for (std::string missing; !(missing = package_.FirstMissingPart(from)).empty();) {
    from = std::stoi(missing);
    std::string temp;
    try {
      temp = core::getTempFileName(".tmp");
      vcl::DeleteFile(temp);
      request_->setValue("guid", package_.Guid());
      request_->setValue("lackpkgindexs", missing);
      request_->setValue("cancel", progress && progress->IsCancelled() ? "true" : "false");
      std::string status, message;
      OnDownloadPart(*request_, temp, &status, &message);
      if (status.rfind("OK", 0) != 0) throw core::Exception(StatusReason(status));
      core::TStringMap reply(";", "=");
      reply.mergeStr(message);
      const std::string state = reply.getValueDef("status", "");
      if (state == "SPLITING") {
        vcl::DeleteFile(temp);  // whatever came with "still cutting" is no part
        if (++splittingWaits > MaxSplittingWaits) throw core::Exception("服务器拆分数据包超时!");
        if (progress) progress->StepIt(0);
        Log(progress, "服务器正在进行大数据包拆分!");
        usleep(kSplittingPauseUs);
      } else if (state != "SPLITED") {
        // Only a part or "still cutting" moves the download on; anything else would ask for
        // the same part forever.
        throw core::Exception(state.empty() ? message : state);
      } else {
        splittingWaits = 0;
        if (!vcl::FileExists(temp)) throw core::Exception("没有成功下载数据包");
        // A part must be the one asked for: its place decides where its bytes go.
        const int index = reply.getInt("index", -1);
        if (index < 0 || std::to_string(index) != missing) throw core::Exception(kNoIndex);
        const TSplitPackageHead head = ReadPartFile(temp, nullptr);
        if (head.index != index || !text::AnsiSameText(head.guid, package_.Guid()))
          throw core::Exception(kNoIndex);
        const std::string target = package_.PartFileName(index);
        if (!core::local::CopyFile(text::LocalPath(temp), text::LocalPath(target), false))
          throw core::Exception("移动数据包文件失败!");
        vcl::DeleteFile(temp);
        if (progress) progress->StepIt(0);
        Log(progress, "成功下载分包:" + std::to_string(index + 1));
      }
    } catch (const core::Exception& e) {
      if (!temp.empty()) vcl::DeleteFile(temp);
      if (core::IsCancel(e)) throw;
      Log(progress, e.message());
      return false;
    }
    if (progress) progress->CheckCancel();
  }
  if (progress) progress->ShowState("数据包现在完成!");
  return true;
}

bool TFilePakagePorcess::Merge(core::IProgress* progress) {
  if (package_.Total() == 0) return true;
  if (progress) {
    progress->ShowState("正在合并数据包信息!");
    progress->SetProgress(0, package_.Total(), 1, 0);
  }
  const std::string folder = vcl::ExtractFilePath(package_.File());
  if (!folder.empty()) core::ForceDir(folder);
  // Joined beside the file and renamed: a join that fails keeps an older file and leaves no
  // cut one.
  vcl::WriteFileBesideWith(package_.File(), [&](vcl::TFileStream& file) {
    int64_t joined = 0;
    for (int i = 0; i < package_.Total(); ++i) {
      const TSplitPackageHead head = ReadPartFile(package_.PartFileName(i), &file);
      joined += head.size;
      if (head.index != i || !text::AnsiSameText(head.guid, package_.Guid()) ||
          joined > package_.TotalSize())
        throw core::Exception(kMergeFailed);
      if (progress) {
        progress->StepIt(0);
        progress->ProcessMessages();
        progress->AddLog("已经成功合并" + std::to_string(i + 1) + "个包!");
        progress->CheckCancel();
      }
    }
    if (joined != package_.TotalSize()) throw core::Exception(kMergeFailed);
  });
  if (progress) progress->ShowState("合并数据包完成!");
  return true;
}

}  // namespace tw::server
