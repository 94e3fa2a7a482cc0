#pragma once
// Files that travel in parts: each part file carries a small text head (guid, index, size,
// total, totalSize) and the raw bytes of its slice. This side cuts a file into parts and sends
// them (re-sending what the server lacks, then waiting for its join), and fetches the parts a
// server has cut, one missing part at a time, joining them back into the file.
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

// Writes a part file: "<head>", the head pairs in sorted name order, "</head>", "<data>", then
// head.size bytes copied from the source's position (32 KiB at a time), then CRLF CRLF "<data>".
// Raises when the source has fewer bytes or the file cannot be written.
void WritePartFile(std::string_view path, const TSplitPackageHead& head, vcl::TStream& source);

// Shows a server job's progress on the display: the reply's "max" and "pos" (0 when absent)
// become the range and the position of bar 0 where they differ, and its "log" is logged.
void ShowServerProgress(core::IProgress* progress, const core::TStringMap& reply);

// The part size used when none (or 0, a negative or unreadable one) is given.
inline constexpr int64_t kDefaultPartLimit = 5242880;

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
// One upload request: the request map holds the part's pairs (or the join query's); partFile is
// the part to send, empty for the join query.
using TPartUpload = std::function<void(core::TStringMap& request, const std::string& partFile,
                                       std::string* status, std::string* message)>;

class TFilePakagePorcess {
 public:
  // For fetching the parts a server announced.
  TFilePakagePorcess(std::string guid, int total, int64_t totalSize, int64_t partLimit,
                     std::string file, std::string baseFolder);
  // For sending a file: parts of partLimit bytes (kDefaultPartLimit for 0 or less) under the
  // guid, a new one when it is empty.
  TFilePakagePorcess(std::string guid, int64_t partLimit, std::string file, std::string baseFolder);
  ~TFilePakagePorcess();

  core::TStringMap& Request() { return *request_; }
  const TTotalPackage& Package() const { return package_; }

  TPartDownload OnDownloadPart;
  TPartUpload OnUploadPart;
  // Answers in a row that bring no new part ("still cutting", 200 ms apart, or a part already
  // fetched) before the download gives up: a server that never finishes must not hold the
  // client forever. About ten minutes by default.
  int MaxSplittingWaits = 3000;
  // Join queries in a row (PollPauseMs apart) before the upload gives up, and part sends beyond
  // one per part (re-sends of what the server lacks): about ten minutes by default.
  int MaxJoinWaits = 1200;
  int MaxResends = 1200;
  int PollPauseMs = 500;

  // Cuts the file into part files. False, with "文件:" + path + "不存在!" shown, when the file
  // is missing. Raises when the disk has less room than the file ("拆分包过程所需磁盘空间...")
  // and "cancel" on a cancel.
  bool Split(core::IProgress* progress);
  // Sends the parts, each time the first one the server says it lacks, then asks the server to
  // join them until it answers "COMBINED" (true). False, with the reason logged, for every
  // failure: no callback ("无法上传文件,没有定义上传url"), a missing part file, a status other
  // than OK, no guid in a reply, a join ending in "EXCEPTION" or an unknown status, and too many
  // rounds. A cancel, or a join ending in "CANCEL", raises "cancel".
  bool UploadParts(core::IProgress* progress);

  // Fetches every missing part. A server still cutting ("SPLITING") is asked again for the same
  // part; a part that comes under another index than asked is kept as the part it names.
  // Without a download callback raises "无法下载文件,没有定义下载url". False (with the reason
  // logged to the progress) on any other failure: a status other than OK, a part whose index is
  // missing ("无法获得分包的序号!"), outside the parts, or whose head is not that part's. A
  // cancel raises "cancel".
  bool DownloadParts(core::IProgress* progress);
  // Joins the parts into the file (overwritten); nothing for zero parts. A part whose head does
  // not match its place, or parts that do not add up to the total size, raise
  // "拆分包合并失败!" and leave no file.
  bool Merge(core::IProgress* progress);

 private:
  std::unique_ptr<core::TStringMap> request_;
  TTotalPackage package_;
  int64_t partLimit_;
};

}  // namespace tw::server
