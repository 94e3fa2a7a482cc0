/*
 * Collects the fields and files of a request and writes them either as an encoded query or as a
 * multipart body. Adding a file marks the form as multipart, and that mark decides the automatic
 * method. An explicit method set on the request takes precedence over the form's choice.
 */
#include "server/http/html_form.h"

#include <random>

#include "core/net_functions.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/stream.h"

namespace tw::server {
namespace {

constexpr size_t kLongestQuery = 300;
constexpr char kBoundaryChars[] =
    "/-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string NewBoundary() {
  static thread_local std::mt19937 random{std::random_device{}()};
  // The bounds match the 64 characters of the table; changing the table means changing 63.
  std::uniform_int_distribution<int> pick(0, 63);
  std::string boundary = "--------";
  for (int i = 0; i < 30; ++i) boundary += kBoundaryChars[pick(random)];
  return boundary;
}

void Put(vcl::TStream& s, std::string_view text) { s.WriteBuffer(text.data(), text.size()); }

}  // namespace

void THtmlForm::AddField(std::string_view name, std::string_view value) {
  elements_.push_back({"", std::string(name), std::string(value)});
}

void THtmlForm::AddFile(std::string_view name, std::string_view fileName) {
  elements_.push_back({"file", std::string(name), std::string(fileName)});
  contentType_ = "multipart/form-data";
}

void THtmlForm::Clear() {
  elements_.clear();
  contentType_.clear();
}

std::string THtmlForm::GetMethod() const {
  if (!elements_.empty() && !contentType_.empty()) return "post";
  // Reached with elements only when none is a file, so no local path is measured here. 300
  // characters still give "get", 301 give "post".
  return EncodeFields().size() > kLongestQuery ? "post" : "get";
}

std::string THtmlForm::EncodeFields() const {
  std::string out;
  for (const THtmlFormElement& e : elements_) {
    // Each pair contains at least "=", so an empty text means the first pair.
    if (!out.empty()) out += '&';
    out += e.name + "=" + core::UrlParamsEncode(e.value);
  }
  return out;
}

std::string THtmlForm::WriteMultipart(vcl::TStream& body, std::string_view charset) const {
  std::string boundary = NewBoundary();
  for (size_t i = 0; i < elements_.size(); ++i) {
    const THtmlFormElement& e = elements_[i];
    // This line break belongs to the delimiter, not to the part before it, so the first part has
    // none.
    if (i > 0) Put(body, "\r\n");
    Put(body, "--" + boundary + "\r\n");
    if (e.kind != "file") {
      Put(body, "Content-Disposition: form-data; name=\"" + e.name + "\"\r\n\r\n" + e.value);
      continue;
    }
    std::string shortName = e.value.substr(text::FileNameStart(e.value));
    Put(body, "Content-Disposition: form-data; name=\"" + e.name + "\"; filename=\"" +
                  shortName + "\"\r\nContent-Type: application/octor-stream\r\n\r\n");
    // The part's header is already written, so a file that cannot be opened leaves the body
    // incomplete.
    vcl::TFileStream file(e.value, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    if (file.Size() > 0) body.CopyFrom(file, 0);
  }
  Put(body, "\r\n--" + boundary + "--\r\n");
  return "Content-Type: multipart/form-data; boundary=" + boundary + "; charset=" +
         std::string(charset) + "\r\n";
}

// The session pointer stays, so the request can be filled again.
void THttpRequest::Clear() {
  method_.clear();
  form_.Clear();
  once_ = false;
}

std::string THttpRequest::GetMethod() const {
  return text::AnsiUpperCase(method_.empty() ? form_.GetMethod() : method_);
}

}  // namespace tw::server
