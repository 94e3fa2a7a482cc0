/*
 * Opens the file, folder and print windows and works them through their controls. A test fills a
 * Question and passes it to one of the detail::Run functions, which asks the answer provider in
 * rounds with kind "Dialog" and the window's handle. The provider reads or changes controls and
 * returns the id of the button to press, and a window that stays open asks again. The answer comes
 * back as the function's result, with the path or printer in the input field of the same Question.
 * The path helpers behind the listing are tested without a window.
 */
#include "platform/win/dialogs/dialog_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/dialogs/folder_listing.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using namespace win;

// Gives each test the same small tree under c:\data: one .xls file, one .txt file and a folder
// with another .xls file. The listings expected below follow from it, so a file added here changes
// them.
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
  // Reads the rows of list 1003 in the order the window shows them, so comparing the result also
  // checks that folders come before files.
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
  // The capture belongs to the caller, so it is deleted below whether or not saving worked.
  HBITMAP shot = CaptureWindow(dialog);
  EXPECT_TRUE(SaveBitmapPng(shot, std::string(dir) + "/" + name));
  DeleteObject(shot);
}

Question FileQuestion(const char* kind) {
  Question q;
  q.kind = kind;
  q.caption = "打开";
  q.text = "c:\\data";
  // Labels and patterns alternate. The first pair is in force at the start, so b.txt stays out of
  // the list until the second is chosen.
  q.filters = {"表格(*.xls)", "*.xls", "所有文件", "*.*"};
  return q;
}

TEST_F(DialogWindows, TheFileWindowListsFoldersAndMatchingFilesAndChoosesOne) {
  Question q = FileQuestion("OpenFile");
  int rounds = 0;
  SetAnswerProvider([&](Question& asked) {
    // Other kinds of question, such as a message box, get 0, which leaves them to their default.
    if (asked.kind != "Dialog") return 0;
    HWND d = asked.dialog;
    ++rounds;
    EXPECT_EQ(ListedNames(d), (std::vector<std::string>{"sub", "a.xls"}));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notice a person's choice would cause is sent by
    // hand; without it the window would not learn of the new filter.
    SendDlgItemMessage(d, 1005, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(1005, static_cast<int>(CBN_SELCHANGE)), reinterpret_cast<LPARAM>(GetDlgItem(d, 1005)));
    EXPECT_EQ(ListedNames(d), (std::vector<std::string>{"sub", "a.xls", "b.txt"}));
    // A bare name is taken relative to the folder shown, so b.txt comes back as c:\data\b.txt.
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
    // Noted at the start of each round, so the list traces the route: c:\data, down into sub, and
    // back up before the cancel.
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

// Keys typed into the field with the focus, as the keyboard types them.
void TypeInto(const std::string& text) {
  // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
  // huge WPARAM, which matters for double-byte text.
  for (char ch : text) SendMessage(GetFocus(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 1);
}

// A file window starts in the file name, the name proposed selected: a name typed replaces it.
// A folder or a name that cannot be used is said in a box, and the window stays with the keys
// in that field, its text selected, instead of taking another name.
TEST_F(DialogWindows, TheFileWindowStartsInTheNameAndSaysANameThatCannotBeUsed) {
  const struct {
    int field;           // where the name goes (the folder's field is reached by Shift+Tab)
    const char* typed;   // typed over the field's text
    const char* box;     // the start of what the box says; "" for none
    const char* chosen;  // the path taken
  } cases[] = {
      {1004, "mybook.xls", "", "c:\\data\\mybook.xls"},
      {1001, "c:\\nosuch", "c:\\nosuch\r\n找不到该文件夹", ""},
      {1004, "my|book.xls", "my|book.xls\r\n文件名无效", ""},
      {1004, "nosuch\\mybook.xls", "c:\\data\\nosuch\\mybook.xls\r\n找不到该文件夹", ""},
  };
  for (const auto& c : cases) {
    Question q = FileQuestion("SaveFile");
    q.input = "报表.xls";
    std::vector<std::string> boxes;
    std::string focusAtStart, selectedAtStart, focusAfterBox;
    int rounds = 0;
    SetAnswerProvider([&](Question& asked) {
      if (asked.kind == "MessageBox") {
        boxes.push_back(asked.text);
        return IDOK;
      }
      HWND d = asked.dialog;
      // A second round comes only when the window refused the first OK. It notes where the focus
      // was left and then cancels, since OK would be refused again.
      if (++rounds > 1) {
        HWND focus = GetFocus();
        DWORD from = 0, to = 0;
        SendMessage(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // Packs the control id, the selection and the text length into one string: for
        // my|book.xls, eleven bytes, it is "1004 0-11/11", the whole name selected.
        focusAfterBox = std::to_string(GetDlgCtrlID(focus)) + " " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                        std::to_string(GetWindowTextLength(focus));
        return IDCANCEL;
      }
      HWND focus = GetFocus();
      DWORD from = 0, to = 0;
      SendMessage(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      focusAtStart = std::to_string(GetDlgCtrlID(focus));
      selectedAtStart = ItemText(d, GetDlgCtrlID(focus)).substr(from, to - from);
      // The window opens with the focus in the name, so for the folder case the focus is moved
      // here and the text selected, as Shift+Tab would do. Otherwise the typed characters would
      // join the old folder instead of replacing it.
      if (c.field == 1001) {
        SetFocus(GetDlgItem(d, 1001));
        SendDlgItemMessage(d, 1001, EM_SETSEL, 0, -1);
      }
      TypeInto(c.typed);
      return IDOK;
    });
    const int answer = detail::RunFileDialogWindow(q);
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(focusAtStart, "1004");
    EXPECT_EQ(selectedAtStart, "报表.xls");
    if (*c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      // rfind from position 0 yields 0 only if the text starts with c.box, so what the box says
      // after that is left open.
      EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
      EXPECT_EQ(answer, IDCANCEL);
      const std::string length = std::to_string(std::string(c.typed).size());
      EXPECT_EQ(focusAfterBox, std::to_string(c.field) + " 0-" + length + "/" + length);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(answer, IDOK);
      EXPECT_EQ(q.input, c.chosen);
    }
  }
}

// Each of the common windows as a person at the keyboard finds it (see DialogKeyFaults).
TEST_F(DialogWindows, EachIsWorkedByTheKeysAlone) {
  std::vector<std::string> faults;
  SetAnswerProvider([&](Question& asked) {
    if (asked.kind != "Dialog") return 0;
    // Faults from the different windows gather in one list, which must be empty at the end. Each
    // window is cancelled after its check so that the next can open.
    for (const std::string& f : DialogKeyFaults(asked.dialog)) faults.push_back(f);
    return IDCANCEL;
  });
  // The same window serves opening and saving, so it is checked once for each kind.
  for (const char* kind : {"OpenFile", "SaveFile"}) {
    Question q = FileQuestion(kind);
    q.input = "a.xls";
    detail::RunFileDialogWindow(q);
  }
  Question folder;
  folder.kind = "BrowseFolder";
  folder.caption = "请选择文件夹";
  folder.text = "c:\\data";
  detail::RunFolderDialogWindow(folder);
  Question printer;
  printer.kind = "PrintSetup";
  printer.input = "HP LaserJet";
  detail::RunPrintDialogWindow(printer);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// The text field is the root of the tree and the input field the folder to open down to. Pressing
// OK without touching anything has to give that folder back unchanged.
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
    // PDF is put in as free text and not picked from the list, so this checks that the window
    // takes what stands in the field.
    SetWindowText(combo, "PDF");
    return IDOK;
  });
  EXPECT_EQ(detail::RunPrintDialogWindow(q), IDOK);
  EXPECT_EQ(offered, "HP LaserJet");
  EXPECT_EQ(q.input, "PDF");
}

TEST_F(DialogWindows, ThePrintWindowOffersTheInstalledPrinters) {
  // Replaces the source of installed printers with a fixed list, so the result does not depend on
  // the machine running the test.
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
    // Index 2 is Draft. No CBN_SELCHANGE is sent, so the window has to take the choice from the
    // combo box itself when OK is pressed.
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    return IDOK;
  });
  EXPECT_EQ(detail::RunPrintDialogWindow(q), IDOK);
  // TearDown takes away the answer provider but not this source, so it is reset here to keep the
  // made-up printers out of later tests.
  SetPrinterListSource(nullptr);
  EXPECT_EQ(listed, (std::vector<std::string>{"办公室", "HP LaserJet", "Draft"}));
  EXPECT_EQ(selected, "HP LaserJet");
  EXPECT_EQ(q.input, "Draft");
}

TEST(FolderListing, PathsAreTakenApartInTheirOwnForm) {
  struct Case {
    std::string path, parent, name;
  };
  // A drive root is its own parent and has an empty name, so going up from it stays put. The
  // parent of c:\data keeps its backslash, because c: alone would not name the root.
  const Case cases[] = {
      {"c:\\data\\sub", "c:\\data", "sub"}, {"c:\\data", "c:\\", "data"}, {"c:\\", "c:\\", ""},
      {"/tmp/x", "/tmp", "x"},              {"/tmp", "/", "tmp"},        {"c:\\数据\\表.xls", "c:\\数据", "表.xls"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::ParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(detail::PathName(c.path), c.name) << c.path;
  }
  // A separator is added only when the folder does not already end in one, and it follows the
  // folder's own form: a backslash after a drive path, a slash after /tmp.
  EXPECT_EQ(detail::JoinPath("c:\\", "a"), "c:\\a");
  EXPECT_EQ(detail::JoinPath("c:\\data", "a"), "c:\\data\\a");
  EXPECT_EQ(detail::JoinPath("/tmp", "a"), "/tmp/a");
  EXPECT_TRUE(detail::IsAbsolutePath("d:\\x"));
  EXPECT_FALSE(detail::IsAbsolutePath("x.xls"));
}

}  // namespace
}  // namespace tw::testing
