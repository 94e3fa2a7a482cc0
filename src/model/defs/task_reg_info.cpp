/*
 * Converts a task's registration to small key=value texts and back. LoadRegFile hands the file's
 * text to ParseRegText and SaveRegFile writes what BuildRegText makes, with the registration kind
 * stored as a one-character code. WriteUserInfoFile writes the unit text for the class too, so its
 * three key names must stay the same as those read in LoadUserFile and ReadUserInfoFile.
 */
#include "model/defs/task_reg_info.h"

#include "core/file_funcs.h"
#include "platform/vcl/file_utils.h"
#include "core/key_value.h"

namespace tw::model {

TRpTaskRegInfo::~TRpTaskRegInfo() = default;

void TRpTaskRegInfo::LoadRegFile(std::string_view fileName) {
  std::string text;
  if (vcl::FileExists(fileName)) ParseRegText(core::file2str(fileName));
}

void TRpTaskRegInfo::SaveRegFile(std::string_view fileName) const {
  core::SaveTextFile(BuildRegText(), fileName);
}

void TRpTaskRegInfo::ParseRegText(std::string_view text) {
  std::string code;
  core::loadValue(text, "registerType", &code);
  SetRegTypeCode(code);
  // Cleared first so that a user from an earlier load cannot remain when the text has no
  // "regUser".
  regUser.clear();
  core::loadValue(text, "regUser", &regUser);
}

std::string TRpTaskRegInfo::BuildRegText() const {
  std::string text;
  core::setValue(&text, "registerType", GetRegTypeCode());
  core::setValue(&text, "regUser", regUser);
  return text;
}

void TRpTaskRegInfo::LoadUserFile(std::string_view fileName) {
  // Leaves the three unit fields as they were, whereas ReadUserInfoFile answers empty fields for a
  // missing file.
  if (!vcl::FileExists(fileName)) return;
  const std::string text = core::file2str(fileName);
  upId = core::GetSepValue(text, "upId", "");
  userId = core::GetSepValue(text, "userId", "");
  userName = core::GetSepValue(text, "userName", "");
}

void TRpTaskRegInfo::SaveUserFile(std::string_view fileName) const {
  WriteUserInfoFile(fileName, upId, userId, userName);
}

std::string TRpTaskRegInfo::GetRegTypeCode() const {
  return registerType == TTaskRegType::rtBase ? "0" : "9";
}

void TRpTaskRegInfo::SetRegTypeCode(std::string_view code) {
  // The test is exact: "0" gives rtBase, while "", "00" and "9" all give stHz, so saving after
  // reading "00" writes "9".
  registerType = code == "0" ? TTaskRegType::rtBase : TTaskRegType::stHz;
}

// Copies field by field, the two memory-only password fields included; a field added to the class
// must be added here as well.
void TRpTaskRegInfo::Assign(const TRpTaskRegInfo& other) {
  upId = other.upId;
  userId = other.userId;
  userName = other.userName;
  registerType = other.registerType;
  regUser = other.regUser;
  PasswordProtected = other.PasswordProtected;
  AdminPassword = other.AdminPassword;
}

TUserInfo ReadUserInfoFile(std::string_view fileName) {
  TUserInfo info;
  if (!vcl::FileExists(fileName)) return info;
  const std::string text = core::file2str(fileName);
  info.upId = core::GetSepValue(text, "upId", "");
  info.userId = core::GetSepValue(text, "userId", "");
  info.userName = core::GetSepValue(text, "userName", "");
  return info;
}

void WriteUserInfoFile(std::string_view fileName, std::string_view upId, std::string_view userId,
                       std::string_view userName) {
  std::string text;
  core::setValue(&text, "upId", upId);
  core::setValue(&text, "userId", userId);
  core::setValue(&text, "userName", userName);
  core::SaveTextFile(text, fileName);
}

}  // namespace tw::model
