/*
 * Opens a task archive, checks in the constructor that its header carries the task package id
 * before reading the task's details, and unpacks the entries on request.
 */
#include "server/packages/task_package.h"

#include "core/exception.h"
#include "core/file_zip.h"
#include "core/key_value.h"
#include "core/progress.h"

namespace tw::server {

TUnzipTaskPackage::TUnzipTaskPackage(std::string_view fileName)
    : unzip_(std::make_unique<core::TFileUnZip>(fileName)) {
  const std::string& header = unzip_->GetHeader();
  std::string id;
  core::loadValue(header, "id", &id);
  if (id != kTaskPackageId) throw core::Exception("非法任务包！");
  core::loadValue(header, "guid", &guid_);
  core::loadValue(header, "caption", &caption_);
  core::loadValue(header, "majorVersion", &majorVersion_);
  core::loadValue(header, "minorVersion", &minorVersion_);
}

TUnzipTaskPackage::~TUnzipTaskPackage() = default;

void TUnzipTaskPackage::ExtractTo(std::string_view folder,
                                  core::IProgress* progress) {
  unzip_->Progress = core::Ref<core::IProgress>(progress);
  try {
    unzip_->ExtractAll(folder, nullptr);
  } catch (...) {
    // The archive reader outlives this call, so the caller's progress is detached on the failing
    // path too, before the error goes on.
    unzip_->Progress = nullptr;
    throw;
  }
  unzip_->Progress = nullptr;
}

}  // namespace tw::server
