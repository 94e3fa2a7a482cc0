/*
 * Stretches whichever child window comes first over a panel's client area. The child is looked up
 * on each fit and its handle is not stored, so one swapped in later is sized at the next resize or
 * FitChild call.
 */
#include "view/workspace/workspace_panels.h"

#include "platform/win/win.h"

using namespace win;

namespace tw::view {

TRpFillingPanel::TRpFillingPanel(HWND parent, DWORD exStyle)
    : TWindow(parent, exStyle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) {}

HWND TRpFillingPanel::FirstChild() const { return GetWindow(Handle(), GW_CHILD); }

void TRpFillingPanel::FitChild() {
  if (HWND child = FirstChild()) {
    const RECT r = ClientRect();
    MoveWindow(child, 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

TRpWorkSpaceBackGround::TRpWorkSpaceBackGround(HWND parent) : TRpFillingPanel(parent, WS_EX_CLIENTEDGE) {}

TRpWorkspaceInformationPanel::TRpWorkspaceInformationPanel(HWND parent) : TRpFillingPanel(parent, 0) {}

}  // namespace tw::view
