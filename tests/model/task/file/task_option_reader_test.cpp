/*
 * Checks the typed view that TTaskOptionReader gives over a task's option map: defaults, accepted
 * spellings, and what the setters write back. The reader works on the map it was given, so values
 * merged or set later show up in its answers.
 */
#include "model/task/file/task_option_reader.h"

#include <gtest/gtest.h>

#include "core/string_map.h"

namespace tw::model {
namespace {

TEST(TaskOptionReader, DefaultsWhenAbsentOrUnreadable) {
  core::TStringMap options("\r\n", "=");
  TTaskOptionReader reader(options);
  EXPECT_EQ(reader.GetUpLoadErrUserMode(), 1);
  EXPECT_FALSE(reader.NeedCheckXxbEmpty());
  EXPECT_FALSE(reader.IsExpClosed());
  EXPECT_FALSE(reader.GetCanUpdateHzUserData());
  EXPECT_FALSE(reader.GetNeedCalcHideRpt());
  EXPECT_TRUE(reader.GetShowForbiddenEditCellBg());
  EXPECT_TRUE(reader.GetFixHeadCell());
  EXPECT_TRUE(reader.GetShowInitReportColor());
  EXPECT_TRUE(reader.GetShowLockState());

  // Merged after the reader was made, to show that it reads the map on each call. Unreadable
  // values such as x and yes leave the default, while true and false count in either case.
  options.mergeStr(
      "UpLoadErrUserMode=x\r\nfixheadcell=yes\r\nneedCalcHideRpt=TRUE\r\n"
      "showInitReportColor=False");
  EXPECT_EQ(reader.GetUpLoadErrUserMode(), 1);
  EXPECT_TRUE(reader.GetFixHeadCell());
  EXPECT_TRUE(reader.GetNeedCalcHideRpt());
  EXPECT_FALSE(reader.GetShowInitReportColor());
}

TEST(TaskOptionReader, SettersStoreTrueOrFalse) {
  core::TStringMap options("\r\n", "=");
  TTaskOptionReader reader(options);
  reader.SetExpClosed(true);
  reader.SetFixHeadCell(false);
  reader.SetCheckXxbEmpty(false);
  EXPECT_EQ(options.getValueDef("TaskOption.CloseExp", ""), "true");
  EXPECT_EQ(options.getValueDef("fixheadcell", ""), "false");
  EXPECT_TRUE(reader.IsExpClosed());
  EXPECT_FALSE(reader.GetFixHeadCell());
  EXPECT_FALSE(reader.NeedCheckXxbEmpty());
}

// A check option that is present decides alone, so yes gives false even with the tag SD. Without
// it the tag decides: blanks and case are ignored, and SD must stand at the front, so XSD does not
// count.
TEST(TaskOptionReader, CheckXxbEmptyFallsBackToTheTaskTag) {
  struct Case {
    const char* check;
    const char* tag;
    bool need;
  };
  const Case cases[] = {{"", " sd-2009", true}, {"", "XSD", false}, {" true ", "", true},
                        {"yes", "SD", false},   {"", "", false}};
  for (const Case& c : cases) {
    core::TStringMap options("\r\n", "=");
    // An empty text in the table means the option is left out of the map altogether.
    if (*c.check) options.setValue("TaskOption.CheckXxbEmpty", c.check);
    if (*c.tag) options.setValue("TaskTag", c.tag);
    EXPECT_EQ(TTaskOptionReader(options).NeedCheckXxbEmpty(), c.need) << c.check << c.tag;
  }
}

}  // namespace
}  // namespace tw::model
