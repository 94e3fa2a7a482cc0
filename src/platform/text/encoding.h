#pragma once
// Conversion between the system's GBK texts and UTF-8 at the boundaries that are Unicode by
// nature (drawing, terminal, file system names, workbooks, XML).
#include <string>
#include <string_view>

namespace text {

// GBK bytes to UTF-8. A byte sequence that is not valid GBK becomes U+FFFD per bad byte;
// the rest of the text is still converted.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. A character GBK cannot hold, or an invalid UTF-8 byte, becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// UTF-16 (wide) text to GBK and back, with the same replacement rules.
std::string WideToGbk(std::u16string_view wide);
std::u16string GbkToWide(std::string_view gbk);

}  // namespace text
