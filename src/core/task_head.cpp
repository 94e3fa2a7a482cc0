/*
 * Takes the head block off a stream as one text, in which single values are then looked up by
 * name.
 */
#include "core/task_head.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/stream_funcs.h"
#include "platform/text/gbk.h"

namespace tw::core {

// On false the first line is already consumed and head is left untouched.
bool ReadTaskHead(vcl::TStream& stream, std::string* head) {
  if (readLine(stream) != "<head>") return false;
  *head = readLineUtil(stream, "</head>", false);
  return true;
}

std::string TaskHeadValue(std::string_view head, std::string_view name) {
  int given = 0;
  for (size_t start = 0; start < head.size();) {
    size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(start, end - start);
    const size_t equal = line.find('=');
    if (equal != std::string_view::npos && text::AnsiSameText(line.substr(0, equal), name)) ++given;
    start = end + 1;
  }
  // Checked before the lookup, so a repeated name raises even when both lines hold the same value.
  if (given > 1) throw Exception("任务文件头重复:" + std::string(name));
  std::string value;
  loadValue(head, name, &value);
  return value;
}

}  // namespace tw::core
