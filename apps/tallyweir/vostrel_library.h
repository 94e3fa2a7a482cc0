#pragma once
// The control's library loaded at run time: its C functions looked up by name.
#include <string>

#include "host/abi/vostrel.h"

namespace tallyweir {

struct VostrelLibrary {
  // Loads the library; false with the loader's message in *error.
  bool Load(const std::string& path, std::string* error);
  ~VostrelLibrary();

  void* handle = nullptr;
  decltype(&vostrel_start) start = nullptr;
  decltype(&vostrel_unload) unload = nullptr;
  decltype(&vostrel_start_desktop) start_desktop = nullptr;
  decltype(&vostrel_process_messages) process_messages = nullptr;
  decltype(&vostrel_run) run = nullptr;
  decltype(&vostrel_quit) quit = nullptr;
  decltype(&vostrel_create) create = nullptr;
  decltype(&vostrel_destroy) destroy = nullptr;
  decltype(&vostrel_set_callbacks) set_callbacks = nullptr;
  decltype(&vostrel_do_command2) do_command2 = nullptr;
  decltype(&vostrel_set_skins) set_skins = nullptr;
  decltype(&vostrel_get_skins) get_skins = nullptr;
  decltype(&vostrel_set_show_coolbar) set_show_coolbar = nullptr;
  decltype(&vostrel_get_show_coolbar) get_show_coolbar = nullptr;
  decltype(&vostrel_can_close) can_close = nullptr;
  decltype(&vostrel_need_submit) need_submit = nullptr;
  decltype(&vostrel_version) version = nullptr;
  decltype(&vostrel_set_extent) set_extent = nullptr;
  decltype(&vostrel_save_picture) save_picture = nullptr;
  decltype(&vostrel_start_form) start_form = nullptr;
  decltype(&vostrel_free) free_text = nullptr;
};

// The library's path: $TALLYWEIR_VOSTREL, else the one this program was built with.
std::string DefaultLibraryPath();

}  // namespace tallyweir
