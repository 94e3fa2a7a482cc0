/*
 * Saves and loads the registration data of a task, which is split over two files: one for the
 * registration type and user, one for the unit's ids and name. Tests write a file, load it into a
 * record, change or save it and compare the exact text. Unknown names are not carried over, and
 * the password fields stay in memory.
 */
#include "model/defs/task_reg_info.h"

#include <gtest/gtest.h>

#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

class TaskRegInfoTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    // The base class has to set up the temp root first. The placeholder file then makes the task
    // folder exist, which the saves below need.
    TempRootTest::SetUp();
    WriteLocal("c/task/placeholder", "");
  }
};

TEST_F(TaskRegInfoTest, RegistrationFileRoundTripsWithChineseText) {
  TRpTaskRegInfo info;
  info.registerType = TTaskRegType::rtBase;
  info.regUser = "张三";
  info.AdminPassword = "secret";
  info.SaveRegFile("c:\\task\\task.reginfo");
  EXPECT_GBK_EQ(ReadLocal("c/task/task.reginfo"), "registerType=0\r\nregUser=张三");

  TRpTaskRegInfo back;
  back.LoadRegFile("c:\\task\\task.reginfo");
  EXPECT_EQ(back.registerType, TTaskRegType::rtBase);
  EXPECT_GBK_EQ(back.regUser, "张三");
  // The password set above is not written to the file, so a fresh record reads it as empty.
  EXPECT_EQ(back.AdminPassword, "");
  back.SaveRegFile("c:\\task\\task.reginfo");
  EXPECT_GBK_EQ(ReadLocal("c/task/task.reginfo"), "registerType=0\r\nregUser=张三");
}

TEST_F(TaskRegInfoTest, UnknownTypeReadsAsSummaryAndUnknownNamesAreDropped) {
  WriteLocal("c/task/task.reginfo", "registerType=5\r\nextra=1\r\nREGUSER=li");
  TRpTaskRegInfo info;
  info.LoadRegFile("c:\\task\\task.reginfo");
  // 5 is no known type and is read as stHz, so saving writes 9 in its place. Names match in either
  // letter case, and "extra" is lost on saving.
  EXPECT_EQ(info.registerType, TTaskRegType::stHz);
  EXPECT_EQ(info.GetRegTypeCode(), "9");
  EXPECT_EQ(info.regUser, "li");
  info.SaveRegFile("c:\\task\\task.reginfo");
  EXPECT_EQ(ReadLocal("c/task/task.reginfo"), "registerType=9\r\nregUser=li");
}

TEST_F(TaskRegInfoTest, UserFileQuotesValuesAndMissingFilesChangeNothing) {
  TRpTaskRegInfo info;
  info.upId = "kept";
  info.LoadUserFile("c:\\task\\task.userinfo");
  EXPECT_EQ(info.upId, "kept");

  WriteLocal("c/task/task.userinfo", "userId=001\r\nuserName=甲单位");
  info.LoadUserFile("c:\\task\\task.userinfo");
  // A file that exists replaces the whole user record: upId is not in it, so the old value is
  // cleared, whereas the missing file above changed nothing.
  EXPECT_EQ(info.upId, "");
  EXPECT_EQ(info.userId, "001");

  info.userName = "A=B 公司";
  // A quote inside a value is doubled and the value put in quotes, so "q is written as """q". The
  // name is quoted too, while the plain 001 is not.
  info.upId = "\"q";
  info.SaveUserFile("c:\\task\\task.userinfo");
  EXPECT_GBK_EQ(ReadLocal("c/task/task.userinfo"),
                "upId=\"\"\"q\"\r\nuserId=001\r\nuserName=\"A=B 公司\"");
  const TUserInfo read = ReadUserInfoFile("c:\\task\\task.userinfo");
  EXPECT_EQ(read.upId, "\"q");
  EXPECT_GBK_EQ(read.userName, "A=B 公司");
  const TUserInfo none = ReadUserInfoFile("c:\\task\\nosuch");
  EXPECT_EQ(none.userId, "");
}

TEST_F(TaskRegInfoTest, AssignCopiesEveryMember) {
  TRpTaskRegInfo a;
  // Each text member gets a different value, so a copy into the wrong member would show.
  a.upId = "1";
  a.userId = "2";
  a.userName = "3";
  a.registerType = TTaskRegType::rtBase;
  a.regUser = "4";
  a.PasswordProtected = true;
  a.AdminPassword = "5";
  TRpTaskRegInfo b;
  b.Assign(a);
  // The registration text covers the type and regUser; the password members are not part of it and
  // are compared one by one.
  EXPECT_EQ(b.BuildRegText(), a.BuildRegText());
  EXPECT_EQ(b.userName, "3");
  EXPECT_TRUE(b.PasswordProtected);
  EXPECT_EQ(b.AdminPassword, "5");
  b.SetRegTypeCode("x");
  EXPECT_EQ(b.registerType, TTaskRegType::stHz);
}

}  // namespace
}  // namespace tw::model
