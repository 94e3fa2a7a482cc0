#pragma once
// TRpStaticText: a clickable picture band: a click runs its command through the commander; the
// cursor over its picture is the hand.
#include <string>

#include "core/ref.h"
#include "ui/static_text.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

class TRpStaticText : public TStaticText {
 public:
  explicit TRpStaticText(win::HWND parent);
  ~TRpStaticText() override;

  void ShowPicture(const std::string& fileName);
  void SetCommand(const std::string& command, core::ICommander* commander);
  void SetCommander(core::ICommander* commander);
  const std::string& Command() const { return command_; }

 protected:
  void DoClick() override;

 private:
  std::string command_;
  core::Ref<core::ICommander> commander_;
};

}  // namespace tw::ui
