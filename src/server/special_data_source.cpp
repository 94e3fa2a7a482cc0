/*
 * Supplies a task's special data from the report server: the model's loader decides what to ask,
 * and each question passes through a temporary file into a string.
 */
#include "server/special_data_source.h"

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "server/rp_server.h"

namespace tw::server {

bool TRpServerSpecialData::Get(const std::string& path, std::string& payload) {
  const std::string file = core::getTempFileName(".tmp");
  try {
    server_->QueryServerObject(path, file, "");
    payload = core::file2str(file);
  } catch (...) {
    // The file is removed on failure too, before the exception goes on to the caller.
    vcl::DeleteFile(file);
    throw;
  }
  vcl::DeleteFile(file);
  return true;
}

bool LoadSpecialData(TRpServer& server, model::TTask& task, const std::string& bbq,
                     const std::string& type_, const std::string& id) {
  TRpServerSpecialData source(server);
  model::TSpecialDataLoader loader(task, source);
  if (loader.LoadSubmitData(bbq, id, type_)) return true;
  // An empty message means that nothing failed and there was simply nothing to load.
  if (!loader.FailureMessage().empty()) throw core::Exception(loader.FailureMessage());
  return false;
}

}  // namespace tw::server
