#pragma once
// TStatusBar2: the system's status bar with a list of panels (text, width; -1 reaches the
// right edge). The last panel always reaches the right edge.
#include <string>
#include <vector>

#include "ui/window.h"

namespace tw::ui {

class TStatusBar2 : public TWindow {
 public:
  explicit TStatusBar2(win::HWND parent);

  // Appends while fewer than 254 panels exist.
  void AddPanel(int width, const std::string& text);
  void SetPanelText(int index, const std::string& text);  // nothing out of range
  void ClearPanels();
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Empty out of range.
  std::string PanelText(int index) const;

 protected:
  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;

 private:
  void Rebuild();
  struct Panel {
    std::string text;
    int width;
  };
  std::vector<Panel> panels_;
};

}  // namespace tw::ui
