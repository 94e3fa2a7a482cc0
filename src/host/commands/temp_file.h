#pragma once
// A temporary file of the host commands that is removed when its scope ends, on every path.
#include <string>

#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"

namespace tw::host {

struct TTempFile {
  std::string name = core::getTempFileName(".tmp");
  TTempFile() { vcl::DeleteFile(name); }
  ~TTempFile() { vcl::DeleteFile(name); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
};

}  // namespace tw::host
