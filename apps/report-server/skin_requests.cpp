// Skin files, answered from the one copy every reply shares.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>

#include "byte_ranges.h"
#include "connection_guard.h"
#include "light_requests.h"
#include "request_log.h"
#include "shared_files.h"

namespace report_server {

bool ReportServer::QuickSkin(std::string_view head, GuardSettings::QuickReply* reply) {
  const std::optional<SkinGet> get = PlainSkinGet(head);
  if (!get) return false;
  const std::string path(get->path);
  const FileToSend file = skins_.Serve(path.substr(7));
  // A file sent from the disk, or an empty one, is the library's to answer.
  if (!file.bytes || file.bytes->empty()) return false;
  reply->close = get->close;
  reply->contentType = ContentTypeOf(path);
  reply->body = file.bytes;
  LogRequest("GET", path, 200);
  return true;
}

bool ReportServer::ServeSkin(const httplib::Request& req, httplib::Response& res) {
  if ((req.method != "GET" && req.method != "HEAD") || req.path.rfind("/skins/", 0) != 0) return false;
  const FileToSend file = skins_.Serve(req.path.substr(7));
  if (file.busy) {
    // Written again and again as it was read: no version of it to send whole for now.
    res.status = 503;
    res.set_header("Retry-After", "1");
    res.set_content(std::string(), ContentTypeOf(req.path));
    return true;
  }
  if (!file) return false;  // not found
  // The range is answered here, within the file; the library never saw it.
  const RangeAnswer range = AnswerRange(AskedRange().value_or(std::string()), file.size);
  const std::string size = std::to_string(file.size);
  if (range.kind == RangeAnswer::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + size);
    res.set_content(std::string(), ContentTypeOf(req.path));
    return true;
  }
  const size_t first = range.kind == RangeAnswer::kPart ? range.first : 0;
  const size_t length = range.kind == RangeAnswer::kPart ? range.length : file.size;
  res.status = range.kind == RangeAnswer::kPart ? 206 : 200;
  if (range.kind == RangeAnswer::kPart)
    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" + size);
  // An empty file is an empty body of a stated length (a provider of none would be taken for
  // one of unknown length).
  if (length == 0) {
    res.set_content(std::string(), ContentTypeOf(req.path));
    return true;
  }
  // Every reply sends from the one copy, however slowly its client reads; a file too large to
  // hold goes from the disk as it is sent.
  const char* from = nullptr;
  size_t most = length;
  if (file.bytes) {
    ShareReplyBytes(file.bytes);
    from = file.bytes->data() + first;
  } else {
    SendReplyFromFile(file.opened, first);
    from = FilePlaceholder().data();
    most = FilePlaceholder().size();
  }
  res.set_content_provider(length, ContentTypeOf(req.path),
                           [holder = file.bytes, from, length, most](size_t offset, size_t count, httplib::DataSink& sink) {
                             if (offset > length || count > length - offset) return false;
                             // Held bytes from where the offset is; a file's through its placeholder.
                             const char* at = holder ? from + offset : from;
                             return sink.write(at, std::min(count, most));
                           });
  return true;
}

}  // namespace report_server
