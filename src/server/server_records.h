#pragma once
// Records the server operations read from replies and take as parameters.
#include <string>
#include <utility>
#include <vector>

namespace tw::server {

struct TServerTaskInfo {
  std::string id, group, caption, guid, majorVersion, minorVersion, publishDate, publisher;
  std::string packageDigest;  // the MD5 of the task's package ("" from a server that does not tell)
  bool outofdate = false;
  bool canUploadSub = false;
  unsigned char BbqType = 0;  // report-period kind
  std::string reserved;       // not filled by the task list
  bool hzhcanviewDoc = false, jchcanviewDoc = false;
  bool hzhcanPublishDoc = false, jchcanPublishDoc = false;
};
using TServerTasks = std::vector<TServerTaskInfo>;

struct TServerUserInfo {
  std::string texts[8];
};

struct TAccessBbhInfo {
  TServerUserInfo user;
  bool readOnly = false;
};
using TAccessBbhInfos = std::vector<TAccessBbhInfo>;

struct TDownLoadDataParam {
  std::string downloadtype, taskid, bbq;
  bool zip = false;
  std::string date, userid, btype;
  bool recursive = false, includeself = false;
  std::string option, users, reports;
  std::string fn;  // target file
  std::string datasetname;
  bool includeUnsubmitBbh = false;
  std::string client;
  std::string reserved;
  // Further request pairs (a batch download's "downtype" and "params"), sent as they are.
  std::vector<std::pair<std::string, std::string>> more;
};

}  // namespace tw::server
