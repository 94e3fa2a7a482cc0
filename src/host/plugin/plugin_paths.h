#pragma once
// The plug-in folder's layout (property file, skins) and the URL routines of skin downloads.
// Paths are system paths (GBK, Windows form) with a trailing "\" for folders.
#include <string>

namespace tw::host {

// GetPluginFolder + "config.cfg".
std::string GetPropertyFile();
// GetPluginFolder + "skins\".
std::string GetSkinsFolder();
// The skins folder + key + "\"; raises "错误的皮肤目录:" + key when the key would leave the
// skins folder (a climbing or absolute name).
std::string GetSkinFolder(const std::string& skinKey);

// The text before the last "/" ('' without one).
std::string UrlFolder(const std::string& url);
// The text after the last "/" (the whole text without one).
std::string UrlFileName(const std::string& url);
// url unchanged when it holds "://"; else base with one "/" at its end, then url without one
// leading "/".
std::string ResolveUrl(const std::string& base, const std::string& url);
// The URL without a user name and password ("http://u:p@host/x" gives "http://host/x").
std::string StripUrlCredentials(const std::string& url);

// The folder name of a skins text: upper-cased, without "HTTP://" and everything before it, cut
// at the last "/", "/" made "@" and ":" made "@@"; the text itself when that holds no "@". User
// and password are dropped first.
std::string SkinServerKey(const std::string& skinsText);

}  // namespace tw::host
