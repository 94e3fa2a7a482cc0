/*
 * Answers what handlers ask of a parsed request: which group a path falls in, and what a field,
 * file or cookie holds. Field looks only in the request's params and files, so a body sent under
 * kLargeFormType must go through TakeFormBody before its pairs can be found.
 */
#include "request_fields.h"

#include <httplib.h>

#include "value_answers.h"

namespace report_server {

bool IsJobPath(const std::string& path) {
  for (const char* job : {"client/uploaddata.do", "client/uploadfile.do", "client/downloaddata.do",
                          "client/downloadfile.do", "client/uploadstreamdata.do"})
    if (path == job) return true;
  return false;
}

bool IsOpenPath(const std::string& path) {
  for (const char* open : {"client/logintask.jsp", "client/needrelogin.jsp", "client/loginout.jsp",
                           "client/listtask.jsp", "client/listcodes.do"})
    if (path == open) return true;
  return path.rfind("_test/", 0) == 0 || path.rfind("skins/", 0) == 0;
}

void TakeFormBody(const httplib::Request& request) {
  if (request.get_header_value("Content-Type") != kLargeFormType) return;
  auto& req = const_cast<httplib::Request&>(request);
  size_t pos = 0;
  while (pos < req.body.size()) {
    size_t amp = req.body.find('&', pos);
    if (amp == std::string::npos) amp = req.body.size();
    std::string pair = req.body.substr(pos, amp - pos);
    // Without '=' the whole pair is the name and the value is empty: "a=1&&b" adds a with "1",
    // skips the empty piece and adds b with "".
    size_t eq = pair.find('=');
    if (!pair.empty())
      req.params.emplace(FormDecode(pair.substr(0, eq)),
                         eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1)));
    pos = amp + 1;
  }
}

std::string Field(const httplib::Request& req, const std::string& name) {
  // A param wins over a form part of the same name, and a missing name gives the same empty string
  // as an empty field.
  if (req.has_param(name.c_str())) return req.get_param_value(name.c_str());
  if (req.has_file(name.c_str())) return req.get_file_value(name.c_str()).content;
  return {};
}

const httplib::MultipartFormData* FileOf(const httplib::Request& req, const char* name) {
  const auto it = req.files.find(name);
  return it == req.files.end() || it->second.filename.empty() ? nullptr : &it->second;
}

std::vector<std::string> CookieValues(const httplib::Request& req, const std::string& name) {
  std::vector<std::string> values;
  std::string cookies = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < cookies.size()) {
    size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string item = cookies.substr(pos, end - pos);
    while (!item.empty() && item[0] == ' ') item.erase(0, 1);
    // The '=' is compared too, which keeps longer names out: for the name "ab", "ab=1" gives "1"
    // and "abc=1" does not match.
    if (item.compare(0, name.size() + 1, name + "=") == 0) values.push_back(item.substr(name.size() + 1));
    pos = end + 1;
  }
  return values;
}

}  // namespace report_server
