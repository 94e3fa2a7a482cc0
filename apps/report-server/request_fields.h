#pragma once
// What the handlers read of a request: its fields and files, its session cookies, and which paths
// answer without a session.
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct MultipartFormData;
}

namespace report_server {

constexpr const char* kCookie = "TWSESSIONID";
// Url-encoded bodies are read under this type, because the form parser refuses bodies over
// 8 KiB and clients post longer forms; the wrapper of every path parses them itself.
constexpr const char* kLargeFormType = "application/x-tallyweir-form";

// The paths of the submit and download jobs, whose messages are "key=value" pairs.
bool IsJobPath(const std::string& path);
// Paths that answer without a session (a login, or one that takes the password as fields).
bool IsOpenPath(const std::string& path);
// Adds the pairs of a url-encoded body (read under kLargeFormType) to the request's fields.
void TakeFormBody(const httplib::Request& request);
std::string Field(const httplib::Request& req, const std::string& name);
// A form's file as the request holds it (its bytes not copied); nullptr when the form has none
// of that name or it names no file.
const httplib::MultipartFormData* FileOf(const httplib::Request& req, const char* name);
// Every value of the cookie: a client may hold several of one name (other paths, older
// servers on the same host).
std::vector<std::string> CookieValues(const httplib::Request& req, const std::string& name);

}  // namespace report_server
