#pragma once
// For whom a task folder was registered on this computer: "task.reginfo" (registration kind
// and registered user) and "task.userinfo" (parent code, code and name of the registered unit).
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::model {

// Registration kind of a task: a summary unit or a base unit.
enum class TTaskRegType : uint8_t { stHz = 0, rtBase = 1 };

// The unit of "task.userinfo".
struct TUserInfo {
  std::string upId;
  std::string userId;
  std::string userName;
};

class TRpTaskRegInfo {
 public:
  virtual ~TRpTaskRegInfo();

  // File names are system paths. A missing file changes nothing. Writes go through a
  // temporary file beside the target, so a failed write leaves the old file; failures raise.
  virtual void LoadRegFile(std::string_view fileName);
  virtual void SaveRegFile(std::string_view fileName) const;
  virtual void ParseRegText(std::string_view text);
  virtual std::string BuildRegText() const;
  virtual void LoadUserFile(std::string_view fileName);
  virtual void SaveUserFile(std::string_view fileName) const;

  // "9" for a summary registration, "0" for a base unit.
  std::string GetRegTypeCode() const;
  // "0" gives a base unit; anything else a summary registration.
  void SetRegTypeCode(std::string_view code);
  void Assign(const TRpTaskRegInfo& other);

  std::string upId;
  std::string userId;
  std::string userName;
  TTaskRegType registerType = TTaskRegType::stHz;
  std::string regUser;
  // In memory only; never read from or written to the registration files.
  bool PasswordProtected = false;
  std::string AdminPassword;
};

// The unit of a "task.userinfo" file; all empty when the file does not exist.
TUserInfo ReadUserInfoFile(std::string_view fileName);
void WriteUserInfoFile(std::string_view fileName, std::string_view upId, std::string_view userId,
                       std::string_view userName);

}  // namespace tw::model
