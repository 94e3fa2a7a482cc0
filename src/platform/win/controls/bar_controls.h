#pragma once
// Progress bar, up-down control, tooltips, tool bar and rebar (cool bar): their class names,
// messages, styles, notifications and structures.
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/image_list.h"
#include "platform/win/types.h"

namespace win {

// ---- progress bar ----
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr UINT PBM_SETRANGE = 0x0401;  // lParam MAKELPARAM(low, high); answers the old range so
constexpr UINT PBM_SETPOS = 0x0402;    // answers the old position
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_STEPIT = 0x0405;    // wraps to the low end past the high end
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETRANGE = 0x0407;  // wParam TRUE: the low end, else the high end; lParam PBRANGE*
constexpr UINT PBM_GETPOS = 0x0408;
constexpr UINT PBM_SETBARCOLOR = 0x0409;
constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// ---- up-down ----
inline constexpr const char* UPDOWN_CLASS = "msctls_updown32";
constexpr UINT UDM_SETRANGE = 0x0465;  // lParam MAKELONG(upper, lower)
constexpr UINT UDM_GETRANGE = 0x0466;
constexpr UINT UDM_SETPOS = 0x0467;
constexpr UINT UDM_GETPOS = 0x0468;    // answers MAKELONG(pos, error flag)
constexpr UINT UDM_SETBUDDY = 0x0469;
constexpr UINT UDM_GETBUDDY = 0x046A;
constexpr UINT UDM_SETBASE = 0x046D;
constexpr UINT UDM_GETBASE = 0x046E;
constexpr UINT UDM_SETRANGE32 = 0x046F;  // wParam lower, lParam upper
constexpr UINT UDM_GETRANGE32 = 0x0470;  // wParam int* lower, lParam int* upper
constexpr UINT UDM_SETPOS32 = 0x0471;
constexpr UINT UDM_GETPOS32 = 0x0472;    // lParam BOOL* error
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDN_DELTAPOS = NotifyCode(-722);  // answer non-zero to refuse the change
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

// ---- tooltips ----
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(-1);
constexpr UINT TTM_ACTIVATE = 0x0401;
constexpr UINT TTM_SETDELAYTIME = 0x0403;
constexpr UINT TTM_ADDTOOL = 0x0404;
constexpr UINT TTM_DELTOOL = 0x0405;
constexpr UINT TTM_NEWTOOLRECT = 0x0406;
constexpr UINT TTM_RELAYEVENT = 0x0407;  // lParam MSG* of a mouse message over a tool
constexpr UINT TTM_GETTOOLINFO = 0x0408;
constexpr UINT TTM_SETTOOLINFO = 0x0409;
constexpr UINT TTM_GETTEXT = 0x040B;
constexpr UINT TTM_UPDATETIPTEXT = 0x040C;
constexpr UINT TTM_GETTOOLCOUNT = 0x040D;
constexpr UINT TTM_TRACKACTIVATE = 0x0411;
constexpr UINT TTM_TRACKPOSITION = 0x0412;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;
constexpr UINT TTM_POP = 0x041C;
constexpr UINT TTM_POPUP = 0x0422;  // shows the tip of the tool under the cursor now
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_BALLOON = 0x40;
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
constexpr UINT TTN_GETDISPINFO = NotifyCode(-520);
constexpr UINT TTN_NEEDTEXT = TTN_GETDISPINFO;
constexpr UINT TTN_SHOW = NotifyCode(-521);
constexpr UINT TTN_POP = NotifyCode(-522);
struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr;    // the window holding the tool
  UINT_PTR uId = 0;       // the tool's identifier, or its window with TTF_IDISHWND
  RECT rect;              // the tool's area in hwnd's client coordinates
  HINSTANCE hinst = nullptr;
  char* lpszText = nullptr;  // GBK, or LPSTR_TEXTCALLBACK: asked with TTN_GETDISPINFO
  LPARAM lParam = 0;
};
// Sent to the tool's window; the receiver sets lpszText (or fills szText).
struct NMTTDISPINFO {
  NMHDR hdr;
  char* lpszText = nullptr;
  char szText[80] = {};
  HINSTANCE hinst = nullptr;
  UINT uFlags = 0;
  LPARAM lParam = 0;
};
using TOOLTIPTEXT = NMTTDISPINFO;

// ---- tool bar ----
inline constexpr const char* TOOLBARCLASSNAME = "ToolbarWindow32";
constexpr UINT TB_ENABLEBUTTON = 0x0401;  // by command identifier
constexpr UINT TB_CHECKBUTTON = 0x0402;
constexpr UINT TB_PRESSBUTTON = 0x0403;
constexpr UINT TB_HIDEBUTTON = 0x0404;
constexpr UINT TB_INDETERMINATE = 0x0405;
constexpr UINT TB_ISBUTTONENABLED = 0x0409;
constexpr UINT TB_ISBUTTONCHECKED = 0x040A;
constexpr UINT TB_ISBUTTONPRESSED = 0x040B;
constexpr UINT TB_ISBUTTONHIDDEN = 0x040C;
constexpr UINT TB_SETSTATE = 0x0411;
constexpr UINT TB_GETSTATE = 0x0412;
constexpr UINT TB_ADDBUTTONS = 0x0414;   // wParam count, lParam TBBUTTON*
constexpr UINT TB_INSERTBUTTON = 0x0415;  // wParam index, lParam TBBUTTON*
constexpr UINT TB_DELETEBUTTON = 0x0416;  // by index
constexpr UINT TB_GETBUTTON = 0x0417;
constexpr UINT TB_BUTTONCOUNT = 0x0418;
constexpr UINT TB_COMMANDTOINDEX = 0x0419;
constexpr UINT TB_ADDSTRING = 0x041C;    // lParam: texts each ended by a zero, a further zero at the end
constexpr UINT TB_GETITEMRECT = 0x041D;  // by index
constexpr UINT TB_BUTTONSTRUCTSIZE = 0x041E;
constexpr UINT TB_SETBUTTONSIZE = 0x041F;
constexpr UINT TB_SETBITMAPSIZE = 0x0420;
constexpr UINT TB_AUTOSIZE = 0x0421;
constexpr UINT TB_GETTOOLTIPS = 0x0423;
constexpr UINT TB_SETTOOLTIPS = 0x0424;
constexpr UINT TB_GETROWS = 0x0428;
constexpr UINT TB_GETBUTTONTEXT = 0x042D;
constexpr UINT TB_SETIMAGELIST = 0x0430;
constexpr UINT TB_GETIMAGELIST = 0x0431;
constexpr UINT TB_GETRECT = 0x0433;  // by command identifier
constexpr UINT TB_SETHOTIMAGELIST = 0x0434;
constexpr UINT TB_GETHOTIMAGELIST = 0x0435;
constexpr UINT TB_SETDISABLEDIMAGELIST = 0x0436;
constexpr UINT TB_GETDISABLEDIMAGELIST = 0x0437;
constexpr UINT TB_SETSTYLE = 0x0438;
constexpr UINT TB_GETSTYLE = 0x0439;
constexpr UINT TB_GETBUTTONSIZE = 0x043A;
constexpr UINT TB_GETBUTTONINFO = 0x0441;
constexpr UINT TB_SETBUTTONINFO = 0x0442;
constexpr UINT TB_HITTEST = 0x0445;  // lParam POINT*; answers the index, negative when none
constexpr UINT TB_GETHOTITEM = 0x0447;
constexpr UINT TB_SETHOTITEM = 0x0448;
constexpr UINT TB_SETEXTENDEDSTYLE = 0x0454;
constexpr UINT TB_GETEXTENDEDSTYLE = 0x0455;
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr BYTE TBSTYLE_NOPREFIX = 0x20;
constexpr BYTE BTNS_BUTTON = TBSTYLE_BUTTON;
constexpr BYTE BTNS_SEP = TBSTYLE_SEP;
constexpr BYTE BTNS_CHECK = TBSTYLE_CHECK;
constexpr BYTE BTNS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr BYTE BTNS_AUTOSIZE = TBSTYLE_AUTOSIZE;
constexpr BYTE BTNS_SHOWTEXT = 0x40;
constexpr BYTE BTNS_WHOLEDROPDOWN = 0x80;
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x01;
constexpr DWORD TBSTYLE_EX_MIXEDBUTTONS = 0x08;
constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;
constexpr UINT TBN_DROPDOWN = NotifyCode(-710);
constexpr UINT TBN_HOTITEMCHANGE = NotifyCode(-713);
constexpr LRESULT TBDDRET_DEFAULT = 0;
struct TBBUTTON {
  int iBitmap = 0;
  int idCommand = 0;
  BYTE fsState = 0;
  BYTE fsStyle = 0;
  uintptr_t dwData = 0;
  intptr_t iString = -1;  // index of a text added with TB_ADDSTRING, or a text pointer
};
struct TBBUTTONINFO {
  UINT cbSize = sizeof(TBBUTTONINFO);
  DWORD dwMask = 0;
  int idCommand = 0;
  int iImage = 0;
  BYTE fsState = 0;
  BYTE fsStyle = 0;
  WORD cx = 0;
  uintptr_t lParam = 0;
  char* pszText = nullptr;
  int cchText = 0;
};
struct NMTOOLBAR {
  NMHDR hdr;
  int iItem = 0;  // the command identifier
  TBBUTTON tbButton;
  int cchText = 0;
  char* pszText = nullptr;
  RECT rcButton;
};
// A tool bar at the top of the parent (unless CCS_NORESIZE / CCS_NOPARENTALIGN) with the given
// buttons; bitmaps of a module do not exist here, so nBitmaps and the bitmap ids are ignored.
HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int nBitmaps, HINSTANCE bitmapInstance,
                     UINT_PTR bitmapId, const TBBUTTON* buttons, int buttonCount, int buttonWidth,
                     int buttonHeight, int bitmapWidth, int bitmapHeight, UINT structSize);

// ---- rebar ----
inline constexpr const char* REBARCLASSNAME = "ReBarWindow32";
constexpr UINT RB_INSERTBAND = 0x0401;  // wParam index (-1: at the end), lParam REBARBANDINFO*
constexpr UINT RB_DELETEBAND = 0x0402;
constexpr UINT RB_SETBANDINFO = 0x0406;
constexpr UINT RB_HITTEST = 0x0408;
constexpr UINT RB_GETRECT = 0x0409;
constexpr UINT RB_GETBANDCOUNT = 0x040C;
constexpr UINT RB_GETROWCOUNT = 0x040D;
constexpr UINT RB_GETROWHEIGHT = 0x040E;
constexpr UINT RB_IDTOINDEX = 0x0410;
constexpr UINT RB_SETBKCOLOR = 0x0413;
constexpr UINT RB_GETBARHEIGHT = 0x041B;
constexpr UINT RB_GETBANDINFO = 0x041D;
constexpr UINT RB_SHOWBAND = 0x0423;  // wParam index, lParam flag
constexpr UINT RB_MOVEBAND = 0x0427;
constexpr UINT RBBS_BREAK = 0x0001;
constexpr UINT RBBS_FIXEDSIZE = 0x0002;
constexpr UINT RBBS_CHILDEDGE = 0x0004;
constexpr UINT RBBS_HIDDEN = 0x0008;
constexpr UINT RBBS_FIXEDBMP = 0x0020;
constexpr UINT RBBS_VARIABLEHEIGHT = 0x0040;
constexpr UINT RBBS_GRIPPERALWAYS = 0x0080;
constexpr UINT RBBS_NOGRIPPER = 0x0100;
constexpr UINT RBBIM_STYLE = 0x0001;
constexpr UINT RBBIM_COLORS = 0x0002;
constexpr UINT RBBIM_TEXT = 0x0004;
constexpr UINT RBBIM_IMAGE = 0x0008;
constexpr UINT RBBIM_CHILD = 0x0010;
constexpr UINT RBBIM_CHILDSIZE = 0x0020;
constexpr UINT RBBIM_SIZE = 0x0040;
constexpr UINT RBBIM_BACKGROUND = 0x0080;
constexpr UINT RBBIM_ID = 0x0100;
constexpr UINT RBBIM_IDEALSIZE = 0x0200;
constexpr UINT RBBIM_LPARAM = 0x0400;
constexpr UINT RBBIM_HEADERSIZE = 0x0800;
constexpr DWORD RBS_TOOLTIPS = 0x0100;
constexpr DWORD RBS_VARHEIGHT = 0x0200;
constexpr DWORD RBS_BANDBORDERS = 0x0400;
constexpr DWORD RBS_FIXEDORDER = 0x0800;
constexpr DWORD RBS_AUTOSIZE = 0x2000;
constexpr UINT RBN_HEIGHTCHANGE = NotifyCode(-831);
constexpr UINT RBHT_NOWHERE = 0x0001;
constexpr UINT RBHT_CAPTION = 0x0002;
constexpr UINT RBHT_CLIENT = 0x0003;
constexpr UINT RBHT_GRABBER = 0x0004;
struct REBARBANDINFO {
  UINT cbSize = sizeof(REBARBANDINFO);
  UINT fMask = 0;
  UINT fStyle = 0;
  COLORREF clrFore = 0;
  COLORREF clrBack = 0;
  char* lpText = nullptr;
  UINT cch = 0;
  int iImage = -1;
  HWND hwndChild = nullptr;
  UINT cxMinChild = 0;
  UINT cyMinChild = 0;
  UINT cx = 0;
  HBITMAP hbmBack = nullptr;
  UINT wID = 0;
  UINT cyChild = 0;
  UINT cyMaxChild = 0;
  UINT cyIntegral = 0;
  UINT cxIdeal = 0;
  LPARAM lParam = 0;
  UINT cxHeader = 0;
};
struct RBHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iBand = -1;
};

}  // namespace win
