/*
 * Moves a large file between client and server as numbered part files in a folder named after a
 * guid. Sending runs Split, which writes the parts, then UploadParts, which sends them from that
 * folder and polls until the server has joined them. Fetching runs DownloadParts, which fills the
 * folder, then Merge, which builds the target file from it. The steps hand over through the
 * folder, so parts already there are not fetched again. WritePartFile and ReadPartFile share one
 * layout, and the guid and index in a part's head tie it to its place.
 */
#include "server/packages/split_package.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/guid.h"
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
#include "server/payload_lines.h"

namespace tw::server {
namespace {

constexpr const char* kMergeFailed = "拆分包合并失败!";
constexpr const char* kNoIndex = "无法获得分包的序号!";
// Between two answers of a server that is still cutting the file.
constexpr useconds_t kSplittingPauseUs = 200 * 1000;

// A decimal of at most 18 digits; -1 for anything else.
int64_t HeadNumber(const core::TStringMap& head, const char* name) {
  const std::string text = head.getValueDef(name, "");
  // The length test keeps std::stoll in range: the largest int64_t has 19 digits, so 18 nines
  // still fit. A sign or a blank fails the digit test, so a result of -1 means a missing or
  // malformed number.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

// The text after the first word of a status ("FAIL reason" gives "reason").
std::string StatusReason(const std::string& status) {
  size_t blank = status.find(' ');
  // A status without a blank comes back whole, so a bare "FAIL" still gives a message to show.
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
        // The name ends at the first '=', so a value may contain more of them. Names are
        // lower-cased because WritePartFile writes "totalSize" while the lookup below asks for
        // "totalsize".
        if (eq != std::string::npos)
          head.setValue(text::AnsiLowerCase(pair.substr(0, eq)), pair.substr(eq + 1));
      }
    } else if (line == "<data>") {
      // Reading by lines must stop here: the stream now stands at the first data byte, where the
      // copy below starts.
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
  // A missing or malformed size reads as -1 and is refused. A missing index or total is let
  // through as -1; callers compare the index and guid with what they expect.
  if (!withData || h.size < 0) throw core::Exception(failure);
  // In the VCL a CopyFrom count of 0 means the whole source, so a part without data must skip the
  // call.
  if (data && h.size > 0) data->CopyFrom(file, h.size);
  return h;
}

void WritePartFile(std::string_view path, const TSplitPackageHead& head, vcl::TStream& source) {
  // The pairs in sorted name order, as the map of the reader expects them.
  const std::string text = "<head>\r\nguid=" + head.guid + "\r\nindex=" + std::to_string(head.index) +
                           "\r\nsize=" + std::to_string(head.size) + "\r\ntotal=" +
                           std::to_string(head.total) + "\r\ntotalSize=" +
                           std::to_string(head.totalSize) + "\r\n</head>\r\n<data>\r\n";
  vcl::WriteFileBesideUnsynced(path, [&](vcl::TFileStream& file) {
    file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // The copy starts where the source stands. Split relies on this: it passes one stream for part
    // after part and gets consecutive slices without seeking.
    if (core::StreamCopyCount(head.size, source, file) != head.size)
      throw core::Exception("无法载入数据包:" + std::string(path));
    // The trailer is not counted in head.size. ReadPartFile stops at the first "<data>" line and
    // copies by size, so it does not reach this second one.
    const std::string trailer = "\r\n\r\n<data>\r\n";
    file.WriteBuffer(trailer.data(), static_cast<int64_t>(trailer.size()));
  });
}

void ShowServerProgress(core::IProgress* progress, const core::TStringMap& reply) {
  if (!progress) return;
  const int max = reply.getInt("max", 0), pos = reply.getInt("pos", 0);
  // Compared with the bar first, so that polls bringing the same figures do not set it again.
  if (max != progress->GetMax(0)) progress->SetProgress(0, max, 1, 0);
  if (pos != progress->GetPosition(0)) progress->SetPosition(pos, 0);
  Log(progress, reply.getValueDef("log", ""));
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
  // An empty guid, one of dots only (".." would be the parent folder) and one whose file name
  // starts after a path leave the folder unset, which ends in the exception below.
  if (!guid_.empty() && guid_.find_first_not_of('.') != std::string::npos &&
      text::FileNameStart(guid_) == 0)
    folder = text::ConfineName(baseFolder_, guid_);
  const std::string shown = baseFolder_ + "\\" + guid_;
  if (!folder || !core::ForceDir(*folder)) throw core::Exception("无法创建目录:" + shown);
  return *folder;
}

std::string TTotalPackage::PartFileName(int index) const {
  // Asking for a name goes through PartsFolder, so it creates the folder when missing and can
  // raise.
  return PartsFolder() + "\\" + std::to_string(index);
}

std::string TTotalPackage::FirstMissingPart(int from) const {
  // With a total of 3 and only parts 0 and 2 on disk, a scan from 0 gives "1" and a scan from 2
  // gives "". A negative start counts as 0.
  for (int i = std::max(from, 0); i < total_; ++i)
    if (!vcl::FileExists(PartFileName(i))) return std::to_string(i);
  return {};
}

// The path comes from PartsFolder, so a guid refused there raises before anything is deleted.
void TTotalPackage::DeleteParts() const { core::DeleteFolderTree(PartsFolder()); }

// ---- transfer

TFilePakagePorcess::TFilePakagePorcess(std::string guid, int total, int64_t totalSize,
                                       int64_t partLimit, std::string file,
                                       std::string baseFolder)
    : request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      package_(std::move(guid), total, totalSize, std::move(baseFolder), std::move(file),
               partLimit),
      partLimit_(partLimit) {}

namespace {

int64_t FileSizeOf(const std::string& file) {
  // A missing file counts as 0 bytes, so the constructor for sending still succeeds with zero
  // parts and Split reports the missing file.
  return vcl::FileExists(file) ? static_cast<int64_t>(core::GetPathSize(file)) : 0;
}

// Rounds up, for a limit above 0: 10485761 bytes at 5242880 give 3 parts, the last of one byte,
// and 0 bytes give 0 parts.
int PartCount(int64_t size, int64_t limit) { return static_cast<int>((size + limit - 1) / limit); }

}  // namespace

// The file is measured here, and Split later cuts by this size and count. The file name is copied,
// not moved, because the other arguments read it too and the language leaves their order of
// evaluation open.
TFilePakagePorcess::TFilePakagePorcess(std::string guid, int64_t partLimit, std::string file,
                                       std::string baseFolder)
    : TFilePakagePorcess(guid.empty() ? core::GuidToString(core::NewGuid()) : std::move(guid),
                         PartCount(FileSizeOf(file), partLimit > 0 ? partLimit : kDefaultPartLimit),
                         FileSizeOf(file), partLimit > 0 ? partLimit : kDefaultPartLimit, file,
                         std::move(baseFolder)) {}

// Defined here, where TStringMap is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the map.
TFilePakagePorcess::~TFilePakagePorcess() = default;

bool TFilePakagePorcess::Split(core::IProgress* progress) {
  const std::string& file = package_.File();
  if (!vcl::FileExists(file)) {
    if (progress) progress->ShowState("文件:" + file + "不存在!");
    return false;
  }
  const int total = package_.Total();
  const int64_t size = package_.TotalSize();
  if (progress) {
    progress->ShowState("正在读取数据包信息!");
    Log(progress, "正在计算分包个数,总大小:" + std::to_string(size) + "共" + std::to_string(total) + "个包!");
    progress->ShowState("正在进行拆包......");
    progress->SetProgress(0, total, 1, 0);
  }
  const double free = core::GetDiskFreeBytes(package_.PartsFolder());
  // The parts are a second copy of the file, so about its size must be free. A reported 0 or less
  // skips the test instead of counting as a full disk.
  if (free > 0 && free < static_cast<double>(size)) {
    char text[256];
    std::snprintf(text, sizeof text, "拆分包过程所需磁盘空间：%.2fM，超过磁盘剩余空间：%.2fM",
                  static_cast<double>(size) / 1024 / 1024, free / 1024 / 1024);
    throw core::Exception(text);
  }
  // Opened once for the whole loop, since its position carries over from part to part; others
  // cannot write to the file meanwhile.
  vcl::TFileStream whole(file, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  for (int i = 0; i < total; ++i) {
    TSplitPackageHead head;
    head.guid = package_.Guid();
    head.index = i;
    // The last part takes the rest: 12 bytes with a limit of 5 give 5, 5 and 12 - 10 = 2.
    head.size = std::min(partLimit_, size - static_cast<int64_t>(i) * partLimit_);
    head.total = total;
    head.totalSize = size;
    WritePartFile(package_.PartFileName(i), head, whole);
    if (progress) {
      progress->StepIt(0);
      progress->ProcessMessages();
      Log(progress, "已经成功拆分" + std::to_string(i + 1) + "个包!");
      // A cancel leaves by exception between two parts; those already written stay in the folder.
      progress->CheckCancel();
    }
  }
  if (progress) progress->ShowState("拆分数据包完成!");
  return true;
}

bool TFilePakagePorcess::UploadParts(core::IProgress* progress) {
  try {
    if (!OnUploadPart) throw core::Exception("无法上传文件,没有定义上传url");
    if (progress) {
      progress->ShowState("正在上传数据包......");
      progress->SetProgress(0, package_.Total(), 1, 0);
    }
    // Starts as the package's guid, then follows the guid of the latest reply, which the next
    // request must carry.
    std::string guid = package_.Guid();
    auto send = [&](const std::string& partFile, core::TStringMap* reply) {
      std::string status, message;
      request_->setValue("guid", guid);
      OnUploadPart(*request_, partFile, &status, &message);
      if (status.rfind("OK", 0) != 0) throw core::Exception(StatusReason(status));
      ReadReplyPairs(message, reply);
      guid = reply->getValueDef("guid", "");
      if (guid.empty()) throw core::Exception("上传拆分文件后,无法获得拆分包的唯一标记!");
    };
    int sends = 0;
    // There is no increment, as the server's list picks the next part: if the reply to part 0
    // lacks "5,6", part 5 follows. With zero parts the loop is skipped and the join query comes at
    // once.
    for (int next = 0; next < package_.Total();) {
      // With 3 parts and the default 1200 resends, 1203 sends are allowed and the next one raises.
      if (++sends > package_.Total() + MaxResends) throw core::Exception("服务器一直缺少分包!");
      const std::string part = package_.PartFileName(next);
      if (!vcl::FileExists(part)) throw core::Exception("包文件:" + part + "不存在");
      request_->setValue("act", "upload");
      request_->setValue("total", std::to_string(package_.Total()));
      request_->setValue("totalsize", std::to_string(package_.TotalSize()));
      request_->setValue("index", std::to_string(next));
      core::TStringMap reply("\r\n", "=");
      send(part, &reply);
      const std::string lacking = reply.getValueDef("lackpkgindexs", "");
      if (progress) progress->SetPosition(reply.getInt("success", 0), 0);
      Log(progress, "成功上传一个分包,分包号:" + std::to_string(next));
      if (lacking.empty()) {
        Log(progress, "所有分包成功上传!");
        break;
      }
      Log(progress, "还未上传的分包号有:" + lacking.substr(0, 20) + "......");
      // The next part is the first the server lacks, one this file has.
      const std::string first = lacking.substr(0, lacking.find(','));
      char* end = nullptr;
      const long index = std::strtol(first.c_str(), &end, 10);
      // From "3,7,9" the first field is "3". The empty test is needed because strtol reads an
      // empty text as 0 with nothing left over, which would pass for part 0; "3x" fails on the
      // leftover character.
      if (first.empty() || *end || index < 0 || index >= package_.Total())
        throw core::Exception("无法获得分包的序号!");
      next = static_cast<int>(index);
      if (progress) {
        progress->ProcessMessages();
        progress->CheckCancel();
      }
    }
    // The join query keeps the last part's fields ("index" among them).
    request_->setValue("act", "query");
    if (progress) progress->ShowState("正在进行拆分包的合并......");
    for (int round = 0;; ++round) {
      if (round >= MaxJoinWaits) throw core::Exception("服务器合并拆分包超时!");
      // Here a cancel is passed on to the server and the polling continues; the upload ends as
      // cancelled once the server answers "CANCEL".
      request_->setValue("cancel", progress && progress->IsCancelled() ? "true" : "false");
      core::TStringMap reply("\r\n", "=");
      send("", &reply);
      ShowServerProgress(progress, reply);
      const std::string state = reply.getValueDef("status", "");
      if (state == "COMBINED") break;
      if (state == "CANCEL") core::RaiseCancel();
      if (state == "EXCEPTION") throw core::Exception(reply.getValueDef("msg", "服务器合并拆分包失败!"));
      // An unknown state fails at once instead of using up the remaining rounds.
      if (state != "PROCESSING") throw core::Exception("服务器合并拆分包的状态不明:" + state);
      if (progress) progress->ProcessMessages();
      usleep(static_cast<useconds_t>(PollPauseMs) * 1000);
    }
    // The last reply may have named another guid after the request was filled, so it is written
    // back for whoever reads Request() next.
    request_->setValue("guid", guid);
    return true;
  } catch (const core::Exception& e) {
    // A cancel is a core::Exception as well; it is passed on so that the caller can tell it from a
    // failure, which gives false.
    if (core::IsCancel(e)) throw;
    Log(progress, e.message());
    return false;
  }
}

bool TFilePakagePorcess::DownloadParts(core::IProgress* progress) {
  if (!OnDownloadPart) throw core::Exception("无法下载文件,没有定义下载url");
  if (progress) {
    progress->ShowState("正在下载数据包......");
    progress->SetProgress(0, package_.Total(), 1, 0);
  }
  // Answers in a row that bring no new part: "still cutting", or a part already here.
  int idleAnswers = 0;
  // One pass: the scan goes on from the part last asked for, never again from part 0.
  int from = 0;
  // The scan starts at the part last asked for, not after it, because "still cutting" or a part
  // with another index leaves that one missing. Parts that came early are found on disk and
  // skipped later.
  for (std::string missing; !(missing = package_.FirstMissingPart(from)).empty();) {
    from = std::stoi(missing);
    std::string temp;
    try {
      temp = core::getTempFileName(".tmp");
      // With no file under this name before the request, finding one afterwards shows that a
      // payload arrived.
      vcl::DeleteFile(temp);
      request_->setValue("guid", package_.Guid());
      request_->setValue("lackpkgindexs", missing);
      request_->setValue("cancel", progress && progress->IsCancelled() ? "true" : "false");
      std::string status, message;
      OnDownloadPart(*request_, temp, &status, &message);
      if (status.rfind("OK", 0) != 0) throw core::Exception(StatusReason(status));
      core::TStringMap reply("\r\n", "=");
      ReadReplyPairs(message, &reply);
      const std::string state = reply.getValueDef("status", "");
      if (state == "SPLITING") {
        vcl::DeleteFile(temp);  // whatever came with "still cutting" is no part
        if (++idleAnswers > MaxSplittingWaits) throw core::Exception("服务器拆分数据包超时!");
        if (progress) progress->StepIt(0);
        Log(progress, "服务器正在进行大数据包拆分!");
        usleep(kSplittingPauseUs);
      } else if (state != "SPLITED") {
        // Only a part or "still cutting" moves the download on; anything else would ask for
        // the same part forever.
        throw core::Exception(state.empty() ? message : state);
      } else {
        if (!vcl::FileExists(temp)) throw core::Exception("没有成功下载数据包");
        // "index" names the part that came, which may be another than the one asked for; its
        // head must agree, as its place decides where its bytes go.
        const int index = reply.getInt("index", -1);
        if (index < 0 || index >= package_.Total()) throw core::Exception(kNoIndex);
        // Without a stream only the head is read; the data bytes are copied out in Merge.
        const TSplitPackageHead head = ReadPartFile(temp, nullptr);
        if (head.index != index || !text::AnsiSameText(head.guid, package_.Guid()))
          throw core::Exception(kNoIndex);
        const std::string target = package_.PartFileName(index);
        // Must be asked before the copy, after which the target exists either way.
        const bool fresh = !vcl::FileExists(target);
        if (!core::local::CopyFile(text::LocalPath(temp), text::LocalPath(target), false))
          throw core::Exception("移动数据包文件失败!");
        vcl::DeleteFile(temp);
        // A server that keeps sending parts this side has must not hold the client forever.
        if (fresh) {
          idleAnswers = 0;
        } else {
          if (++idleAnswers > MaxSplittingWaits) throw core::Exception("服务器拆分数据包超时!");
          usleep(kSplittingPauseUs);
        }
        if (progress) progress->StepIt(0);
        Log(progress, "成功下载分包:" + std::to_string(index + 1));
      }
    } catch (const core::Exception& e) {
      // The name is still empty when getTempFileName itself raised.
      if (!temp.empty()) vcl::DeleteFile(temp);
      if (core::IsCancel(e)) throw;
      Log(progress, e.message());
      return false;
    }
    // Stands outside the try block, so a cancel goes straight to the caller. The parts fetched so
    // far stay, and a later call asks only for the others.
    if (progress) progress->CheckCancel();
  }
  if (progress) progress->ShowState("数据包现在完成!");
  return true;
}

// The part files are left in place on success as well; removing them is a separate call to
// DeleteParts.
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
      // The data is appended before the head is compared, which the build beside the target
      // allows: a mismatch raises and the unfinished copy is dropped.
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
    // Too many bytes are caught inside the loop, but too few show only after the last part: for a
    // total of 12, parts of 5, 5 and 1 reach 11 and raise.
    if (joined != package_.TotalSize()) throw core::Exception(kMergeFailed);
  });
  if (progress) progress->ShowState("合并数据包完成!");
  return true;
}

}  // namespace tw::server
