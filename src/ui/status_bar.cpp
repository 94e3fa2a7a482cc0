/*
 * Keeps the panels in a list and mirrors that list into the system status bar. Each change edits
 * the list first and then has Rebuild send the whole layout and the texts again, so the control is
 * not patched in part.
 */
#include "ui/status_bar.h"

#include <algorithm>

#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

TStatusBar2::TStatusBar2(HWND parent) : TWindow(parent, 0, WS_CHILD | CCS_NORESIZE) {}

HWND TStatusBar2::CreateWindowHandle(HWND parent, DWORD, DWORD style) {
  return CreateStatusWindow(static_cast<LONG>(style), "", parent, 0);
}

void TStatusBar2::AddPanel(int width, const std::string& text) {
  if (panels_.size() >= 254) return;
  panels_.push_back(Panel{text, width});
  Rebuild();
}

void TStatusBar2::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= static_cast<int>(panels_.size())) return;
  panels_[index].text = text;
  Rebuild();
}

std::string TStatusBar2::PanelText(int index) const {
  return index >= 0 && index < static_cast<int>(panels_.size()) ? panels_[index].text : std::string();
}

void TStatusBar2::ClearPanels() {
  panels_.clear();
  Rebuild();
}

void TStatusBar2::Rebuild() {
  if (panels_.empty()) {
    // An empty list still leaves one part, which reaches the right edge and gets an empty text, so
    // the text of a removed panel does not stay visible.
    int edge = -1;
    SendMessage(Handle(), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
    SendMessage(Handle(), SB_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    return;
  }
  int n = std::min<int>(static_cast<int>(panels_.size()), 256);
  std::vector<int> edges(n);
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    if (panels_[i].width == -1) {
      edges[i] = -1;
    } else {
      // The control takes right edges, not widths, so the widths add up: 100, 50 and 80 give the
      // edges 100, 150 and 230, and the last one is then replaced by -1.
      sum += panels_[i].width;
      edges[i] = sum;
    }
  }
  edges[n - 1] = -1;
  SendMessage(Handle(), SB_SETPARTS, n, reinterpret_cast<LPARAM>(edges.data()));
  for (int i = 0; i < n; ++i) SendMessage(Handle(), SB_SETTEXT, i, reinterpret_cast<LPARAM>(panels_[i].text.c_str()));
}

}  // namespace tw::ui
