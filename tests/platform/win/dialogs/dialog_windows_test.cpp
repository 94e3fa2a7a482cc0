#include "platform/win/dialogs/dialog_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/dialogs/folder_listing.h"
#include "platform/win/win.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using namespace win;

class DialogWindows : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteLocal("c/data/a.xls", "a");
    WriteLocal("c/data/b.txt", "b");
    WriteLocal("c/data/sub/c.xls", "c");
  }
  void TearDown() override {
    SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  static std::vector<std::string> ListedNames(HWND dialog) {
    HWND list = GetDlgItem(dialog, 1003);
    std::vector<std::string> names;
    const auto count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char buffer[260] = {};
      LVITEM item;
      item.pszText = buffer;
      item.cchTextMax = sizeof buffer;
      SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      names.emplace_back(buffer);
    }
    return names;
  }
  static std::string ItemText(HWND dialog, int id) {
    char buffer[260] = {};
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
  }
};

// A picture of the dialog for looking at, into $TW_PICTURE_DIR when set.
void SavePicture(HWND dialog, const std::string& name) {
  const char* dir = std::getenv("TW_PICTURE_DIR");
  if (!dir) return;
  HBITMAP shot = CaptureWindow(dialog);
  EXPECT_TRUE(SaveBitmapPng(shot, std::string(dir) + "/" + name));
  DeleteObject(shot);
}

Question FileQuestion(const char* kind) {
  Question q;
  q.kind = kind;
  q.caption = "打开";
  q.text = "c:\\data";
  q.filters = {"表格(*.xls)", "*.xls", "所有文件", "*.*"};
  return q;
}

TEST_F(DialogWindows, TheFileWindowListsFoldersAndMatchingFilesAndChoosesOne) {
  Question q = FileQuestion("OpenFile");
  int rounds = 0;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    HWND d = asked.dialog;
    ++rounds;
    EXPECT_EQ(ListedNames(d), (std::vector<std::string>{"sub", "a.xls"}));
    SendDlgItemMessage(d, 1005, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(1005, static_cast<int>(CBN_SELCHANGE)), reinterpret_cast<LPARAM>(GetDlgItem(d, 1005)));
    EXPECT_EQ(ListedNames(d), (std::vector<std::string>{"sub", "a.xls", "b.txt"}));
    SetDlgItemText(d, 1004, "b.txt");
    SavePicture(d, "tw_file_dialog.png");
    return IDOK;
  });
  EXPECT_EQ(detail::RunFileDialogWindow(q), IDOK);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(q.input, "c:\\data\\b.txt");
}

TEST_F(DialogWindows, TheFileWindowEntersFoldersGoesUpAndCancels) {
  Question q = FileQuestion("SaveFile");
  q.input = "报表.xls";
  std::vector<std::string> folders;
  std::string proposed;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    HWND d = asked.dialog;
    folders.push_back(ItemText(d, 1001));
    if (folders.size() == 1) {
      proposed = ItemText(d, 1004);
      SetDlgItemText(d, 1004, "sub");
      return IDOK;  // a folder name opens the folder
    }
    if (folders.size() == 2) {
      EXPECT_EQ(ListedNames(d), std::vector<std::string>{"c.xls"});
      return 1002;  // up
    }
    return IDCANCEL;
  });
  EXPECT_EQ(detail::RunFileDialogWindow(q), IDCANCEL);
  EXPECT_EQ(proposed, "报表.xls");
  EXPECT_EQ(folders, (std::vector<std::string>{"c:\\data", "c:\\data\\sub", "c:\\data"}));
}

TEST_F(DialogWindows, TheFolderWindowOpensDownToThePreselectedFolder) {
  Question q;
  q.kind = "BrowseFolder";
  q.caption = "请选择文件夹";
  q.text = "c:\\data";
  q.input = "c:\\data\\sub";
  std::string shown;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    shown = ItemText(asked.dialog, 1003);
    SavePicture(asked.dialog, "tw_folder_dialog.png");
    return IDOK;
  });
  EXPECT_EQ(detail::RunFolderDialogWindow(q), IDOK);
  EXPECT_EQ(shown, "c:\\data\\sub");
  EXPECT_EQ(q.input, "c:\\data\\sub");
}

TEST_F(DialogWindows, ThePrintWindowTakesThePrinterTyped) {
  Question q;
  q.kind = "PrintSetup";
  q.input = "HP LaserJet";
  std::string offered;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    HWND combo = GetDlgItem(asked.dialog, 1001);
    char buffer[64] = {};
    GetWindowText(combo, buffer, sizeof buffer);
    offered = buffer;
    SetWindowText(combo, "PDF");
    return IDOK;
  });
  EXPECT_EQ(detail::RunPrintDialogWindow(q), IDOK);
  EXPECT_EQ(offered, "HP LaserJet");
  EXPECT_EQ(q.input, "PDF");
}

TEST_F(DialogWindows, ThePrintWindowOffersTheInstalledPrinters) {
  SetPrinterListSource([] { return std::vector<std::string>{"办公室", "HP LaserJet", "Draft"}; });
  Question q;
  q.kind = "PrintSetup";
  q.input = "HP LaserJet";
  std::vector<std::string> listed;
  std::string selected;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    HWND combo = GetDlgItem(asked.dialog, 1001);
    const auto count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char buffer[64] = {};
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      listed.emplace_back(buffer);
    }
    char buffer[64] = {};
    GetWindowText(combo, buffer, sizeof buffer);
    selected = buffer;
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    return IDOK;
  });
  EXPECT_EQ(detail::RunPrintDialogWindow(q), IDOK);
  SetPrinterListSource(nullptr);
  EXPECT_EQ(listed, (std::vector<std::string>{"办公室", "HP LaserJet", "Draft"}));
  EXPECT_EQ(selected, "HP LaserJet");
  EXPECT_EQ(q.input, "Draft");
}

TEST(FolderListing, PathsAreTakenApartInTheirOwnForm) {
  struct Case {
    std::string path, parent, name;
  };
  const Case cases[] = {
      {"c:\\data\\sub", "c:\\data", "sub"}, {"c:\\data", "c:\\", "data"}, {"c:\\", "c:\\", ""},
      {"/tmp/x", "/tmp", "x"},              {"/tmp", "/", "tmp"},        {"c:\\数据\\表.xls", "c:\\数据", "表.xls"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::ParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(detail::PathName(c.path), c.name) << c.path;
  }
  EXPECT_EQ(detail::JoinPath("c:\\", "a"), "c:\\a");
  EXPECT_EQ(detail::JoinPath("c:\\data", "a"), "c:\\data\\a");
  EXPECT_EQ(detail::JoinPath("/tmp", "a"), "/tmp/a");
  EXPECT_TRUE(detail::IsAbsolutePath("d:\\x"));
  EXPECT_FALSE(detail::IsAbsolutePath("x.xls"));
}

}  // namespace
}  // namespace tw::testing
