#pragma once
// TRpFileUpload: sends large cell files ("大字段") after their data package: each file of the
// list is cut into parts (split_package.h), the parts go up, and the server is told which field
// of which unit record the joined file belongs to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::core {
class IProgress;
class TStringMap;
}
namespace tw::model {
class ITask;
struct TDownCellFileParam;
}

namespace tw::server {

class TRpServer;

class TRpFileUpload {
 public:
  // request: the caller's pairs ("taskid", "dataset", "curbbhid", "curbbhtype", "submittag",
  // "clientType", "isswphdata", "subpkgsize" (the part size, default 5242880), "dir");
  // files: one parameter text (DownCellFileParamToText) per file. The parts live below
  // partsFolder (else the request's "dir") while they travel.
  TRpFileUpload(TRpServer& server, core::Ref<core::IProgress> progress,
                const core::TStringMap& request, std::vector<std::string> files,
                std::string partsFolder, core::Ref<model::ITask> task);
  ~TRpFileUpload();

  // Sends every file of the list. Files whose report, unit record or file is missing are
  // skipped. Raises "拆分包失败!", "拆分包上传失败!" (the parts stay) or the server's reason, and
  // "cancel" on a cancel.
  void UploadAll(core::IProgress* progress = nullptr);

  int MaxJoinWaits = 1200;
  int PollPauseMs = 500;

 private:
  void Upload(const model::TDownCellFileParam& param, core::IProgress* progress);
  std::shared_ptr<core::TStringMap> Fields() const;

  TRpServer* server_;
  core::Ref<core::IProgress> progress_;
  std::unique_ptr<core::TStringMap> request_;
  std::vector<std::string> files_;
  std::string partsFolder_;
  core::Ref<model::ITask> task_;
  int64_t partLimit_;
};

}  // namespace tw::server
