#pragma once
// Why a file could not be written, in the words a user reads (GBK), from the system's error
// number: one table serves every message that names a disk's cause (saves, submissions,
// exports, downloads).
#include <string>
#include <string_view>

namespace text {

// "磁盘空间不足" (a full disk or quota, a file over the size limit), "文件夹只读" (a read-only
// file system), "没有写入权限", "同名的文件夹已存在", ...; "系统错误(n)" for a number the table
// does not know; empty for 0 (no cause known).
std::string DiskFailureReason(int error);

// True for the causes that lie with the disk or the folder rather than with the file's
// contents: full, read-only, not permitted, a folder standing at the name.
bool IsDiskCause(int error);

// A message of the system's own with the disk's cause beside it: message, "\r\n原因：" and the
// reason, when error is one of the disk's causes; the message alone otherwise.
std::string WithDiskCause(std::string message, int error);

// "无法<action>文件"<path as found on this machine's disk>"：<reason>", action e.g. "创建" or
// "写入"; without the reason when error is 0.
std::string FileFailureMessage(std::string_view action, std::string_view path, int error);

// A message shown to the person with the system's own "can not create file :" + name (and the
// "\r\n原因：" cause after it, when there is one) put in the person's words, "无法创建文件"name"：
// <reason>", wherever it stands in the message; the rest of the message as it was.
std::string FileFailuresInUsersWords(std::string message);

}  // namespace text
