/*
 * Each part is escaped before joining, so the two joining underscores are the only bare ones in a
 * record's name.
 */
#include "cell_file_names.h"

namespace report_server {
namespace {

std::string Escaped(const std::string& part) {
  std::string out;
  for (char c : part) {
    // Were "%" left as it is, the parts "_" and "%5F" would both be written "%5F"; the latter
    // becomes "%255F".
    if (c == '%') out += "%25";
    else if (c == '_') out += "%5F";
    else out += c;
  }
  return out;
}

}  // namespace

std::string CellRecordName(const std::string& period, const std::string& unit, const std::string& type) {
  return Escaped(period) + "_" + Escaped(unit) + "_" + Escaped(type);
}

std::optional<std::string> FormerCellRecordName(const std::string& period, const std::string& unit,
                                                const std::string& type) {
  for (const std::string* part : {&period, &unit, &type})
    if (part->find('_') != std::string::npos) return std::nullopt;
  std::string former = period + "_" + unit + "_" + type;
  // A "%25" or "%5F" in it could be another record's name as written now.
  if (former == CellRecordName(period, unit, type) || former.find("%25") != std::string::npos ||
      former.find("%5F") != std::string::npos)
    return std::nullopt;
  // Reached only when some part holds a "%": "50%" stays so here but is "50%25" in the present
  // name.
  return former;
}

}  // namespace report_server
