#pragma once
// The common dialogs: open and save file, folder browser and printer set-up. Headless they are
// answered by the answer provider; without one they are cancelled (nothing is chosen, nothing
// overwritten). Paths stay in the program's own (Windows) form; the provider answers in it.
//   "OpenFile" / "SaveFile": caption = the title, text = the initial folder, input = the
//     proposed file name on entry and the chosen path on return (several for a multiple
//     choice, one a line), filters = the description and pattern pairs; answer IDOK.
//   "BrowseFolder": caption = the title, text = the root folder, input = the preselected
//     folder on entry and the chosen one on return; answer IDOK.
//   "PrintSetup": input = the printer's name; answer IDOK.
// A save over an existing file with OFN_OVERWRITEPROMPT asks a message box (Yes / No, No the
// default) first; an open with OFN_FILEMUSTEXIST of a missing file says so and asks again.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  const char* lpstrFilter = nullptr;  // description, zero, pattern, zero, ..., a further zero
  char* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;  // in: the proposed name; out: the path, or with several files the
  DWORD nMaxFile = 0;         // folder, zero, each name, zero, and a further zero
  char* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;     // where the name begins in lpstrFile
  WORD nFileExtension = 0;  // where its extension begins (after the dot), 0 without one
  const char* lpstrDefExt = nullptr;  // added to a chosen name without extension
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
};

// A dialog without lpstrInitialDir starts in the folder of the last file chosen in one, else in
// the user's home.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// Forgets the last folder used: the next dialog without a folder starts at home again.
void ForgetFileDialogFolder();
// The reason the last file dialog of the thread gave nothing: 0 for a cancel.
DWORD CommDlgExtendedError();

// The folder browser. A chosen folder comes back as an item list that holds its path.
struct ItemIdList;
using PIDLIST_ABSOLUTE = ItemIdList*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTION = 0x0467;  // lParam the folder (wParam TRUE: a path)
struct BROWSEINFO {
  HWND hwndOwner = nullptr;
  PIDLIST_ABSOLUTE pidlRoot = nullptr;
  char* pszDisplayName = nullptr;  // out: the chosen folder's name (MAX_PATH bytes)
  const char* lpszTitle = nullptr;
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;  // called with BFFM_INITIALIZED; it may send BFFM_SETSELECTION
  LPARAM lParam = 0;
  int iImage = 0;
};
constexpr int MAX_PATH = 260;
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info);
PIDLIST_ABSOLUTE ILCreateFromPath(const char* path);
BOOL SHGetPathFromIDList(PIDLIST_ABSOLUTE list, char* path);  // path holds MAX_PATH bytes
void ILFree(PIDLIST_ABSOLUTE list);

// Printer set-up.
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
struct PRINTDLG {
  DWORD lStructSize = sizeof(PRINTDLG);
  HWND hwndOwner = nullptr;
  DWORD Flags = 0;
  WORD nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0;
  WORD nCopies = 1;
  char szPrinterName[MAX_PATH] = {};  // in: the printer offered; out: the printer chosen
};
BOOL PrintDlg(PRINTDLG* pd);
// The installed printers the set-up dialog offers (the printer layer installs the source; with
// none the dialog offers only the printer it is given).
using PrinterListSource = std::function<std::vector<std::string>()>;
void SetPrinterListSource(PrinterListSource source);
std::vector<std::string> InstalledPrinters();

}  // namespace win
