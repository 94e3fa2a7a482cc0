/*
 * Copies a file block by block into a temporary file beside the target and puts that file in the
 * target's place once it is complete. The checks on existing files and disk space come first and
 * may raise to the caller. From the opening of the source to the commit, failures are shown on the
 * progress, the temporary file is discarded and the result is false. Deleting the source comes
 * last, so it can only follow a complete copy.
 */
#include "core/file_copy.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/progress.h"
#include "core/stream_funcs.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {
namespace {

constexpr int64_t kBlock = 0x80000;
// Atomic so that the pauses can be changed while a copy runs in another thread.
std::atomic<int> g_blockPauseMs{50};
std::atomic<int> g_donePauseMs{1000};

void Pause(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep puts the remaining time in ts, so the loop
  // sleeps only for what is left.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

double MiB(double bytes) { return bytes / 1024 / 1024; }

// The text is cut at 1023 bytes. The arguments go to snprintf unchecked, so they must match the
// pattern, with strings passed as C pointers.
template <class... Args>
std::string Format(const char* pattern, Args... args) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

}  // namespace

void SetCopyFilePauses(int blockMs, int doneMs) {
  g_blockPauseMs = blockMs;
  g_donePauseMs = doneMs;
}

bool CopyFileWithProgress(std::string_view source, std::string_view target, IProgress* progress,
                          bool deleteSource, bool overwrite, bool failIfExists) {
  if (source.empty() || !vcl::FileExists(source)) return false;
  std::string targetName(target);
  // failIfExists is tested before overwrite, so with both set an existing target raises.
  if (vcl::FileExists(target) || DirectoryExists(target)) {
    if (failIfExists) throw Exception(Format("目标文件：%s已存在", targetName.c_str()));
    if (!overwrite) return false;
  }
  double size = static_cast<double>(GetPathSize(source));
  double freeBytes = GetDiskFreeBytes(vcl::ExtractFilePath(target));
  // A free size of 0 or below skips the check. The size of an existing target is not counted as
  // room, since it stays in place until the commit.
  if (freeBytes > 0 && freeBytes < size)
    throw Exception(Format("操作失败，文件大小：%8.3fM，超过磁盘可用空间：%8.3fM", MiB(size),
                           MiB(freeBytes)));
  if (progress) {
    progress->SetCaption("文件拷贝");
    progress->SetProgress(0, 100, 1, 0);
  }

  // Declared outside the try block so that the handler can close the stream and discard the file.
  std::string temp;
  std::unique_ptr<vcl::TFileStream> out;
  try {
    vcl::TFileStream in(source, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    // The copy grows beside the target and replaces it only when complete.
    out = vcl::CreateFileBeside(target, &temp);
    int64_t total = in.Size();
    if (progress)
      progress->ShowState(Format("开始拷贝文件，文件总大小：%8.3fM", MiB(static_cast<double>(total))));
    int64_t copied = 0;
    while (in.Position() < total) {
      if (progress) progress->CheckCancel();
      int64_t n = StreamCopyCount(kBlock, in, *out);
      // The position would never reach total after an empty read, so the loop could not end. The
      // handler below turns this into a false result.
      if (n == 0) throw Exception("source file shrank while being copied");
      copied += n;
      // Multiplies before dividing to keep the fraction: 524288 of 2097152 bytes gives 25.
      int percent = total > 0 ? static_cast<int>(copied * 100 / total) : 100;
      if (progress) {
        progress->SetPosition(percent, 0);
        progress->ProcessMessages();
        progress->AddLog(Format("已拷贝：%8.3fM（%d%%）， 还剩下：%8.3fM未完成！",
                                MiB(static_cast<double>(copied)), percent,
                                MiB(static_cast<double>(total - copied))));
        Pause(g_blockPauseMs);
      }
    }
    // The stream is flushed and closed before its file takes the target's place.
    out->Flush();
    out.reset();
    vcl::CommitFileBeside(temp, target, vcl::TBesideBytes::Synced);
    // An empty name tells the handler that no temporary file is left to discard.
    temp.clear();
  } catch (const std::exception& e) {
    if (progress) progress->ShowState(Format("文件拷贝出现异常！异常信息：%s", e.what()));
    out.reset();
    if (!temp.empty()) vcl::DiscardFileBeside(temp);
    if (progress) progress->SetCancelHandler(false, nullptr);
    return false;
  }

  if (progress) {
    progress->ShowState("文件拷贝完成！");
    progress->SetPosition(progress->GetMax(0), 0);
    progress->SetCancelHandler(false, nullptr);
    Pause(g_donePauseMs);
  }
  // The deletion is tried with or without a progress, which only decides whether a failure is
  // shown. The copy is complete, so the result stays true.
  if (deleteSource && reach::Unlink(text::LocalPath(source)) != 0 && progress) {
    progress->ShowState(Format("完成拷贝后指定要删除的源文件：%s删除失败，原因是：%s",
                               std::string(source).c_str(), std::strerror(errno)));
  }
  return true;
}

}  // namespace tw::core
