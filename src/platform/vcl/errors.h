#pragma once
// Exceptions of the VCL stand-ins. Messages are the VCL's own English texts (GBK-safe ASCII plus
// the GBK file names they quote).
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  ~Exception() override;
};

// List errors: "List index out of bounds (%d)", duplicates, sorted-list misuse.
class EListError : public Exception {
 public:
  using Exception::Exception;
  ~EListError() override;
};
class EStringListError : public EListError {
 public:
  using EListError::EListError;
  ~EStringListError() override;
};

// Stream errors: short reads and writes, files that cannot be opened or created.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
  ~EStreamError() override;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  ~EReadError() override;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  ~EWriteError() override;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  ~EFOpenError() override;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  ~EFCreateError() override;
};

inline constexpr const char* kReadErrorMessage = "Stream read error";
inline constexpr const char* kWriteErrorMessage = "Stream write error";

}  // namespace vcl
