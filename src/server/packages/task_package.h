#pragma once
// TUnzipTaskPackage: a task package as the server sends it, an own single-file archive whose
// header names the task ("id", "guid", "caption", "majorVersion", "minorVersion" lines) and
// whose entries are the files and folders of the task folder.
#include <memory>
#include <string>
#include <string_view>

#include "core/ref.h"

namespace tw::core {
class IProgress;
class TFileUnZip;
}

namespace tw::server {

// The header "id" of every task package.
inline constexpr const char* kTaskPackageId = "{93FED791-D7A5-4BCF-A1E7-B2678028D880}";

class TUnzipTaskPackage {
 public:
  // Opens the package and reads its header. Raises "非法任务包！" when the header does not carry
  // the task package id; the archive reader's own errors pass through.
  explicit TUnzipTaskPackage(std::string_view fileName);
  ~TUnzipTaskPackage();
  TUnzipTaskPackage(const TUnzipTaskPackage&) = delete;
  TUnzipTaskPackage& operator=(const TUnzipTaskPackage&) = delete;

  const std::string& GetGuid() const { return guid_; }
  const std::string& GetMajorVersion() const { return majorVersion_; }
  const std::string& GetMinorVersion() const { return minorVersion_; }
  const std::string& GetCaption() const { return caption_; }
  // Extracts every entry into the folder; the progress (may be empty) is used for this call
  // only. An entry whose name leaves the folder raises before it is written.
  void ExtractTo(std::string_view folder, core::IProgress* progress);

 private:
  std::unique_ptr<core::TFileUnZip> unzip_;
  std::string guid_, caption_, majorVersion_, minorVersion_;
};

}  // namespace tw::server
