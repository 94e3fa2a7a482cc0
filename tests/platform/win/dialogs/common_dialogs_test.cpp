/*
 * Runs the system file and folder dialogs with an answer provider standing in for the person at
 * the screen, and checks what comes back in the caller's structures. A test installs the provider,
 * fills an OPENFILENAME or BROWSEINFO and calls the dialog. The dialog hands the provider a
 * Question holding its start folder and proposed name, and takes the choice from the input field
 * and the button from the return value. The provider stays installed from one call to the next,
 * and so does the last folder chosen, so tests that depend on either set it first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../window_fixture.h"
#include "platform/text/win_path.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using namespace win;

using CommonDialogs = WindowTest;

// Ends each part with a NUL and the list with one more, so {"a", "b"} becomes a, NUL, b, NUL, NUL.
// OPENFILENAME holds just the pointer, so the string returned has to outlive the dialog calls.
std::string Filter(const std::vector<std::string>& parts) {
  std::string f;
  for (const std::string& p : parts) f += p + '\0';
  return f + '\0';
}

TEST_F(CommonDialogs, OpenAndSaveTakeTheProvidersChoiceOrCancel) {
  std::string filter = Filter({"数据包文件(*.NDT)", "*.NDT", "所有文件", "*.*"});
  char file[260] = "单位_2026";
  OPENFILENAME ofn;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "c:\\";
  ofn.lpstrDefExt = ".NDT";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  // Without a provider the dialog is cancelled.
  EXPECT_FALSE(GetSaveFileName(&ofn));
  // Cancel and failure both return FALSE; an extended error of 0 is what marks this one as a
  // cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  std::vector<std::string> seen;
  SetAnswerProvider([&](Question& q) {
    seen = q.filters;
    EXPECT_EQ(q.kind, "SaveFile");
    EXPECT_EQ(q.text, "c:\\");
    EXPECT_EQ(q.input, "单位_2026");
    // The path is given without an extension so that lpstrDefExt has to supply it.
    q.input = "c:\\数据\\单位_2026";
    return IDOK;
  });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_STREQ(file, "c:\\数据\\单位_2026.NDT");  // the default extension, without its dot doubled
  EXPECT_EQ(ofn.nFileOffset, 8);  // after "c:\\数据\\" (a double-byte name counts its bytes)
  // The name starts at byte 8 and 单位_2026 takes nine bytes, so the dot is at 17 and the extension
  // at 18.
  EXPECT_STREQ(file + ofn.nFileExtension, "NDT");
  EXPECT_EQ(seen, (std::vector<std::string>{"数据包文件(*.NDT)", "*.NDT", "所有文件", "*.*"}));
  // A buffer too small for the choice is an error, not a cut path.
  SetAnswerProvider([](Question& q) {
    q.input = "c:\\数据\\单位_2026";
    return IDOK;
  });
  char tiny[8] = "";
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof tiny;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST_F(CommonDialogs, SeveralFilesComeAsTheFolderAndTheirNames) {
  SetAnswerProvider([](Question& q) {
    q.input = "d:\\报表\\a.xls\nd:\\报表\\b.xls";
    return IDOK;
  });
  char buffer[260] = "";
  OPENFILENAME ofn;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  std::vector<std::string> parts;
  // Each step passes a name and its NUL; the empty string that ends the list stops the loop.
  for (const char* p = buffer; *p; p += std::string(p).size() + 1) parts.emplace_back(p);
  EXPECT_EQ(parts, (std::vector<std::string>{"d:\\报表", "a.xls", "b.xls"}));
  // The folder takes seven bytes, three for the drive and root and four for 报表, and its NUL is at
  // 7, so the first name starts at 8.
  EXPECT_EQ(ofn.nFileOffset, 8);
}

class CommonDialogFiles : public TempRootTest {
 protected:
  // The providers capture locals of the test body by reference, and those are gone by now, so the
  // provider is removed before the base class cleans up.
  void TearDown() override {
    SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
};

TEST_F(CommonDialogFiles, AnExistingFileIsOverwrittenOnlyAfterAYes) {
  std::filesystem::create_directories(text::LocalPath("c:\\out"));
  std::FILE* f = std::fopen(text::LocalPath("c:\\out\\a.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    int overwriteAnswer;  // 0: the message box's default
    BOOL saved;
    int asked;
  } cases[] = {{IDYES, TRUE, 1}, {IDNO, FALSE, 16}, {0, FALSE, 16}};
  for (const Case& c : cases) {
    int asked = 0;
    SetAnswerProvider([&](Question& q) {
      // The overwrite question comes through the same provider, so it is answered first and left
      // out of the count of file dialog rounds.
      if (q.kind == "MessageBox") return c.overwriteAnswer;
      ++asked;
      q.input = "c:\\out\\a.txt";
      return IDOK;
    });
    char file[260] = "";
    OPENFILENAME ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_OVERWRITEPROMPT;
    EXPECT_EQ(GetSaveFileName(&ofn), c.saved);
    EXPECT_EQ(asked, c.asked);  // after a No the dialog asks again, until its rounds run out
  }
}

// The browser calls this with the lParam of BROWSEINFO as data. TRUE tells BFFM_SETSELECTION that
// data is a path string and not an item list.
int SelectInitial(HWND browser, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED) SendMessage(browser, BFFM_SETSELECTION, TRUE, data);
  return 0;
}

TEST_F(CommonDialogs, FolderBrowserPreselectsAndStaysInsideItsRoot) {
  std::string offered;
  std::string answer = "c:\\plugin\\skins\\蓝色";
  SetAnswerProvider([&](Question& q) {
    offered = q.input;
    EXPECT_EQ(q.text, "c:\\plugin");
    q.input = answer;
    return IDOK;
  });
  PIDLIST_ABSOLUTE root = ILCreateFromPath("c:\\plugin");
  char name[MAX_PATH] = "";
  BROWSEINFO bi;
  bi.pidlRoot = root;
  bi.pszDisplayName = name;
  bi.lpszTitle = "选择皮肤目录";
  bi.lpfn = SelectInitial;
  bi.lParam = reinterpret_cast<LPARAM>("c:\\plugin\\skins");
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&bi);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(offered, "c:\\plugin\\skins");
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
  EXPECT_EQ(std::string(path), answer);
  EXPECT_STREQ(name, "蓝色");
  ILFree(chosen);
  // The provider holds answer by reference, so the new path reaches it without installing it
  // again. It lies outside c:\plugin, and the browser returns null for it.
  answer = "d:\\elsewhere";
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  ILFree(root);
}

// A dialog given no folder starts in the user's home, and afterwards where the last file was
// chosen; one given a folder starts there.
TEST_F(CommonDialogFiles, WithoutAFolderTheDialogStartsAtHomeThenWhereTheLastFileWasChosen) {
  const std::string home = root() + "/home";
  std::filesystem::create_directories(home);
  const char* kept = std::getenv("HOME");
  // Copied at once, because the setenv below may invalidate the pointer getenv returned.
  const std::string previous = kept ? kept : "";
  setenv("HOME", home.c_str(), 1);
  // The last folder is remembered across calls, so one left by an earlier test would hide the
  // start at home.
  ForgetFileDialogFolder();
  std::string filter = Filter({"Excel 文件(*.XLS)", "*.xls;*.xlsx"});
  char file[260] = "";
  OPENFILENAME ofn;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  std::vector<std::string> starts;
  SetAnswerProvider([&](Question& q) {
    starts.push_back(q.text);
    q.input = "c:\\out\\202412.xlsx";
    return IDOK;
  });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The dialog now remembers c:\out from the two choices before; a folder given explicitly goes
  // before it.
  ofn.lpstrInitialDir = "c:\\given";
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(starts, (std::vector<std::string>{text::SystemPath(home), "c:\\out", "c:\\given"}));
  setenv("HOME", previous.c_str(), 1);
  ForgetFileDialogFolder();
}

}  // namespace
}  // namespace tw::testing
