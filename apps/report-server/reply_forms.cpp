/*
 * Builds the tagged text of a reply, moves a finished body into the HTTP response, and packs bytes
 * as zlib data.
 */
#include "reply_forms.h"

#include <httplib.h>
#include <zlib.h>

namespace report_server {
namespace {

std::string Block(const std::string& tag, const std::string& text) {
  return text.empty() ? "" : "<" + tag + ">\r\n" + text + "\r\n</" + tag + ">\r\n";
}

}  // namespace

std::string Reply(const std::string& result, const std::string& message, const std::string& payload,
                  const std::string& option) {
  // The detail block is left unclosed: the payload runs to the body's end.
  return "<result>\r\n" + result + "\r\n</result>\r\n" + Block("message", message) +
         Block("option", option) + "<detail>\r\n" + payload;
}

void Answer(httplib::Response& res, std::string body) {
  res.body = std::move(body);
  // set_header adds to a multimap, so an earlier type would stay beside the new one.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", kReplyType);
}

std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
  // compress2 has replaced the worst-case bound in size with the packed length.
  out.resize(size);
  return out;
}

}  // namespace report_server
