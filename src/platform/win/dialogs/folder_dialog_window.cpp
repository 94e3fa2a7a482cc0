// The folder browser as a window: the folders under the root in a tree view, filled as they
// open, and the folder chosen.
#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialog_windows.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/dialogs/folder_listing.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

enum : int { kTitle = 1001, kFolderTree = 1002, kPathEdit = 1003 };
constexpr const char* kDefaultRoot = "c:\\";

// State of one dialog run, held on the stack of RunFolderDialogWindow and reached through
// DWLP_USER. The two vectors grow together in AddFolder and never shrink, so a tree item's number
// stays valid for the whole run.
struct FolderDialogState {
  Question* question = nullptr;
  std::vector<std::string> paths;  // by item data - 1
  // One flag per path, set on the first fill, so that opening a folder again does not add its
  // children twice.
  std::vector<bool> filled;
};

// Null until WM_INITDIALOG has stored the pointer.
FolderDialogState* StateOf(HWND dialog) { return reinterpret_cast<FolderDialogState*>(GetWindowLongPtr(dialog, DWLP_USER)); }

DialogTemplate FolderTemplate() {
  DialogTemplate t;
  t.style = kDialogWindowStyle;
  t.cx = 250;
  t.cy = 200;
  t.items = {
      VisibleItem(WC_STATIC, "", kTitle, SS_LEFT, 7, 6, 236, 16),
      VisibleItem(WC_TREEVIEW, "", kFolderTree,
           WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 7, 24, 236, 130),
      VisibleItem(WC_STATIC, "文件夹(&F):", IDC_STATIC, SS_LEFT, 7, 161, 46, 8),
      VisibleItem(WC_EDIT, "", kPathEdit, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 54, 159, 189, 12, WS_EX_CLIENTEDGE),
      VisibleItem(WC_BUTTON, "确定(&O)", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 139, 180, 50, 14),
      VisibleItem(WC_BUTTON, "取消(&C)", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 193, 180, 50, 14),
  };
  return t;
}

// Adds one folder under parent, or at the top level when parent is null. The path is stored first,
// so the new size of paths is the item's number: the first folder gets item data 1 and sits at
// index 0.
HTREEITEM AddFolder(HWND tree, FolderDialogState& s, HTREEITEM parent, const std::string& label, const std::string& path) {
  s.paths.push_back(path);
  s.filled.push_back(false);
  // pszText is not const, so the label is copied to a string of its own that can be handed over.
  std::string text = label;
  TVINSERTSTRUCT ins;
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = text.data();
  ins.item.lParam = static_cast<LPARAM>(s.paths.size());
  // Claiming a child gives the item its expand button without reading the disk; Fill takes the
  // claim back when no subfolder is found.
  ins.item.cChildren = 1;  // known once the folder opens
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Turns item data back into an index. Item data 0 would wrap round to the largest size_t, which
// the range check in Fill turns away.
size_t IndexOf(HWND tree, HTREEITEM item) {
  TVITEM it;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return static_cast<size_t>(it.lParam) - 1;
}

// Lists the subfolders of one item the first time it is needed, either from Preselect or when the
// user expands the item.
void Fill(HWND tree, FolderDialogState& s, HTREEITEM item) {
  const size_t index = IndexOf(tree, item);
  if (index >= s.paths.size() || s.filled[index]) return;
  // Set before listing, so a folder that is empty or cannot be read is not listed again either.
  s.filled[index] = true;
  // A copy, not a reference: AddFolder pushes to s.paths, which may move its strings while the
  // loop still needs this one.
  const std::string folder = s.paths[index];
  const std::vector<FolderEntry> entries = ListFolder(folder, "", true);
  for (const FolderEntry& e : entries) AddFolder(tree, s, item, e.name, JoinPath(folder, e.name));
  if (entries.empty()) {
    TVITEM it;
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = item;
    it.cChildren = 0;
    SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
  }
}

HTREEITEM Child(HWND tree, HTREEITEM item, WPARAM how) {
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Opens the folders down to the preselected one and selects the deepest that exists.
void Preselect(HWND tree, FolderDialogState& s, HTREEITEM root, const std::string& wanted) {
  HTREEITEM at = root;
  while (true) {
    // The children must exist before they can be compared with the wanted path.
    Fill(tree, s, at);
    HTREEITEM next = nullptr;
    for (HTREEITEM c = Child(tree, at, TVGN_CHILD); c; c = Child(tree, c, TVGN_NEXT)) {
      const std::string& p = s.paths[IndexOf(tree, c)];
      // The child's path must be a prefix of wanted that ends at a separator or at the end. For
      // "c:\data\x", "c:\data" matches because the next character is "\", while "c:\da" fails
      // because it is "t". The comparison is case-sensitive. When wanted is shorter than p,
      // compare is not 0, so wanted[p.size()] is not read out of range.
      if (wanted.compare(0, p.size(), p) == 0 && (wanted.size() == p.size() || wanted[p.size()] == '\\' || wanted[p.size()] == '/')) {
        next = c;
        break;
      }
    }
    // No child leads further, so the item reached so far is selected; with an empty wanted path
    // that is the root.
    if (!next) break;
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(at));
    at = next;
  }
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
}

void Initialize(HWND dialog, FolderDialogState& s) {
  Question& q = *s.question;
  SetWindowText(dialog, "浏览文件夹");
  SetDlgItemText(dialog, kTitle, q.caption.c_str());
  // The question's text gives the root folder, its input the folder to preselect.
  std::string root = q.text.empty() ? kDefaultRoot : q.text;
  HWND tree = GetDlgItem(dialog, kFolderTree);
  HTREEITEM top = AddFolder(tree, s, nullptr, root, root);
  Fill(tree, s, top);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
  Preselect(tree, s, top, q.input);
}

INT_PTR FolderDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    // The state is stored before this call because the tree can send notifications while it is
    // filled, and their handler needs it.
    Initialize(dialog, *StateOf(dialog));
    return TRUE;
  }
  FolderDialogState* s = StateOf(dialog);
  if (!s) return FALSE;
  HWND tree = GetDlgItem(dialog, kFolderTree);
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        HTREEITEM selected = Child(tree, nullptr, TVGN_CARET);
        // With nothing selected OK counts as handled, but the dialog stays open.
        if (!selected) return TRUE;
        // The same field that brought the preselected folder carries the choice back; Cancel
        // leaves it as it was.
        s->question->input = s->paths[IndexOf(tree, selected)];
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (!n || n->hdr.idFrom != kFolderTree) return FALSE;
      // Fills the folder while it is about to expand, so its children are there when it opens.
      if (n->hdr.code == TVN_ITEMEXPANDING) Fill(tree, *s, n->itemNew.hItem);
      if (n->hdr.code == TVN_SELCHANGED && n->itemNew.hItem)
        SetDlgItemText(dialog, kPathEdit, s->paths[IndexOf(tree, n->itemNew.hItem)].c_str());
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// The state and the template are locals, which is enough because the dialog runs modally inside
// this call.
int RunFolderDialogWindow(Question& question) {
  FolderDialogState state;
  state.question = &question;
  const DialogTemplate tmpl = FolderTemplate();
  return RunDialogWindow(tmpl, question.owner, &FolderDialogProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace win::detail
