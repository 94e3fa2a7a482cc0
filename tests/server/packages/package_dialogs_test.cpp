/*
 * Answers the save and open dialogs for packages in code and checks what they asked and returned.
 * The provider receives each question, writes the chosen path into it and returns the button
 * pressed. It must be set before a dialog is called.
 */
#include "server/packages/package_dialogs.h"

#include <gtest/gtest.h>

#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "support/temp_root.h"

namespace tw::server {
namespace {

class PackageDialogTest : public tw::testing::TempRootTest {
 protected:
  void TearDown() override {
    // The providers capture the fixture, so they must be gone before it is destroyed.
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  win::Question asked;
};

TEST_F(PackageDialogTest, TheSaveDialogStartsInTheDriveRootAndAddsTheExtension) {
  win::SetAnswerProvider([this](win::Question& q) {
    // Copied before the input is overwritten, so the copy still holds the proposed name.
    asked = q;
    q.input = "c:\\out\\unit01";
    return win::IDOK;
  });
  std::string file;
  SavePackageDialog(nullptr, "保存数据包", "unit01", &file);
  EXPECT_EQ(file, "c:\\out\\unit01.NDT");
  EXPECT_EQ(asked.kind, "SaveFile");
  EXPECT_EQ(asked.caption, "保存数据包");
  EXPECT_EQ(asked.text, "c:\\");
  EXPECT_EQ(asked.input, "unit01");  // the proposed name
  EXPECT_EQ(asked.filters, (std::vector<std::string>{"数据包文件(*.NDT)", "*.NDT"}));
}

TEST_F(PackageDialogTest, TheOpenDialogAnswersTheChoiceOrNothing) {
  WriteLocal("c/in/a.NDT", "x");
  win::SetAnswerProvider([this](win::Question& q) {
    asked = q;
    q.input = "c:\\in\\a.NDT";
    return win::IDOK;
  });
  std::string file;
  OpenPackageDialog(nullptr, &file);
  EXPECT_EQ(file, "c:\\in\\a.NDT");
  EXPECT_EQ(asked.kind, "OpenFile");
  EXPECT_EQ(asked.filters, (std::vector<std::string>{"数据包文件(*.NDT)", "*.NDT"}));

  // The variable still holds the earlier choice, which shows that cancelling empties it.
  win::SetAnswerProvider([](win::Question&) { return win::IDCANCEL; });
  OpenPackageDialog(nullptr, &file);
  EXPECT_EQ(file, "");
  SavePackageDialog(nullptr, "t", "n", &file);
  EXPECT_EQ(file, "");
}

}  // namespace
}  // namespace tw::server
