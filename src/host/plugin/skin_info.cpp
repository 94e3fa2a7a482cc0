#include "host/plugin/skin_info.h"

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "platform/text/win_path.h"

namespace tw::host {

void TSkinInfo::Load(const std::string& fileName) {
  text_ = core::file2str(fileName);
  separator_ = text_.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  size_t slash = fileName.find_last_of("\\/");
  folder_ = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string TSkinInfo::GetEntry(const std::string& entry) const {
  std::string value;
  core::loadValue(text_, entry, &value, separator_, "=");
  return value;
}

std::string TSkinInfo::GetFile(const std::string& entry) const {
  // A downloaded skin names its own files: a name that is absolute or climbs out of the skin's
  // folder is no file of the skin and gives the folder, as an absent entry does.
  return text::ConfineName(folder_, GetEntry(entry)).value_or(folder_);
}

TSkinInfo& GetSkinInfo() {
  static TSkinInfo info;
  return info;
}

}  // namespace tw::host
