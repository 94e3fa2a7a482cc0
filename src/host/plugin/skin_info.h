#pragma once
// TSkinInfo: the skin file "main.cfg" (name=value lines) and the bar and menu files it names,
// resolved against the skin file's folder.
#include <string>

namespace tw::host {

class TSkinInfo {
 public:
  // Reads the whole file (empty when it cannot be opened) and keeps its folder.
  void Load(const std::string& fileName);
  // An entry by name without regard to case, unquoted and confined to the folder; an absent
  // entry, or one that is absolute or leaves the folder ("..\", "c:\", "\\"), gives the
  // folder itself, which is no file.
  std::string GetFile(const std::string& entry) const;
  // The entry's value as written (unquoted), '' when absent.
  std::string GetEntry(const std::string& entry) const;
  std::string GetCoolBarFile() const { return GetFile("coolbar"); }
  std::string GetTaskBookMenuFile() const { return GetFile("taskbookPopupMenu"); }
  std::string GetTabsetMenuFile() const { return GetFile("tabsetPopupMenu"); }
  std::string GetAuditMenuFile() const { return GetFile("AuditPopupMenu"); }
  const std::string& Text() const { return text_; }
  const std::string& LineSeparator() const { return separator_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string text_, separator_ = "\r\n", folder_;
};

// The process's reader, made on first use.
TSkinInfo& GetSkinInfo();

}  // namespace tw::host
