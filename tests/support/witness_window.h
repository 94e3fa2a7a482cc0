#pragma once
// A window of the program's own that keeps what reaches it, for desktop tests of where the
// person's input goes: the presses of the left button and the characters typed into it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"

namespace tw::testing {

struct Witnessed {
  int presses = 0;
  std::string text;
};

inline Witnessed& WitnessSaw() {
  static Witnessed saw;
  return saw;
}

inline win::LRESULT WitnessProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == win::WM_LBUTTONDOWN) ++WitnessSaw().presses;
  if (msg == win::WM_CHAR) WitnessSaw().text += static_cast<char>(wParam);
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Shows the window at left, 20 and answers it; what a window before it saw is forgotten.
inline win::HWND ShowWitnessWindow(int left = 20) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = WitnessProc;
  wc.hInstance = win::ModuleInstance();
  wc.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<uintptr_t>(win::COLOR_BTNFACE + 1));
  wc.lpszClassName = "TwWitness";
  win::RegisterClass(wc);
  win::HWND witness = win::CreateWindowEx(0, "TwWitness", "Other", win::WS_OVERLAPPEDWINDOW, left, 20, 260, 200, nullptr,
                                          nullptr, win::ModuleInstance(), nullptr);
  win::ShowWindow(witness, win::SW_SHOW);
  WitnessSaw() = Witnessed{};
  return witness;
}

// While work runs the queue (the witness disabled for it): a click in the middle of the witness
// (unless click is false: the keys are with it already) and 12 typed, made on the display, then
// read by the queue.
inline void ClickAndTypeIntoWitness(win::HWND witness, const std::string& display, bool click = true) {
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindowEnabled(witness); })) << "the work took the window";
  win::RECT r;
  win::GetWindowRect(witness, &r);
  const std::string clicks = "xdotool mousemove " + std::to_string((r.left + r.right) / 2) + " " +
                             std::to_string((r.top + r.bottom) / 2) + " click 1; ";
  XProgram user({"sh", "-c", (click ? clicks : std::string()) + "xdotool type 12"}, display);
  ASSERT_TRUE(PumpUntil([&] { return user.Finished(); }));
}

// The work done: the click (presses: as many as were made) and 12 reach the witness, once each.
inline void ExpectTheWitnessGetsTheClickAndTheKeys(int presses = 1) {
  EXPECT_TRUE(PumpUntil([&] { return WitnessSaw().text == "12" && WitnessSaw().presses == presses; }))
      << WitnessSaw().presses << " presses, " << WitnessSaw().text;
  const win::DWORD until = win::GetTickCount() + 300;
  PumpUntil([&] { return win::GetTickCount() > until; });
  EXPECT_EQ(WitnessSaw().presses, presses);
  EXPECT_EQ(WitnessSaw().text, "12");
}

}  // namespace tw::testing
