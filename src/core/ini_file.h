#pragma once
// A settings file in the Windows ini form: "[section]" lines, "key=value" lines below them;
// section and key names compared without regard to case. Every write saves the whole file at
// once (through a file beside it, so a failed write keeps the old one).
#include <string>
#include <utility>
#include <vector>

namespace tw::core {

class TIniFile {
 public:
  // Reads the file (system path) when it exists.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FileName_; }
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback = {}) const;
  // Sets the key (added at the end of its section, the section at the end of the file) and
  // saves; false when the file could not be written (the value is kept in memory).
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
  };
  const TSection* Find(const std::string& section) const;

  std::string FileName_;
  std::vector<TSection> Sections_;
};

}  // namespace tw::core
