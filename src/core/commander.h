#pragma once
// ICommander: the command interface through which menus, tool bars, accelerators and the page
// run command texts ("name parameters") and ask their states. Declared here, low, so that the
// toolkit can call it; the plug-in host's commanders implement it.
#include <string>

#include "core/ref.h"

namespace vcl {
class TObject;
}

namespace tw::core {

class ICommander : public virtual IInterface {
 public:
  // Runs the command; the commander catches and reports its own failures, so callers see no
  // exception from a failing command. sender: the menu item, bar or band that asks, or none.
  virtual void Execute(vcl::TObject* sender, const std::string& command, std::string& result) = 0;
  // Whether the command may run now (menus, bars and accelerators run it only then).
  virtual bool GetCommandState(vcl::TObject* sender, const std::string& command) = 0;
  virtual bool IsCommandVisible(vcl::TObject* sender, const std::string& command) = 0;
  // Check mark of a menu item; for "showbandSwitch <band>" whether that band is shown.
  virtual bool IsCommandChecked(vcl::TObject* sender, const std::string& command) = 0;
};

}  // namespace tw::core
