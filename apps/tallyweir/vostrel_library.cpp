/*
 * Opens the control's shared library at run time and fills a table of function pointers from its
 * exported names. Load succeeds only when the library opens and all the names are found; callers
 * go through the pointers only after it returns true.
 */
#include "vostrel_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace tallyweir {

namespace {

// F is deduced from the pointer passed in, so the cast follows that member's declared type. A name
// goes into missing only while it is empty, so the first failure stays.
template <class F>
bool Find(void* handle, const char* name, F* f, std::string* missing) {
  *f = reinterpret_cast<F>(dlsym(handle, name));
  if (!*f && missing->empty()) *missing = name;
  return *f != nullptr;
}

}  // namespace

bool VostrelLibrary::Load(const std::string& path, std::string* error) {
  // Never unmapped: the control's process-wide objects (threads' caches, registered classes)
  // live until the program ends, and a leak checker must still find them through its globals.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    // dlerror clears its message once read, so it is called a single time and kept.
    const char* message = dlerror();
    *error = message ? message : "cannot load " + path;
    return false;
  }
  // Lookups go on after a miss: with vostrel_run and vostrel_free both absent, the error names
  // vostrel_run.
  std::string missing;
  Find(handle, "vostrel_start", &start, &missing);
  Find(handle, "vostrel_unload", &unload, &missing);
  Find(handle, "vostrel_start_desktop", &start_desktop, &missing);
  Find(handle, "vostrel_process_messages", &process_messages, &missing);
  Find(handle, "vostrel_run", &run, &missing);
  Find(handle, "vostrel_quit", &quit, &missing);
  Find(handle, "vostrel_create", &create, &missing);
  Find(handle, "vostrel_destroy", &destroy, &missing);
  Find(handle, "vostrel_set_callbacks", &set_callbacks, &missing);
  Find(handle, "vostrel_do_command2", &do_command2, &missing);
  Find(handle, "vostrel_set_skins", &set_skins, &missing);
  Find(handle, "vostrel_get_skins", &get_skins, &missing);
  Find(handle, "vostrel_set_show_coolbar", &set_show_coolbar, &missing);
  Find(handle, "vostrel_get_show_coolbar", &get_show_coolbar, &missing);
  Find(handle, "vostrel_can_close", &can_close, &missing);
  Find(handle, "vostrel_need_submit", &need_submit, &missing);
  Find(handle, "vostrel_version", &version, &missing);
  Find(handle, "vostrel_set_extent", &set_extent, &missing);
  Find(handle, "vostrel_save_picture", &save_picture, &missing);
  Find(handle, "vostrel_hide_passwords", &hide_passwords, &missing);
  Find(handle, "vostrel_start_form", &start_form, &missing);
  Find(handle, "vostrel_free", &free_text, &missing);
  if (!missing.empty()) {
    *error = path + " has no " + missing;
    // The handle stays set here, and the destructor closes it.
    return false;
  }
  return true;
}

VostrelLibrary::~VostrelLibrary() {
  if (handle) dlclose(handle);
}

std::string DefaultLibraryPath() {
  // A variable set to empty text counts as unset.
  if (const char* env = std::getenv("TALLYWEIR_VOSTREL"); env && *env) return env;
  return TW_VOSTREL_PATH;
}

}  // namespace tallyweir
