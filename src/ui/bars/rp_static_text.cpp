/*
 * Shows a picture that runs a command when clicked. SetCommand stores both the command and its
 * commander; SetCommander later exchanges only the latter.
 */
#include "ui/bars/rp_static_text.h"

#include "core/commander.h"
#include "platform/win/win.h"

namespace tw::ui {

TRpStaticText::TRpStaticText(win::HWND parent) : TStaticText(parent, Kind::Bitmap) {}

TRpStaticText::~TRpStaticText() = default;

void TRpStaticText::ShowPicture(const std::string& fileName) {
  LoadBitmapFile(fileName);
  SetCursor(Bitmap() ? win::IDC_HAND : 0);
}

void TRpStaticText::SetCommand(const std::string& command, core::ICommander* commander) {
  command_ = command;
  commander_ = core::Ref<core::ICommander>(commander);
}

void TRpStaticText::SetCommander(core::ICommander* commander) { commander_ = core::Ref<core::ICommander>(commander); }

void TRpStaticText::DoClick() {
  TStaticText::DoClick();
  // Held locally because the command may replace commander_ while it runs. Without a commander or
  // a command, only the base class sees the click.
  core::Ref<core::ICommander> commander = commander_;
  if (!commander || command_.empty()) return;
  std::string result;
  commander->Execute(this, command_, result);
}

}  // namespace tw::ui
