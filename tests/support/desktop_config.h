#pragma once
// A desktop configuration of the test's own: the XDG folders under a folder the test owns, where
// a test associates programs with text files; the environment is restored when it goes away.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw::testing {

class ScopedDesktopConfig {
 public:
  explicit ScopedDesktopConfig(const std::string& folder) : folder_(folder) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/share").c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder + "/system").c_str(), 1);
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/share/applications");
  }
  ~ScopedDesktopConfig() {
    for (const auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  ScopedDesktopConfig(const ScopedDesktopConfig&) = delete;
  ScopedDesktopConfig& operator=(const ScopedDesktopConfig&) = delete;

  // Makes the desktop entry (a program that exists, in a terminal or in a window of its own) the
  // program for text files.
  void AssociateText(const std::string& entry, bool terminal) const {
    std::ofstream(folder_ + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=" << entry << "\n";
    std::ofstream(folder_ + "/share/applications/" + entry)
        << "[Desktop Entry]\nType=Application\nName=x\nExec=true %f\nTerminal=" << (terminal ? "true" : "false") << "\n";
  }
  // Removes the entry, leaving the association pointing at nothing.
  void RemoveEntry(const std::string& entry) const { std::filesystem::remove(folder_ + "/share/applications/" + entry); }

 private:
  std::string folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tw::testing
