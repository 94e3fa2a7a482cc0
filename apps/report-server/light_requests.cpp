#include "light_requests.h"

#include <cctype>
#include <string>

#include "shared_files.h"

namespace report_server {

namespace {

constexpr std::string_view kSkins = "/skins/";

struct RequestLine {
  std::string_view method, target, version;
};

// The request line's parts, when it names a skin the loop may look up without decoding.
std::optional<RequestLine> SkinLine(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(space + 1);
  const size_t end = rest.find(' ');
  if (end == std::string_view::npos) return std::nullopt;  // no version: the library refuses it
  const RequestLine parts{line.substr(0, space), rest.substr(0, end), rest.substr(end + 1)};
  if (!parts.target.starts_with(kSkins) || parts.target.find_first_of("%?#") != std::string_view::npos)
    return std::nullopt;
  return parts;
}

}  // namespace

bool AnsweredFromMemory(std::string_view head, SharedFiles& skins) {
  const std::optional<RequestLine> line = SkinLine(head);
  if (!line || (line->method != "GET" && line->method != "HEAD")) return false;
  return skins.Holds(std::string(line->target.substr(kSkins.size())));
}

std::optional<SkinGet> PlainSkinGet(std::string_view head) {
  const std::optional<RequestLine> line = SkinLine(head);
  // HTTP/1.0 ends its connection by other rules: the library's.
  if (!line || line->method != "GET" || line->version != "HTTP/1.1") return std::nullopt;
  SkinGet get{line->target};
  bool connection = false;
  // Each header line is "name: value" with a name of token bytes and a value; anything else,
  // and any field that changes the reply (a range, a body, a condition on one), goes the
  // library's way.
  for (size_t at = head.find("\r\n") + 2; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = head.substr(at, end - at);
    at = end + 2;
    if (field.empty()) break;
    const size_t colon = field.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    std::string name(field.substr(0, colon));
    for (char& c : name) {
      if (c <= ' ' || c >= 0x7F || std::string_view("()<>@,;\\\"/[]?={}").find(c) != std::string_view::npos)
        return std::nullopt;
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "range" || name == "content-length" || name == "transfer-encoding" || name == "expect") return std::nullopt;
    if (name != "connection" || connection) continue;
    // The library reads the first one, escapes decoded, and ends the connection only for
    // exactly "close".
    if (value.find('%') != std::string_view::npos) return std::nullopt;
    connection = true;
    get.close = value == "close";
  }
  return get;
}

}  // namespace report_server
