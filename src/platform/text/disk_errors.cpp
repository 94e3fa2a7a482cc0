#include "platform/text/disk_errors.h"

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

}  // namespace text
