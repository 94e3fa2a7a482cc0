#pragma once
// Which requests the server answers from memory alone, on the event loop that read them: a skin
// file whose copy it holds already (GET or HEAD under /skins/). Every other request may wait for
// the disk (the store, packages, a file read the first time) or the CPU (a password's hash) and
// goes to the answering threads.
#include <string_view>

namespace report_server {

class SharedFiles;

// Whether the request of this whole head (request line and header lines) is answered from the
// skins held. A target with escapes or a query goes to the threads: the loop never decodes.
bool AnsweredFromMemory(std::string_view head, SharedFiles& skins);

}  // namespace report_server
