#pragma once
// The fields and files of one HTTP request and how they go on the wire: a GET query, a
// url-encoded POST body or a multipart POST body.
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TStream;
}

namespace tw::server {

class THttpSession;

struct THtmlFormElement {
  std::string kind;   // "file" for a file field, empty for a plain field
  std::string name;   // sent as it is
  std::string value;  // the value; for a file field the path of the local file
};

class THtmlForm {
 public:
  void AddField(std::string_view name, std::string_view value);
  // Appends a file field; the form becomes "multipart/form-data".
  void AddFile(std::string_view name, std::string_view fileName);
  void Clear();

  const std::vector<THtmlFormElement>& Elements() const { return elements_; }
  const std::string& ContentType() const { return contentType_; }
  // "post" with a file field; "get" otherwise, or "post" when the encoded fields are longer
  // than 300 characters.
  std::string GetMethod() const;
  // name=value pairs joined by "&"; values form-encoded, names as they are.
  std::string EncodeFields() const;
  // Writes the multipart body with a new random boundary and answers the Content-Type header
  // line (with its CR LF). Raises when a file cannot be read.
  std::string WriteMultipart(vcl::TStream& body, std::string_view charset) const;

 private:
  std::vector<THtmlFormElement> elements_;
  std::string contentType_;
};

// The request object of a session: a form and an explicit method. Empty again after every
// request the session runs.
class THttpRequest {
 public:
  explicit THttpRequest(THttpSession* session) : session_(session) {}

  void AddField(std::string_view name, std::string_view value) { form_.AddField(name, value); }
  void AddFile(std::string_view name, std::string_view fileName) { form_.AddFile(name, fileName); }
  // Clears the method and every field.
  void Clear();
  void SetMethod(std::string_view method) { method_ = method; }
  // The explicit method upper-cased, else the form's automatic choice upper-cased.
  std::string GetMethod() const;
  // A request that changes what the server holds (a submission, a job started): it asks for no
  // keep-alive. The transport sends it once more when it was lost on a kept-alive connection, as
  // any request (the server answers a request sent again as the first time); a reply lost on a
  // fresh connection fails it with TReplyLost.
  void SetOnce(bool once) { once_ = once; }
  bool Once() const { return once_; }
  const THtmlForm& Form() const { return form_; }
  THttpSession* Session() const { return session_; }

 private:
  THttpSession* session_;
  THtmlForm form_;
  std::string method_;
  bool once_ = false;
};

}  // namespace tw::server
