#include "platform/vcl/errors.h"

namespace vcl {

// Anchor the type information of the exception classes in this library.
Exception::~Exception() = default;
EListError::~EListError() = default;
EStringListError::~EStringListError() = default;
EStreamError::~EStreamError() = default;
EReadError::~EReadError() = default;
EWriteError::~EWriteError() = default;
EFOpenError::~EFOpenError() = default;
EFCreateError::~EFCreateError() = default;

}  // namespace vcl
