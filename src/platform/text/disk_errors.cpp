/*
 * Turns errno values from failed file operations into Chinese messages for the user.
 * DiskFailureReason is the table of reasons; WithDiskCause and FileFailureMessage add its text to
 * a message, and FileFailuresInUsersWords rewords a message already built. The rewording finds a
 * cause by the exact separator that WithDiskCause writes, so the two must change together.
 */
#include "platform/text/disk_errors.h"

#include <algorithm>
#include <cerrno>

#include "platform/text/win_path.h"

namespace text {

std::string DiskFailureReason(int error) {
  switch (error) {
    case 0:
      return {};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "磁盘空间不足";
    case EROFS:
      return "文件夹只读";
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case EISDIR:
      return "同名的文件夹已存在";
    case ENOENT:
    case ENOTDIR:
      return "文件夹不存在";
    case ENAMETOOLONG:
      return "文件名过长";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case EBUSY:
    case ETXTBSY:
      return "文件正在被使用";
    case EIO:
      return "磁盘读写错误";
    case EWOULDBLOCK:
      return "文件被其他程序锁定，等待超时";
    case ECANCELED:
      return "等待其他程序释放文件时已取消";
    case ENOLCK:
      return "文件系统不支持文件锁";
    case ESTALE:
      return "文件已被其他程序删除或替换";
    // EPROTO is used here for a file written by a newer program version, not for a protocol error.
    case EPROTO:
      return "文件由较新版本的程序写入，请改用该版本或更新的程序";
    default:
      return "系统错误(" + std::to_string(error) + ")";
  }
}

bool IsDiskCause(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
    case EISDIR:
      return true;
    default:
      return false;
  }
}

std::string WithDiskCause(std::string message, int error) {
  if (IsDiskCause(error)) message += "\r\n原因：" + DiskFailureReason(error);
  return message;
}

std::string FileFailureMessage(std::string_view action, std::string_view path, int error) {
  std::string message = "无法" + std::string(action) + "文件\"" + ShownPath(path) + "\"";
  const std::string reason = DiskFailureReason(error);
  if (!reason.empty()) message += "：" + reason;
  return message;
}

std::string FileFailuresInUsersWords(std::string message) {
  static const std::string kCreate = "can not create file :", kCause = "\r\n原因：";
  for (size_t at = message.find(kCreate); at != std::string::npos; at = message.find(kCreate, at)) {
    const size_t nameStart = at + kCreate.size();
    // Without a further line break find gives npos, which min turns into the end of the message.
    size_t end = std::min(message.find("\r\n", nameStart), message.size());
    std::string shown = "无法创建文件\"" + message.substr(nameStart, end - nameStart) + "\"";
    if (message.compare(end, kCause.size(), kCause) == 0) {
      const size_t reason = end + kCause.size();
      end = std::min(message.find("\r\n", reason), message.size());
      shown += "：" + message.substr(reason, end - reason);
    }
    message.replace(at, end - at, shown);
    // Continues after the inserted text, so a name that itself contains the marker is not
    // rewritten again.
    at += shown.size();
  }
  return message;
}

}  // namespace text
