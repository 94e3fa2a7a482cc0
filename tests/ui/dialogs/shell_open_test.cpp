/*
 * Checks opening and saving of files without starting a program or showing a window. The fixture
 * installs a launcher that notes each path and an answer provider that notes each question and
 * answers from the fixture's fields. A test sets those fields, makes the call, then looks at the
 * result, the two lists and the files under the temporary root. Paths such as c:\a\x stand for
 * c/a/x below that root.
 */
#include "ui/dialogs/shell_open.h"

#include <sys/stat.h>

#include "core/file_funcs.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/dialogs/message_boxes.h"

using namespace win;

namespace tw::ui {
namespace {

// Records what would be opened and what the user is asked; the answers come from a script.
class ShellOpenTest : public testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    SetFileLauncher([this](const std::string& local) {
      launched.push_back(local);
      return true;
    });
    // Questions are noted before they are answered, so refused ones are listed too. A dialog's
    // text is kept whole because tests match it, as in "Dialog:8809"; other text is cut to 40
    // bytes.
    SetAnswerProvider([this](Question& q) {
      asked.push_back(q.kind + ":" + (q.kind == "Dialog" ? q.text : q.text.substr(0, 40)));
      if (q.kind == "ShellOpen") return allowOpen ? IDOK : IDCANCEL;
      if (q.kind == "Dialog" && q.text == "8809") return choice;
      if (q.kind == "SaveFile") {
        if (saveAs.empty()) return IDCANCEL;
        q.input = saveAs;
        return IDOK;
      }
      // The low four bits of the flags hold the button set and the icon bits lie above them, so
      // the mask matches a yes/no box whatever its icon.
      if (q.kind == "MessageBox" && (q.flags & 0xF) == MB_YESNO) return yes ? IDYES : IDNO;
      return 0;
    });
  }
  void TearDown() override {
    // Both callbacks capture this fixture, so they are removed before it is destroyed.
    SetFileLauncher(nullptr);
    SetAnswerProvider(nullptr);
    PumpMessages();
    TempRootTest::TearDown();
  }
  bool AskedAbout(const std::string& kind) const {
    for (const std::string& a : asked)
      if (a.rfind(kind, 0) == 0) return true;
    return false;
  }

  std::vector<std::string> launched;
  std::vector<std::string> asked;
  bool allowOpen = true;
  bool yes = true;
  // Result of dialog 8809: the tests use 1 to open and 2 to save.
  int choice = 1;
  std::string saveAs;
};

TEST_F(ShellOpenTest, RunnableFilesAreRecognised) {
  // These two names have no extension, so the file itself must tell them apart: tool has a #! line
  // and the execute bit, plain has neither.
  WriteLocal("c/a/plain", "data");
  WriteLocal("c/a/tool", "#!/bin/sh\n");
  ::chmod((root() + "/c/a/tool").c_str(), 0755);
  struct Case {
    const char* path;
    bool runnable;
  };
  const Case cases[] = {
      {"c:\\a\\report.xls", false}, {"c:\\a\\readme.TXT", false}, {"c:\\a\\setup.exe", true},
      {"c:\\a\\RUN.BAT", true},     {"c:\\a\\x.sh", true},        {"c:\\a\\x.desktop", true},
      {"c:\\a\\x.js", true},        {"c:\\a\\plain", false},      {"c:\\a\\tool", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsRunnableFile(c.path), c.runnable);
  }
}

TEST_F(ShellOpenTest, OpensOnlyWhatTheAnswerAllows) {
  WriteLocal("c/a/report.pdf", "%PDF");
  WriteLocal("c/a/setup.exe", "MZ");
  EXPECT_TRUE(ShellOpenFile("c:\\a\\report.pdf"));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], text::LocalPath("c:\\a\\report.pdf"));
  allowOpen = false;
  EXPECT_FALSE(ShellOpenFile("c:\\a\\report.pdf"));
  // Allowed again, so that the next two refusals cannot come from the answer.
  allowOpen = true;
  EXPECT_FALSE(ShellOpenFile("c:\\a\\setup.exe"));  // refused with a warning, never launched
  EXPECT_FALSE(ShellOpenFile("c:\\a\\missing.pdf"));
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_TRUE(AskedAbout("MessageBox"));
}

TEST_F(ShellOpenTest, HeadlessWithoutProviderNothingOpens) {
  WriteLocal("c/a/report.pdf", "%PDF");
  SetAnswerProvider(nullptr);
  EXPECT_FALSE(ShellOpenFile("c:\\a\\report.pdf"));
  EXPECT_TRUE(launched.empty());
}

TEST_F(ShellOpenTest, OpenMakesAFreshCopyInTheWorkingFolder) {
  WriteLocal("c/work/.keep", "");
  WriteLocal("c/in/.keep", "");
  core::str2file("one", "c:\\in\\附件.pdf");
  // The name is already taken in the working folder, so the copy must become 附件_0.pdf and leave
  // "taken" alone.
  core::str2file("taken", "c:\\work\\附件.pdf");
  choice = 1;
  EXPECT_TRUE(OpenOrSaveAttachment("c:\\in\\附件.pdf", "c:\\work", false, false, 0));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], text::LocalPath("c:\\work\\附件_0.pdf"));
  EXPECT_EQ(core::file2str("c:\\work\\附件.pdf"), "taken");
  EXPECT_EQ(core::file2str("c:\\work\\附件_0.pdf"), "one");
  EXPECT_TRUE(AskedAbout("Dialog:8809"));
}

TEST_F(ShellOpenTest, SizeTestAndSaving) {
  WriteLocal("c/in/a.txt", std::string(1024 * 1024, 'a'));  // exactly 1 MB
  WriteLocal("c/out/.keep", "");
  struct Case {
    const char* name;
    double largest;
    bool largeFile;
    bool yes;
    const char* saveAs;
    bool result;
    size_t launches;
    bool saved;
  };
  // The limit is in megabytes and must be exceeded: 1 MB against 1.0 opens, while against 0.5 the
  // file has to be saved first, and an empty save path makes the call fail. largeFile decides
  // whether the saved file is opened as well.
  const Case cases[] = {
      {"exactly the largest size opens", 1.0, false, true, "", true, 1, false},
      {"too large, no", 0.5, false, false, "", false, 0, false},
      {"too large, saved", 0.5, false, true, "c:\\out\\a.txt", true, 0, true},
      {"too large, saved and opened", 0.5, true, true, "c:\\out\\a.txt", true, 1, true},
      {"too large, save cancelled", 0.5, false, true, "", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launched.clear();
    yes = c.yes;
    saveAs = c.saveAs;
    ::unlink((root() + "/c/out/a.txt").c_str());
    EXPECT_EQ(OpenOrSaveAttachment("c:\\in\\a.txt", "c:\\work", true, c.largeFile, c.largest), c.result);
    EXPECT_EQ(launched.size(), c.launches);
    struct stat st {};
    EXPECT_EQ(::stat((root() + "/c/out/a.txt").c_str(), &st) == 0, c.saved);
  }
}

TEST_F(ShellOpenTest, RunnableAttachmentCanOnlyBeSaved) {
  WriteLocal("c/in/run.bat", "format c:");
  WriteLocal("c/out/.keep", "");
  // Opening is refused for a runnable file even when the dialog answers open; saving it works and
  // still launches nothing.
  choice = 1;
  EXPECT_FALSE(OpenOrSaveAttachment("c:\\in\\run.bat", "c:\\work", false, false, 0));
  choice = 2;
  saveAs = "c:\\out\\run.bat";
  EXPECT_TRUE(OpenOrSaveAttachment("c:\\in\\run.bat", "c:\\work", false, false, 0));
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(ReadLocal("c/out/run.bat"), "format c:");
  EXPECT_FALSE(OpenOrSaveAttachment("c:\\in\\none.txt", "", false, false, 0));
}

TEST_F(ShellOpenTest, ErrorTextSkipsCancel) {
  // The lower-case word and the empty text stay silent; "Cancel" is shown, so the comparison minds
  // case.
  ShowErrorText("cancel");
  ShowErrorText("");
  EXPECT_TRUE(asked.empty());
  ShowErrorText("Cancel");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(ConfirmYesNo("继续？"));
  yes = false;
  EXPECT_FALSE(ConfirmYesNo("继续？"));
}

}  // namespace
}  // namespace tw::ui
