/*
 * Gives typed access to single entries of a task's option map, with each option's name and default
 * kept in its method. Nothing is cached: getters look the entry up on every call and setters
 * change the shared map, so a new value shows in the next read and in the option text later made
 * from the map. The map is held by reference and must outlive the reader.
 */
#include "model/task/file/task_option_reader.h"

#include "core/string_map.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Cuts spaces and control characters from both ends. The unsigned cast is needed because GBK bytes
// above 127 are negative in a signed char and would be cut as well.
std::string TrimmedUpper(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text::AnsiUpperCase(std::string_view(text).substr(begin, end - begin));
}

}  // namespace

int TTaskOptionReader::GetUpLoadErrUserMode() const {
  return Options_.getInt("UpLoadErrUserMode", 1);
}

bool TTaskOptionReader::NeedCheckXxbEmpty() const {
  const std::string value = TrimmedUpper(Options_.getValueDef("TaskOption.CheckXxbEmpty", ""));
  // A value that is set decides alone: "false" or "1" gives false even with a "TaskTag" of "SD01".
  // Only an empty or blank one lets the tag decide.
  if (!value.empty()) return value == "TRUE";
  return TrimmedUpper(Options_.getValueDef("TaskTag", "")).starts_with("SD");
}

void TTaskOptionReader::SetCheckXxbEmpty(bool value) {
  // Storing false also ends the fallback to "TaskTag", since the entry is then no longer empty.
  Options_.setbool("TaskOption.CheckXxbEmpty", value);
}

bool TTaskOptionReader::IsExpClosed() const {
  return Options_.getBool("TaskOption.CloseExp", false);
}

void TTaskOptionReader::SetExpClosed(bool value) {
  Options_.setbool("TaskOption.CloseExp", value);
}

bool TTaskOptionReader::GetCanUpdateHzUserData() const {
  return Options_.getBool("canUpdateHzUserData", false);
}

bool TTaskOptionReader::GetNeedCalcHideRpt() const {
  return Options_.getBool("needCalcHideRpt", false);
}

bool TTaskOptionReader::GetShowForbiddenEditCellBg() const {
  return Options_.getBool("showforbideneditcellbg", true);
}

bool TTaskOptionReader::GetFixHeadCell() const { return Options_.getBool("fixheadcell", true); }

void TTaskOptionReader::SetFixHeadCell(bool value) { Options_.setbool("fixheadcell", value); }

bool TTaskOptionReader::GetShowInitReportColor() const {
  return Options_.getBool("showInitReportColor", true);
}

bool TTaskOptionReader::GetShowLockState() const {
  return Options_.getBool("TaskOption.ShowLockState", true);
}

}  // namespace tw::model
