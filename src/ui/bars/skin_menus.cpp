/*
 * Finds and loads the popup menus of a skin: a registered function turns an entry name into a
 * folder and file name, and a separate loader builds the menu from such a pair.
 */
#include "ui/bars/skin_menus.h"

#include <exception>

#include "ui/bars/markup_lines.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/menu_loader.h"

namespace tw::ui {

namespace {

// Created on first use, so registering works even during another file's static initialisation.
TSkinMenuResolver& Resolver() {
  static TSkinMenuResolver resolver;
  return resolver;
}

}  // namespace

void SetSkinMenuResolver(TSkinMenuResolver resolver) { Resolver() = std::move(resolver); }

TSkinMenuFile FindSkinMenuFile(const std::string& entry) {
  return Resolver() ? Resolver()(entry) : TSkinMenuFile{};
}

std::unique_ptr<TRpPopupMenu> LoadSkinPopupMenu(win::HWND owner, const std::string& folder,
                                                const std::string& name, core::ICommander* commander) {
  const std::string file = SkinFileName(folder, name);
  if (file.empty() || !SkinFileExists(file)) return nullptr;
  try {
    // If loading throws, the unique_ptr frees the half-built menu.
    auto menu = std::make_unique<TRpPopupMenu>();
    menu->Owner = owner;
    LoadPopupMenuFile(menu.get(), file);
    menu->SetCommander(commander);
    return menu;
  } catch (const std::exception&) {
    return nullptr;  // a menu that does not load leaves its window without one
  }
}

}  // namespace tw::ui
