#pragma once
// Which requests the server answers from memory alone, on the event loop that read them: a skin
// file whose copy it holds already (GET or HEAD under /skins/). Every other request may wait for
// the disk (the store, packages, a file read the first time) or the CPU (a password's hash) and
// goes to the answering threads.
#include <optional>
#include <string>
#include <string_view>

namespace report_server {

class SharedFiles;

// Whether the request of this whole head (request line and header lines) is answered from the
// skins held. A target with escapes or a query goes to the threads: the loop never decodes.
bool AnsweredFromMemory(std::string_view head, SharedFiles& skins);

// A plain GET of a skin: no range, no body, nothing in its head that the HTTP library would
// read otherwise than this. Its reply is made without the library.
struct SkinGet {
  std::string_view path;  // the target, "/skins/..."
  bool close = false;     // the client asked to close after the reply
};
// The GET the whole head asks for, when it is such a one; none for every other head.
std::optional<SkinGet> PlainSkinGet(std::string_view head);

}  // namespace report_server
