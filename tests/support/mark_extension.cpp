// Native code a task could bring in its folder, as a database extension: loading it into a
// program makes the file TW_MARK_FILE names, so a test sees whether anything loaded it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void MarkLoaded() {
  if (const char* mark = std::getenv("TW_MARK_FILE"); mark && *mark) {
    const int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) close(fd);
  }
}

}  // namespace

// The entry point a database engine calls once it has loaded an extension: nothing to add.
extern "C" int sqlite3_extension_init(void*, char**, const void*) { return 0; }
