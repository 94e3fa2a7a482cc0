/*
 * Splits a server reply into its header blocks and leaves the stream at the payload. Parse first
 * looks for an HTML page, which goes to a file and the viewer and ends in an exception; otherwise
 * it reads line by line and collects the blocks it knows. The stream position is the state all the
 * helpers share, so none of them may read further than it uses.
 */
#include "server/server_result.h"

#include <mutex>
#include <utility>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/stream.h"

namespace tw::server {
namespace {

constexpr const char* kEndOfStream = "end of stream";

std::mutex viewerMutex;
TErrorPageViewer& Viewer() {
  static TErrorPageViewer viewer;
  return viewer;
}

// One line without its LF (and a CR before it); false at the end of the stream.
bool ReadLine(vcl::TStream& s, std::string* line) {
  line->clear();
  char c;
  bool any = false;
  // One byte at a time: reading ahead would swallow payload bytes that follow "<detail>".
  while (s.Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    *line += c;
  }
  // A last line without LF still counts as a line; only a read that got no byte at all gives
  // false.
  return any;
}

// The lines up to the closing line, joined by CR LF without a trailing one.
std::string ReadBlock(vcl::TStream& s, const std::string& closing) {
  std::string text, line;
  for (;;) {
    if (!ReadLine(s, &line)) throw core::Exception(kEndOfStream);
    if (line == closing) break;
    text += line + "\r\n";
  }
  // Drops the last CR LF: lines "a" and "b" give "a", CR LF, "b", and an empty block stays empty.
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

void ShowErrorPage(vcl::TStream& reply) {
  {
    core::ForceDir(vcl::ExtractFilePath(kErrorPageFile));
    // The inner scope closes the file before the viewer is asked to open it.
    vcl::TFileStream page(kErrorPageFile, vcl::fmCreate);
    page.CopyFrom(reply, reply.Size() - reply.Position());
  }
  TErrorPageViewer viewer;
  {
    std::lock_guard<std::mutex> lock(viewerMutex);
    viewer = Viewer();
  }
  if (viewer) viewer(kErrorPageFile);
}

}  // namespace

TErrorPageViewer SetErrorPageViewer(TErrorPageViewer viewer) {
  std::lock_guard<std::mutex> lock(viewerMutex);
  return std::exchange(Viewer(), std::move(viewer));
}

bool TServerResult::IsZip() const {
  std::string format;
  return core::loadValue(option_, "format", &format) && format == "zip";
}

void TServerResult::Parse(vcl::TStream& reply) {
  result_.clear();
  message_.clear();
  exception_.clear();
  option_.clear();
  int64_t start = reply.Position();
  if (reply.Size() - start > 6) {
    char head[6];
    reply.ReadBuffer(head, 6);
    std::string upper(head, 6);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Back to the start, so that the page is saved whole and an ordinary reply loses none of its
    // first line.
    reply.SetPosition(start);
    if (upper == "<HTML>") {
      ShowErrorPage(reply);
      throw core::Exception("服务器返回错误页面!");
    }
  }
  bool hasResult = false;
  std::string line;
  while (ReadLine(reply, &line)) {
    if (line.empty()) continue;
    if (line == "<detail>") break;
    if (line == "<result>") {
      result_ = ReadBlock(reply, "</result>");
      hasResult = true;
    } else if (line == "<message>") {
      message_ = ReadBlock(reply, "</message>");
    } else if (line == "<exception>") {
      exception_ = ReadBlock(reply, "</exception>");
    } else if (line == "<option>") {
      option_ = ReadBlock(reply, "</option>");
    } else {
      // Unknown blocks are skipped: "<foo>" gives the name "foo" and is read up to "</foo>".
      std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
      ReadBlock(reply, "</" + name + ">");
    }
  }
  // A reply that never said how the request went is no answer at all.
  if (!hasResult) throw core::Exception(kEndOfStream);
}

}  // namespace tw::server
