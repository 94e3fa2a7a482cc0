#pragma once
// Exceptions of the VCL stand-ins. Messages are the VCL's own English texts (GBK-safe ASCII plus
// the GBK file names they quote), except that a file that cannot be created or written says in
// the user's language why (text/disk_errors.h): those are the messages a user sees of a full or
// read-only disk.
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

// Stream errors: short reads and writes, files that cannot be opened or created. Error() is the
// system's error number behind it (0 when none is known), for callers that word their own text.
class EStreamError : public Exception {
 public:
  explicit EStreamError(const std::string& message, int error = 0) : Exception(message), error_(error) {}
  ~EStreamError() override;
  int Error() const { return error_; }

 private:
  int error_ = 0;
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
