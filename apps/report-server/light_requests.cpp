#include "light_requests.h"

#include <string>

#include "shared_files.h"

namespace report_server {

bool AnsweredFromMemory(std::string_view head, SharedFiles& skins) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, space);
  if (method != "GET" && method != "HEAD") return false;
  const std::string_view rest = line.substr(space + 1);
  const size_t end = rest.find(' ');
  if (end == std::string_view::npos) return false;  // no version: the library refuses it
  const std::string_view target = rest.substr(0, end);
  constexpr std::string_view kSkins = "/skins/";
  if (!target.starts_with(kSkins) || target.find_first_of("%?#") != std::string_view::npos) return false;
  return skins.Holds(std::string(target.substr(kSkins.size())));
}

}  // namespace report_server
