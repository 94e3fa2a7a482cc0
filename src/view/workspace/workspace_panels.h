#pragma once
// The plain windows of the workspace: the background shown while no task is open, and the
// information panel at the bottom into which the audit window docks. Each sizes its first
// child window to its client area.
#include "ui/window.h"

namespace tw::view {

class TRpFillingPanel : public ui::TWindow {
 public:
  TRpFillingPanel(win::HWND parent, win::DWORD exStyle);
  // The first child window, none without one.
  win::HWND FirstChild() const;
  // Sizes the first child to the client area (also done on every resize).
  void FitChild();

 protected:
  void DoResize() override { FitChild(); }
};

class TRpWorkSpaceBackGround : public TRpFillingPanel {
 public:
  explicit TRpWorkSpaceBackGround(win::HWND parent);
};

class TRpWorkspaceInformationPanel : public TRpFillingPanel {
 public:
  explicit TRpWorkspaceInformationPanel(win::HWND parent);
};

}  // namespace tw::view
