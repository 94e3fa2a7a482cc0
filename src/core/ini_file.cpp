/*
 * Parses a settings file once into ordered sections of ordered key and value pairs, answers reads
 * from that memory and rewrites the whole file from it on each write. Lookups take the first
 * section or key whose name agrees. Only sections and pairs are held, so comment lines, blank
 * lines and lines without '=' are not written back.
 */
#include "core/ini_file.h"

#include "core/file_funcs.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {

namespace {

// Blanks and control bytes cut from both ends.
std::string Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) {
  if (!vcl::FileExists(FileName_)) return;
  const std::string text = file2str(FileName_);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // The text is split at LF only; Trim also removes the CR of a CR LF line end.
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name: "[abc" gives "abc".
      Sections_.push_back({line.substr(1, close == std::string::npos ? std::string::npos : close - 1),
                           {}});
      continue;
    }
    // The first '=' splits the line: "a=b=c" gives the key "a" and the value "b=c".
    const size_t eq = line.find('=');
    // A pair above the first section line has no section to go to and is dropped.
    if (eq == std::string::npos || Sections_.empty()) continue;
    Sections_.back().Keys.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

const TIniFile::TSection* TIniFile::Find(const std::string& section) const {
  for (const TSection& s : Sections_)
    if (text::AnsiSameText(s.Name, section)) return &s;
  return nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const TSection& s : Sections_) names.push_back(s.Name);
  return names;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  if (const TSection* s = Find(section))
    for (const auto& [name, value] : s->Keys)
      if (text::AnsiSameText(name, key)) return value;
  return fallback;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // Find is const, but the section it points to belongs to this object, which is not const here.
  auto* s = const_cast<TSection*>(Find(section));
  if (!s) s = &Sections_.emplace_back(TSection{section, {}});
  bool set = false;
  for (auto& [name, old] : s->Keys)
    if (text::AnsiSameText(name, key)) {
      old = value;
      set = true;
      break;
    }
  if (!set) s->Keys.emplace_back(key, value);
  std::string text;
  for (const TSection& each : Sections_) {
    text += "[" + each.Name + "]\r\n";
    for (const auto& [name, v] : each.Keys) text += name + "=" + v + "\r\n";
  }
  try {
    SaveTextFile(text, FileName_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tw::core
