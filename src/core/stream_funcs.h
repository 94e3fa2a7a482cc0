#pragma once
// Stream functions of the file formats: block copies, fixed-size and NUL-terminated texts,
// lines, sections up to an end line, texts up to a delimiter. Texts are GBK bytes moved as they
// are. Readers raise Exception "Eof!" when not one byte is left and "Eof" when an end line is
// never met; loaders treat both as a damaged file.
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}

namespace tw::core {

// Copies from the source's position until a read gives nothing (32 KiB at a time); answers the
// byte count.
int64_t StreamCopyAll(vcl::TStream& source, vcl::TStream& target);
// Copies at most count bytes, stopping early at the source's end; answers the byte count.
int64_t StreamCopyCount(int64_t count, vcl::TStream& source, vcl::TStream& target);

// Exactly count bytes (vcl::EReadError when fewer are left); count <= 0 gives "".
std::string readFix(vcl::TStream& stream, int count);
// Writes min(length, fix) bytes, the whole text when fix <= 0; answers the count.
int writeFix(vcl::TStream& stream, std::string_view text, int fix = -1);

// One line: it ends at LF or NUL (consumed, not returned); every CR is dropped. "Eof!" when not
// one byte is left.
std::string readLine(vcl::TStream& stream);
// As readLine; *ended is set when the stream ended inside the line (no LF or NUL read).
std::string StreamReadLineEof(vcl::TStream& stream, bool* ended);
// crlf off: StreamReadLineEof; on: the CR LF rule of StreamReadCrlfLine. "Eof!" when empty.
std::string StreamReadLineMode(vcl::TStream& stream, bool crlf, bool* ended);
// One line that ends only at CR LF or NUL; a lone CR stays, a CR as the stream's last byte is
// dropped.
std::string StreamReadCrlfLine(vcl::TStream& stream);

// Reads lines until one equals endText exactly; "Eof" when the stream ends first.
void skipLineUtil(vcl::TStream& stream, std::string_view endText);
// Reads lines until one equals endText (each trimmed first when trim is set) and answers the
// lines before it joined by CR LF; "Eof" when the stream ends first.
std::string readLineUtil(vcl::TStream& stream, std::string_view endText, bool trim);
// Reads until the bytes read end with the delimiter and answers the text before it; raises
// "not find " + delimiter + "!" at the stream's end.
std::string StreamReadUntil(vcl::TStream& stream, std::string_view delimiter);

// Bytes up to a NUL (consumed) or the stream's end.
std::string readString(vcl::TStream& stream);
// The text and one NUL; answers length + 1.
int writeString(vcl::TStream& stream, std::string_view text);
// The text and CR LF; answers length + 2.
int writeLine(vcl::TStream& stream, std::string_view text);

}  // namespace tw::core
