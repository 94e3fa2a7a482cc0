#pragma once
// The names the program makes itself in its own folders, known without a look at the disk.
#include <string>
#include <string_view>

namespace text {

// Tells LocalPath that the program made this name itself (a temporary file it named in a folder
// spelled as the folder is on the disk): from now on it is answered as written, without a look at
// the file system. Only for the program's own names, never for one from outside (a task's
// script, a person), whose spelling may differ from the disk's. The last few dozen are kept (a
// temporary file lives a short while; an older name is looked up as any other), until the root
// folder changes.
void OwnPath(std::string_view path);

// The name of the program's temporary folder (ProgramTempFolder), without a look at whether it
// is there.
std::string ProgramTempFolderName();

}  // namespace text
