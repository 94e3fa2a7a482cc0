#pragma once
// Files that travel in parts: each part file carries a small text head (guid, index, size,
// total, totalSize) and the raw bytes of its slice. This side fetches the parts a server has
// cut, one missing part at a time, and joins them back into the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}
namespace tw::core {
class IProgress;
class TStringMap;
}

namespace tw::server {

// The head of one part file.
struct TSplitPackageHead {
  std::string guid;
  int index = -1;
  int64_t size = 0;
  int total = 0;
  int64_t totalSize = 0;
};

// Reads a part file: its head (names without regard to case), and its "size" data bytes after
// the first "<data>" line copied to data (when given). A missing or empty file raises
// "无法载入数据包:" + path; data shorter than its size raises the stream read error.
TSplitPackageHead ReadPartFile(std::string_view path, vcl::TStream* data);

// The parts of one file: folder baseFolder\guid, part i in the file named i.
class TTotalPackage {
 public:
  TTotalPackage(std::string guid, int total, int64_t totalSize, std::string baseFolder,
                std::string file, int64_t partLimit);

  // The parts folder, created when missing. A guid that is no plain folder name, or a folder
  // that cannot be created, raises "无法创建目录:" + folder.
  std::string PartsFolder() const;
  std::string PartFileName(int index) const;
  // The decimal index of the first part from `from` on whose file is missing; "" when none.
  std::string FirstMissingPart(int from = 0) const;
  void DeleteParts() const;

  const std::string& Guid() const { return guid_; }
  int Total() const { return total_; }
  int64_t TotalSize() const { return totalSize_; }
  const std::string& File() const { return file_; }

 private:
  std::string guid_;
  int total_;
  int64_t totalSize_;
  std::string baseFolder_;
  std::string file_;
  int64_t partLimit_;
};

// One part request: the request map (already holding the part's pairs) goes to the server; the
// reply's payload is written to payloadFile; *status begins with "OK", "FAIL" or "EXCEPTION".
using TPartDownload = std::function<void(core::TStringMap& request, const std::string& payloadFile,
                                         std::string* status, std::string* message)>;

class TFilePakagePorcess {
 public:
  TFilePakagePorcess(std::string guid, int total, int64_t totalSize, int64_t partLimit,
                     std::string file, std::string baseFolder);
  ~TFilePakagePorcess();

  core::TStringMap& Request() { return *request_; }
  const TTotalPackage& Package() const { return package_; }

  TPartDownload OnDownloadPart;
  // "Still cutting" answers in a row (200 ms apart) before the download gives up: a server that
  // never finishes must not hold the client forever. About ten minutes by default.
  int MaxSplittingWaits = 3000;

  // Fetches every missing part. A server still cutting ("SPLITING") is asked again for the same
  // part. False (with the reason logged to the progress) on any failure: no callback
  // ("无法下载文件,没有定义下载url"), a status other than OK, a part whose index is missing
  // ("无法获得分包的序号!"), outside the parts, or whose head is not that part's. A cancel raises
  // "cancel".
  bool DownloadParts(core::IProgress* progress);
  // Joins the parts into the file (overwritten); nothing for zero parts. A part whose head does
  // not match its place, or parts that do not add up to the total size, raise
  // "拆分包合并失败!" and leave no file.
  bool Merge(core::IProgress* progress);

 private:
  std::unique_ptr<core::TStringMap> request_;
  TTotalPackage package_;
};

}  // namespace tw::server
