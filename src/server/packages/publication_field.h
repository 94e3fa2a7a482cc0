#pragma once
// What an upload says of the task it was built on, shared by the program and the report server.
// A publication of a task is named by the MD5 (hex) of its task package: the task list gives it
// for each task, and an upload names the one of the package the program opened. The server
// refuses a package of a publication it no longer lists; an upload that names none (an older
// program's) is judged as before.
namespace tw::server {

inline constexpr const char* kListedPackageField = "packagemd5";
inline constexpr const char* kPublicationField = "taskpackagemd5";
inline constexpr const char* kOtherPublicationRefused =
    "服务器上的任务已经重新发布，数据包是按以前发布的任务填报的，服务器没有保存。";

}  // namespace tw::server
