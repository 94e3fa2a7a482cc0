#pragma once
// TOleFile: the file attached to a cell. The cell keeps a local copy of the file in a folder
// that a callback of the cell names; the attachment is stored as one "OLEFILE" record:
//
//   "OLEFILE " (8 bytes) | header length, decimal, blank-padded to 16 bytes |
//   header "filename=NAME\r\nfilelen=SIZE" | SIZE bytes of the file
//
// The name in a record comes from outside: it must be a plain file name that stays inside the
// folder. A record whose file bytes are cut short is an error; the old local copy is kept.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}

namespace tw::model {

class TOleFile {
 public:
  // Names the folder of the local copy (asked once, when it is first needed).
  using TFolderCallback = std::function<std::string()>;

  TOleFile();
  ~TOleFile();

  void SetFileName(std::string_view name) { fileName_ = std::string(name); }
  const std::string& GetFileName() const { return fileName_; }
  void SetFolderCallback(TFolderCallback callback) { folderCallback_ = std::move(callback); }
  // The folder; when empty and a callback is set, the callback's answer, kept from then on.
  const std::string& GetFolder();
  // The folder, "\" and the file name; '' when the name is no plain file name.
  std::string GetLocalPath();
  // True when the name or the folder is empty or the local copy does not exist.
  bool IsFileMissing();

  // Copies an existing file into the folder (created when missing) as the local copy and takes
  // its name. Nothing when the file does not exist.
  void AssignFile(std::string_view path);
  // Copies the local copy to the path (its folder created when missing) unless that is the
  // local copy itself (letter case aside) or there is no local copy.
  void CopyTo(std::string_view path);
  // Deletes the local copy when it exists and forgets the name.
  void DeleteLocalFile();

  // Writes the record of the local copy; nothing when there is none.
  void SaveToStream(vcl::TStream& stream);
  // Reads a record and makes its file the local copy. Raises core::Exception
  // "不是合法的OLEFILE格式!" for a stream without the tag (or with a bad header), "请设置文件路径"
  // without a folder, "不合法的附件文件名:" + name for a name that would leave the folder, and
  // vcl::EReadError when the stream ends inside a field or inside the file's bytes. A record
  // whose length field is 0 sets nothing.
  void LoadFromStream(vcl::TStream& stream);

  // What the cell shows: the hint "双击上传附件" when the file is missing, else the file name.
  std::string DisplayText();

 private:
  std::string fileName_;
  std::string folder_;
  TFolderCallback folderCallback_;
};

}  // namespace tw::model
