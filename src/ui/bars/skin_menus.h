#pragma once
// Popup menus of the current skin. The host knows the skin (its folder and the names its
// "main.cfg" gives the menu entries) and registers a resolver at start-up; windows below it ask
// for their menu by entry name ("AuditPopupMenu", "tabsetPopupMenu") and load it confined to the
// skin's folder.
#include <functional>
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

class TRpPopupMenu;

// A skin's menu file: the skin folder and the file's name as the skin gives it.
struct TSkinMenuFile {
  std::string Folder;
  std::string Name;
};

// (entry name) -> the file; empty members when the skin has no such entry.
using TSkinMenuResolver = std::function<TSkinMenuFile(const std::string& entry)>;

// Replaces the resolver (none: no skin menus).
void SetSkinMenuResolver(TSkinMenuResolver resolver);
// The current skin's file for the entry; empty without a resolver or an entry.
TSkinMenuFile FindSkinMenuFile(const std::string& entry);

// The menu of the markup file name inside the skin folder (a name that is absolute or climbs out
// gives none), owned by the window and running its items through the commander; none when the
// file is missing or fails to load.
std::unique_ptr<TRpPopupMenu> LoadSkinPopupMenu(win::HWND owner, const std::string& folder,
                                                const std::string& name, core::ICommander* commander);

}  // namespace tw::ui
