#pragma once
// TRpFileDownload: fetches one large cell file ("大字段") that the server keeps in a field of a
// unit's report record: the server reads it out and cuts it into parts, the parts travel one
// by one (split_package.h), and they are joined into the record's target file.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ref.h"
#include "model/defs/task_vocabulary.h"

namespace tw::core {
class IProgress;
class TStringMap;
}
namespace tw::model {
class ITask;
}

namespace tw::server {

class TRpServer;

class TRpFileDownload {
 public:
  // request: the caller's pairs, sent with the read request ("subpkgsize" also sets the part
  // size, default 5242880). The parts live below partsFolder while they travel.
  TRpFileDownload(TRpServer& server, const model::TDownCellFileParam& param,
                  core::Ref<core::IProgress> progress, const core::TStringMap& request,
                  std::string partsFolder, core::Ref<model::ITask> task);
  ~TRpFileDownload();

  // Fetches the file into the record's to_fn. Nothing happens when the task has no such
  // report, data or unit record. Raises the server's reason when it cannot read the file,
  // "下载分包失败!" when a part cannot be fetched, "拆分包合并失败!" when the parts do not join.
  void Download();
  // The transfer alone, without looking at the task (a background job checked the record on
  // the UI thread); the same failures.
  void Fetch();

  int64_t PartLimit() const { return partLimit_; }

 private:
  TRpServer* server_;
  model::TDownCellFileParam param_;
  core::Ref<core::IProgress> progress_;
  std::unique_ptr<core::TStringMap> request_;
  std::string partsFolder_;
  core::Ref<model::ITask> task_;
  int64_t partLimit_;
};

}  // namespace tw::server
