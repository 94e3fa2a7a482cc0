/*
 * Builds the paths of the plug-in folder and takes skin URLs apart by plain text searches, without
 * a full URL parser. SkinServerKey turns a skins text into a key, and GetSkinFolder turns a key
 * into a folder path or raises.
 */
#include "host/plugin/plugin_paths.h"

#include "core/exception.h"
#include "core/plugin_folder.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"

namespace tw::host {

std::string GetPropertyFile() { return core::GetPluginFolder() + "config.cfg"; }

std::string GetSkinsFolder() { return core::GetPluginFolder() + "skins\\"; }

std::string GetSkinFolder(const std::string& skinKey) {
  std::string skins = GetSkinsFolder();
  // The key must be a single name: empty, ".", ".." and names with a separator or colon are
  // refused before ConfineName checks it against the skins folder.
  bool plainName = !skinKey.empty() && skinKey != "." && skinKey != ".." &&
                   skinKey.find_first_of("\\/:") == std::string::npos;
  if (!plainName || !text::ConfineName(skins, skinKey)) throw core::Exception("错误的皮肤目录:" + skinKey);
  return skins + skinKey + "\\";
}

std::string UrlFolder(const std::string& url) {
  size_t slash = url.rfind('/');
  return slash == std::string::npos ? std::string() : url.substr(0, slash);
}

std::string UrlFileName(const std::string& url) {
  size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string ResolveUrl(const std::string& base, const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  std::string tail = url.starts_with('/') ? url.substr(1) : url;
  return core::ensureEndWith(base, "/") + tail;
}

std::string StripUrlCredentials(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find('/', start);
  // With neither scheme nor "/" the text is taken as a plain name, and an "@" in it stays.
  if (scheme == std::string::npos && end == std::string::npos) return url;
  size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

std::string SkinServerKey(const std::string& skinsText) {
  std::string plain = StripUrlCredentials(skinsText);
  if (plain.empty()) return plain;
  std::string key = text::AnsiUpperCase(plain);
  size_t http = key.find("HTTP://");
  if (http != std::string::npos) key = key.substr(http + 7);
  size_t slash = key.rfind('/');
  if (slash != std::string::npos) key = key.substr(0, slash);
  key = core::ReplaceAllStr(core::ReplaceAllStr(key, "/", "@"), ":", "@@");
  return key.find('@') != std::string::npos ? key : plain;
}

}  // namespace tw::host
