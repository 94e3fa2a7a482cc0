// The C functions of libvostrel over TVostrelPlugin: UTF-8 outside, GBK inside; no exception
// crosses the boundary.
#include "host/abi/vostrel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/control/start_form.h"
#include "host/commander/plugin_commander.h"
#include "host/control/library_start.h"
#include "host/control/pdf_file_printer.h"
#include "host/control/vostrel_plugin.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/messages.h"
#include "platform/win/picture.h"
#include "platform/win/system.h"
#include "platform/win/window.h"
#include "ui/window.h"
#include "ui/window_utils.h"

using tw::host::TVostrelPlugin;

struct vostrel_control {
  std::unique_ptr<TVostrelPlugin> plugin;
  vostrel_callbacks callbacks{};
};

namespace {

std::string In(const char* utf8) { return utf8 ? text::Utf8ToGbk(utf8) : std::string(); }

char* Out(const std::string& gbk) {
  std::string utf8 = text::GbkToUtf8(gbk);
  char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
  if (copy) std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  return copy;
}

// Takes a malloc'd UTF-8 answer of the host and frees it.
std::string Take(char* utf8) {
  std::string gbk = In(utf8);
  std::free(utf8);
  return gbk;
}

template <class R, class F>
R Guard(F f, R failed) {
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

// The controls alive, for the message loop's accelerators.
std::set<vostrel_control*>& Controls() {
  static std::set<vostrel_control*> controls;
  return controls;
}

// The loop offers key-downs and Alt's keys to the control that owns the window, as a browser
// would, so that its accelerators (Ctrl+C, Ctrl+V, F9 ...) run their commands and its menu bar
// opens by the keys. Tab stays with the windows (this loop is no browser with a focus of its own
// to keep), but for Ctrl+Tab to the audit list and back, and so do the keys of an edit box but
// for the function keys and the menu bar's.
bool TranslatedByControl(const win::MSG& msg) {
  const bool system = msg.message == win::WM_SYSKEYDOWN || msg.message == win::WM_SYSKEYUP;
  if (msg.message != win::WM_KEYDOWN && !system) return false;
  if (msg.wParam == win::VK_TAB && (system || win::GetKeyState(win::VK_CONTROL) >= 0)) return false;
  const bool functionKey = msg.wParam >= win::VK_F1 && msg.wParam <= win::VK_F1 + 23;
  const bool editKey = !functionKey && !system && text::AnsiSameText(win::GetClassNameString(msg.hwnd), "EDIT");
  for (vostrel_control* c : Controls()) {
    tw::ui::TWindow* top = c->plugin->Frame() ? c->plugin->Frame() : c->plugin->Panel();
    if (!top || (msg.hwnd != top->Handle() && !win::IsChild(top->Handle(), msg.hwnd))) continue;
    if (msg.wParam == win::VK_TAB) return c->plugin->SwitchPane();
    if (editKey) return c->plugin->TranslateMenuKey(msg);
    return c->plugin->TranslateAccelerator(msg) == tw::host::kS_OK;
  }
  return false;
}

// Keys of a dialog that shows without a modal run (the find form): Tab, Enter and Escape work
// its controls and buttons, and Alt with a label's letter moves to its field, as a dialog's own
// loop would.
bool TakenByModelessDialog(win::MSG& msg) {
  if ((msg.message != win::WM_KEYDOWN && msg.message != win::WM_SYSKEYDOWN) || !msg.hwnd) return false;
  win::HWND top = msg.hwnd;
  while (win::GetParent(top) && (win::GetWindowLongPtr(top, win::GWL_STYLE) & win::WS_CHILD)) top = win::GetParent(top);
  if (win::GetClassNameString(top) != win::WC_DIALOG) return false;
  return win::IsDialogMessage(top, &msg);
}

// The texts a dialog's visible controls show, one a line, top to bottom and left to right as a
// person reads them: what there is to read of a dialog that names no text of its own. A picture
// (an icon or a bitmap, whose text names its resource) shows no text.
void AddShownTexts(win::HWND dialog, std::string* texts) {
  struct Shown {
    win::RECT at;
    std::string text;
  };
  std::vector<Shown> shown;
  std::vector<win::HWND> parents{dialog};
  while (!parents.empty()) {
    const win::HWND parent = parents.back();
    parents.pop_back();
    for (win::HWND c = win::GetWindow(parent, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
      if (!win::IsWindowVisible(c)) continue;
      parents.push_back(c);
      const win::DWORD kind = static_cast<win::DWORD>(win::GetWindowLong(c, win::GWL_STYLE)) & win::SS_TYPEMASK;
      if (text::AnsiSameText(win::GetClassNameString(c), "Static") && (kind == win::SS_ICON || kind == win::SS_BITMAP))
        continue;
      std::string text(static_cast<size_t>(win::GetWindowTextLength(c)) + 1, '\0');
      text.resize(static_cast<size_t>(std::max(win::GetWindowText(c, text.data(), static_cast<int>(text.size())), 0)));
      if (text.empty()) continue;
      Shown item{{}, std::move(text)};
      win::GetWindowRect(c, &item.at);
      shown.push_back(std::move(item));
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
    return a.at.top != b.at.top ? a.at.top < b.at.top : a.at.left < b.at.left;
  });
  for (const Shown& item : shown) *texts += (texts->empty() ? "" : "\r\n") + item.text;
}

// A dialog is heard by its name, but a template's number tells a host nothing.
bool IsNumber(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

void Wire(vostrel_control* c) {
  const vostrel_callbacks cb = c->callbacks;
  tw::host::TPageCallbacks& p = c->plugin->Callbacks;
  p = {};
  if (cb.page_command)
    p.pageCommand = [cb](const std::string& cmd, const std::string& param) {
      cb.page_command(cb.context, text::GbkToUtf8(cmd).c_str(), text::GbkToUtf8(param).c_str());
    };
  if (cb.page_script_call)
    p.scriptCall = [cb](const std::string& object, const std::string& cmd, const std::string& param) {
      return Take(cb.page_script_call(cb.context, text::GbkToUtf8(object).c_str(), text::GbkToUtf8(cmd).c_str(),
                                      text::GbkToUtf8(param).c_str()));
    };
  if (cb.page_location)
    p.location = [cb](std::string& location) {
      char* answer = cb.page_location(cb.context);
      if (!answer) return false;
      location = Take(answer);
      return true;
    };
  if (cb.browser_bar)
    p.browserBar = [cb](const std::string& bar, int set) { return cb.browser_bar(cb.context, bar.c_str(), set); };
  if (cb.close_page) p.closePage = [cb] { return cb.close_page(cb.context) != 0; };
  if (cb.can_resize)
    p.canResize = [cb](int& w, int& h, bool& resize) {
      int r = resize ? 1 : 0;
      cb.can_resize(cb.context, &w, &h, &r);
      resize = r != 0;
    };
  if (cb.constrained_resize)
    p.constrainedResize = [cb](int& a, int& b, int& x, int& y) { cb.constrained_resize(cb.context, &a, &b, &x, &y); };
  if (cb.resize) p.resize = [cb] { cb.resize(cb.context); };
  if (cb.ask)
    win::SetAnswerProvider([cb](win::Question& q) {
      // A dialog is heard by its name with the text it shows, or else its controls' texts.
      const bool dialog = q.kind == "Dialog";
      std::string shown = dialog ? q.input : q.text;
      if (dialog && shown.empty() && q.dialog) AddShownTexts(q.dialog, &shown);
      const int answer = cb.ask(cb.context, text::GbkToUtf8(dialog && !IsNumber(q.text) ? q.text : q.kind).c_str(),
                                text::GbkToUtf8(shown).c_str(),
                                text::GbkToUtf8(q.caption).c_str(), q.flags);
      // A file or folder the host chose: the dialog's answer is its name, not only a button.
      const bool choosesFile = q.kind == "OpenFile" || q.kind == "SaveFile" || q.kind == "BrowseFolder";
      if (answer == win::IDOK && choosesFile && cb.ask_text)
        if (char* chosen = cb.ask_text(cb.context, q.kind.c_str(), text::GbkToUtf8(q.input).c_str()))
          q.input = Take(chosen);
      return answer;
    });
}

}  // namespace

extern "C" {

int vostrel_start(void) {
  try {
    tw::host::StartLibrary();
    return 0;
  } catch (const std::exception& e) {
    // Before any window: the person reads why on the terminal, and in a box when the program
    // shows on a display (started from a desktop menu, no terminal shows).
    std::fprintf(stderr, "%s\n", text::GbkToUtf8(e.what()).c_str());
    if (win::DesktopActive()) win::MessageBox(nullptr, e.what(), "错误", win::MB_OK | win::MB_ICONERROR);
  } catch (...) {
  }
  return 1;
}

void vostrel_unload(void) {
  Guard([] {
    tw::host::UnloadLibrary();
    return 0;
  }, 0);
}

// On the desktop a person can also print into a PDF file of their choosing.
int vostrel_start_desktop(void) {
  return Guard([] {
    if (!win::StartDesktop()) return 0;
    printing::SetBackEnd(tw::host::WithPdfFilePrinter(printing::MakeCupsBackEnd()));
    return 1;
  }, 0);
}

void vostrel_process_messages(void) {
  Guard([] {
    tw::ui::ProcessPendingMessages();
    return 0;
  }, 0);
}

int vostrel_run(void) {
  return Guard([] {
    win::MSG msg;
    win::BOOL got;
    while ((got = win::GetMessage(&msg, nullptr, 0, 0)) > 0) {
      if (TranslatedByControl(msg) || TakenByModelessDialog(msg)) continue;
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
  }, 1);
}

void vostrel_quit(int code) { win::PostQuitMessage(code); }

vostrel_control* vostrel_create(uintptr_t parent) {
  return Guard([parent]() -> vostrel_control* {
    auto c = std::make_unique<vostrel_control>();
    c->plugin = std::make_unique<TVostrelPlugin>(reinterpret_cast<win::HWND>(parent));
    Controls().insert(c.get());
    return c.release();
  }, static_cast<vostrel_control*>(nullptr));
}

void vostrel_destroy(vostrel_control* control) {
  if (!control) return;
  Controls().erase(control);
  Guard([control] {
    control->plugin.reset();
    return 0;
  }, 0);
  delete control;
}

void vostrel_set_callbacks(vostrel_control* c, const vostrel_callbacks* callbacks) {
  c->callbacks = callbacks ? *callbacks : vostrel_callbacks{};
  Wire(c);
}

int vostrel_get_enabled(vostrel_control* c) { return Guard([c] { return c->plugin->GetEnabled() ? 1 : 0; }, 0); }
void vostrel_set_enabled(vostrel_control* c, int enabled) {
  Guard([=] {
    c->plugin->SetEnabled(enabled != 0);
    return 0;
  }, 0);
}
int vostrel_get_visible(vostrel_control* c) { return Guard([c] { return c->plugin->GetVisible() ? 1 : 0; }, 0); }
void vostrel_set_visible(vostrel_control* c, int visible) {
  Guard([=] {
    c->plugin->SetVisible(visible != 0);
    return 0;
  }, 0);
}
void vostrel_test(vostrel_control* c) { c->plugin->test(); }
void vostrel_do_command(vostrel_control* c, const char* cmd) {
  Guard([=] {
    c->plugin->doCommand(In(cmd));
    return 0;
  }, 0);
}
char* vostrel_do_command2(vostrel_control* c, const char* cmd) {
  return Out(Guard([=] { return c->plugin->doCommand2(In(cmd)); }, std::string()));
}
int vostrel_get_show_coolbar(vostrel_control* c) { return Guard([c] { return c->plugin->GetShowCoolbar() ? 1 : 0; }, 0); }
void vostrel_set_show_coolbar(vostrel_control* c, int show) {
  Guard([=] {
    c->plugin->SetShowCoolbar(show != 0);
    return 0;
  }, 0);
}
char* vostrel_get_skins(vostrel_control* c) { return Out(c->plugin->GetSkins()); }
void vostrel_set_skins(vostrel_control* c, const char* skins) {
  Guard([=] {
    c->plugin->SetSkins(In(skins));
    return 0;
  }, 0);
}
int vostrel_can_close(vostrel_control* c) { return Guard([c] { return c->plugin->canClose() ? 1 : 0; }, 0); }
int vostrel_need_submit(vostrel_control* c) { return Guard([c] { return c->plugin->needSubmit() ? 1 : 0; }, 0); }
char* vostrel_version(vostrel_control* c) { return Out(Guard([c] { return c->plugin->version(); }, std::string())); }

int vostrel_get_extent(vostrel_control* c, int aspect, int* width, int* height) {
  int w = 0, h = 0;
  int hr = Guard([&] { return c->plugin->GetExtent(aspect, w, h); }, tw::host::kDV_E_DVASPECT);
  if (width) *width = w;
  if (height) *height = h;
  return hr;
}
int vostrel_set_extent(vostrel_control* c, int aspect, int width, int height) {
  return Guard([=] { return c->plugin->SetExtent(aspect, width, height); }, tw::host::kDV_E_DVASPECT);
}
int vostrel_set_object_rects(vostrel_control* c, const vostrel_rect* position, const vostrel_rect* clip) {
  if (!position || !clip) return tw::host::kE_POINTER;
  win::RECT p{position->left, position->top, position->right, position->bottom};
  win::RECT k{clip->left, clip->top, clip->right, clip->bottom};
  return Guard([&] { return c->plugin->SetObjectRects(&p, &k); }, tw::host::kE_POINTER);
}
int vostrel_translate_accelerator(vostrel_control* c, const vostrel_key_message* message) {
  if (!message) return tw::host::kS_FALSE;
  win::MSG msg;
  msg.hwnd = reinterpret_cast<win::HWND>(message->window);
  msg.message = message->message;
  msg.wParam = message->wparam;
  msg.lParam = message->lparam;
  return Guard([&] { return c->plugin->TranslateAccelerator(msg); }, tw::host::kS_FALSE);
}
int vostrel_save_picture(vostrel_control* c, const char* png_path) {
  if (!png_path) return 1;
  return Guard([=] {
    tw::ui::TWindow* window = c->plugin->Frame() ? c->plugin->Frame() : c->plugin->Panel();
    return win::WriteWindowPng(window->Handle(), png_path) ? 0 : 1;
  }, 1);
}

char* vostrel_hide_passwords(const char* command) {
  return Out(Guard([=] { return tw::host::TRpPlugInCommander::HideCommandPasswords(In(command)); }, std::string()));
}

char* vostrel_start_form(const char* defaults) {
  std::string commands = Guard([&] { return tw::host::RunStartForm(In(defaults)); }, std::string());
  return commands.empty() ? nullptr : Out(commands);
}

void vostrel_free(char* text) { std::free(text); }

}  // extern "C"
