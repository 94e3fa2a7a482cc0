#pragma once
// The streams of a compound document, the container of .xls files (read through libgsf).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xls {

// The bytes of the stream of that name at the top of the document at path (system path, GBK);
// nothing when the document has no such stream. WorkbookError (naming the path) when the file
// is no readable compound document or the stream is longer than maxBytes.
std::optional<std::string> ReadCompoundStream(std::string_view path, const char* name, size_t maxBytes);

}  // namespace xls
