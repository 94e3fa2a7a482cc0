// The open and save dialogs as windows: the folder, its folders and matching files in a list
// view, the file name and the file type.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dialogs/common_dialogs.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialog_windows.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/dialogs/folder_listing.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Builds the open or save dialog from a template, runs it, and writes the chosen paths into the
// caller's Question. RunFileDialogWindow keeps the state on its own stack and passes its address
// through WM_INITDIALOG into the dialog's DWLP_USER word, where FileDialogProc finds it for later
// messages. Every change of folder or file type goes through ShowFolder, which replaces the
// entries and the list rows together, so a row number is also an index into the entries. Accept
// decides whether OK enters a folder, refuses the text or ends the dialog.
enum : int { kFolderEdit = 1001, kUpButton = 1002, kFileList = 1003, kNameEdit = 1004, kTypeCombo = 1005 };
constexpr const char* kDefaultFolder = "c:\\";

struct FileDialogState {
  // Borrowed from the caller: read for the proposals and flags, written only when files are
  // accepted, so cancelling leaves its input as it was.
  Question* question = nullptr;
  bool save = false;
  // The folder now listed. Accept compares the folder field with it to notice a path that was
  // typed but not yet entered.
  std::string folder;
  std::vector<std::string> filters;  // description, pattern, ...
  std::vector<FolderEntry> entries;
};

// Positions are in dialog units: the list ends at 7 + 286 = 293, as do the buttons at 245 + 48,
// leaving a margin of 7 in the width of 300.
DialogTemplate FileTemplate(bool save, bool multiple) {
  DialogTemplate t;
  t.style = kDialogWindowStyle;
  t.cx = 300;
  t.cy = 178;
  // The order here is the tab order, and each label stands just before its field so that the
  // label's Alt key leads there. The combo box's height of 80 includes its dropped list, which is
  // why it reaches past the dialog's 178.
  t.items = {
      // The labels leave room for their texts in any of the fonts a desktop may give.
      VisibleItem(WC_STATIC, "查找范围(&I):", IDC_STATIC, SS_LEFT, 7, 8, 56, 8),
      VisibleItem(WC_EDIT, "", kFolderEdit, WS_TABSTOP | ES_AUTOHSCROLL, 64, 6, 176, 12, WS_EX_CLIENTEDGE),
      VisibleItem(WC_BUTTON, "上一级(&U)", kUpButton, WS_TABSTOP | BS_PUSHBUTTON, 245, 5, 48, 14),
      VisibleItem(WC_LISTVIEW, "", kFileList,
           WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | (multiple ? 0 : LVS_SINGLESEL), 7, 24, 286, 108),
      VisibleItem(WC_STATIC, "文件名(&N):", IDC_STATIC, SS_LEFT, 7, 141, 56, 8),
      VisibleItem(WC_EDIT, "", kNameEdit, WS_TABSTOP | ES_AUTOHSCROLL, 64, 139, 176, 12, WS_EX_CLIENTEDGE),
      VisibleItem(WC_STATIC, "文件类型(&T):", IDC_STATIC, SS_LEFT, 7, 159, 56, 8),
      VisibleItem(WC_COMBOBOX, "", kTypeCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 64, 157, 176, 80),
      VisibleItem(WC_BUTTON, save ? "保存(&S)" : "打开(&O)", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 245, 138, 48, 14),
      VisibleItem(WC_BUTTON, "取消(&C)", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 245, 156, 48, 14),
  };
  return t;
}

FileDialogState* StateOf(HWND dialog) { return reinterpret_cast<FileDialogState*>(GetWindowLongPtr(dialog, DWLP_USER)); }

std::string ItemText(HWND dialog, int id) {
  // One more than the text length, for the terminating zero; the resize then cuts to the count
  // copied. "a.txt" gets a buffer of 6 and ends as 5.
  std::string text(static_cast<size_t>(GetWindowTextLength(GetDlgItem(dialog, id))) + 1, '\0');
  text.resize(GetDlgItemText(dialog, id, text.data(), static_cast<int>(text.size())));
  return text;
}

std::string CurrentPatterns(HWND dialog, const FileDialogState& s) {
  const auto index = static_cast<size_t>(SendDlgItemMessage(dialog, kTypeCombo, CB_GETCURSEL, 0, 0));
  // Filters come in pairs, so type 1 has its pattern at index 3. With no type selected the index
  // is -1, the sum wraps to the largest size_t, and the answer is an empty pattern.
  return 2 * index + 1 < s.filters.size() ? s.filters[2 * index + 1] : std::string();
}

void AddRow(HWND list, int row, const FolderEntry& entry) {
  // A copy, because pszText takes a writable char pointer.
  std::string name = entry.name;
  LVITEM item;
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = name.data();
  item.lParam = row;
  // The row has to exist before the second column's text can be set on it.
  SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  std::string detail = entry.folder ? std::string("文件夹") : std::to_string(entry.size);
  LVITEM sub;
  sub.iSubItem = 1;
  sub.pszText = detail.data();
  SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

// Reads the pattern from the type combo, so a type must be selected before the call. Entry
// references taken earlier are dead afterwards, as the vector is replaced.
void ShowFolder(HWND dialog, FileDialogState& s, const std::string& folder) {
  s.folder = folder;
  SetDlgItemText(dialog, kFolderEdit, folder.c_str());
  s.entries = ListFolder(folder, CurrentPatterns(dialog, s), false);
  HWND list = GetDlgItem(dialog, kFileList);
  SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < s.entries.size(); ++i) AddRow(list, static_cast<int>(i), s.entries[i]);
}

std::vector<int> SelectedRows(HWND dialog) {
  std::vector<int> rows;
  HWND list = GetDlgItem(dialog, kFileList);
  // Starting at -1 searches from the first row, and each later search begins after the row given.
  // With rows 2 and 5 selected the answers are 2, 5 and -1, so the result is ascending.
  for (auto row = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); row >= 0;
       row = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
    rows.push_back(row);
  return rows;
}

// The field gets the keys back with its text selected, to be typed over.
void SelectField(HWND dialog, int id) {
  HWND field = GetDlgItem(dialog, id);
  SetFocus(field);
  // From 0 to -1 means the whole text.
  SendMessage(field, EM_SETSEL, 0, -1);
}

// A text that cannot be taken is said, and its field gets the keys to mend it.
void Refuse(HWND dialog, int id, const std::string& text, const char* why) {
  // The box comes first: it takes the focus while it is open, so the field can only be given the
  // keys after it closes.
  MessageBox(dialog, (text + "\r\n" + why).c_str(), TextOf(dialog).c_str(), MB_OK | MB_ICONWARNING);
  SelectField(dialog, id);
}

// A file name holds none of the characters file names cannot hold (a drive's colon aside).
bool UsableName(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c >= 0x80) {
      // Without the skip, a pair such as 0x81 0x7C would be refused, because its second byte
      // equals '|'.
      ++i;  // the second byte of a GBK pair may be any
      continue;
    }
    if (c < 0x20 || std::string_view("*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
    // Index 1 is the drive's colon: "c:\a" passes, "ab:c" is refused at index 2. Slashes pass,
    // since a name may carry a path.
    if (c == ':' && i != 1) return false;
  }
  return true;
}

// OK: a folder (typed or picked) is entered; files end the dialog with their paths. A folder or
// name that cannot be used is said, and nothing else is taken in its place.
void Accept(HWND dialog, FileDialogState& s) {
  const std::string typedFolder = ItemText(dialog, kFolderEdit);
  // An edited folder field is dealt with before the name, and this OK does no more than that; a
  // second OK takes the file.
  if (typedFolder != s.folder) {
    if (IsFolder(typedFolder)) ShowFolder(dialog, s, typedFolder);
    else Refuse(dialog, kFolderEdit, typedFolder, "找不到该文件夹。\r\n请检查路径是否正确。");
    return;
  }
  std::vector<std::string> chosen;
  const std::string name = ItemText(dialog, kNameEdit);
  if (!name.empty()) {
    const std::string path = IsAbsolutePath(name) ? name : JoinPath(s.folder, name);
    if (!UsableName(name)) {
      Refuse(dialog, kNameEdit, name, "文件名无效。\r\n文件名不能含有下列字符：* ? \" < > |");
      return;
    }
    // A bare name lies in the listed folder; only a name with its own path needs its parent
    // checked.
    if (name.find_first_of("\\/") != std::string::npos && !IsFolder(ParentFolder(path))) {
      Refuse(dialog, kNameEdit, path, "找不到该文件夹。\r\n请检查路径是否正确。");
      return;
    }
    if (IsFolder(path)) {
      // Cleared so that the next OK does not take the folder's name for a file in the new folder.
      SetDlgItemText(dialog, kNameEdit, "");
      ShowFolder(dialog, s, path);
      return;
    }
    chosen.push_back(path);
    // Further selected files join a multiple choice.
    for (int row : SelectedRows(dialog)) {
      const FolderEntry& e = s.entries[static_cast<size_t>(row)];
      const std::string other = JoinPath(s.folder, e.name);
      // The typed name is usually also a selected row, so it is left out here to avoid listing it
      // twice.
      if (!e.folder && other != path && (s.question->flags & OFN_ALLOWMULTISELECT)) chosen.push_back(other);
    }
  } else {
    std::vector<int> rows = SelectedRows(dialog);
    // With no name, OK only enters a single selected folder; otherwise the dialog stays open
    // unchanged.
    if (rows.size() == 1 && s.entries[static_cast<size_t>(rows[0])].folder)
      ShowFolder(dialog, s, JoinPath(s.folder, s.entries[static_cast<size_t>(rows[0])].name));
    return;
  }
  std::string lines;
  // One path per line with no trailing break: two files give "first\nsecond".
  for (const std::string& path : chosen) lines += (lines.empty() ? "" : "\n") + path;
  s.question->input = lines;
  EndDialog(dialog, IDOK);
}

void Activated(HWND dialog, FileDialogState& s) {
  std::vector<int> rows = SelectedRows(dialog);
  if (rows.empty()) return;
  const FolderEntry& e = s.entries[static_cast<size_t>(rows[0])];
  if (e.folder) {
    ShowFolder(dialog, s, JoinPath(s.folder, e.name));
  } else {
    SetDlgItemText(dialog, kNameEdit, e.name.c_str());
    // Going through Accept applies the same checks as OK, so an edited folder field is still
    // handled first.
    Accept(dialog, s);
  }
}

void SelectionChanged(HWND dialog, FileDialogState& s) {
  std::vector<int> rows = SelectedRows(dialog);
  if (rows.empty()) return;
  const FolderEntry& e = s.entries[static_cast<size_t>(rows[0])];
  // A selected folder leaves the name field alone, so a proposed name survives browsing.
  if (!e.folder) SetDlgItemText(dialog, kNameEdit, e.name.c_str());
}

void Initialize(HWND dialog, FileDialogState& s) {
  Question& q = *s.question;
  SetWindowText(dialog, q.caption.c_str());
  // A last description without a pattern is not added, which keeps combo index i matched to pair
  // i.
  for (size_t i = 0; i + 1 < q.filters.size(); i += 2)
    SendDlgItemMessage(dialog, kTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(q.filters[i].c_str()));
  SendDlgItemMessage(dialog, kTypeCombo, CB_SETCURSEL, 0, 0);
  HWND list = GetDlgItem(dialog, kFileList);
  const struct {
    const char* title;
    int width;
  } columns[] = {{"名称", 300}, {"大小", 110}};
  for (int i = 0; i < 2; ++i) {
    std::string title = columns[i].title;
    LVCOLUMN c;
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.cx = columns[i].width;
    c.pszText = title.data();
    c.iSubItem = i;
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
  std::string folder = q.text;
  std::string name = q.input;
  if (IsAbsolutePath(name) || name.find_first_of("\\/") != std::string::npos) {
    // A folder given separately wins over the one in the proposed name. With no folder and
    // "c:\docs\a.txt", the dialog opens in the docs folder and proposes a.txt.
    if (folder.empty()) folder = ParentFolder(name);
    name = PathName(name);
  }
  if (!IsFolder(folder)) folder = kDefaultFolder;
  SetDlgItemText(dialog, kNameEdit, name.c_str());
  ShowFolder(dialog, s, folder);
}

INT_PTR FileDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Stored before Initialize, because filling the controls can already send notifications that
    // need the state.
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    Initialize(dialog, *StateOf(dialog));
    // The keys start in the file name, the name proposed selected: typing replaces it.
    SelectField(dialog, kNameEdit);
    // FALSE keeps the focus just set; TRUE would let the dialog choose the first control.
    return FALSE;
  }
  FileDialogState* s = StateOf(dialog);
  // Controls can send messages while being created, before WM_INITDIALOG has stored the state.
  if (!s) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Accept(dialog, *s);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kUpButton:
          ShowFolder(dialog, *s, ParentFolder(s->folder));
          return TRUE;
        case kTypeCombo:
          // Lists the same folder again under the new pattern.
          if (HIWORD(wParam) == CBN_SELCHANGE) ShowFolder(dialog, *s, s->folder);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != kFileList) return FALSE;
      if (header->code == NM_DBLCLK || header->code == LVN_ITEMACTIVATE) Activated(dialog, *s);
      else if (header->code == LVN_ITEMCHANGED) SelectionChanged(dialog, *s);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int RunFileDialogWindow(Question& question) {
  FileDialogState state;
  state.question = &question;
  state.save = question.kind == "SaveFile";
  state.filters = question.filters;
  const DialogTemplate tmpl = FileTemplate(state.save, (question.flags & OFN_ALLOWMULTISELECT) != 0);
  // The state and template are locals, so the run must be over before this returns.
  return RunDialogWindow(tmpl, question.owner, &FileDialogProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace win::detail
