#pragma once
// The root folder as the user's own: judged with every folder above it (text::RootRefusal in
// win_path.h), and held open from then on, so that the program's settings are read and written
// in the folder that was judged rather than in whatever a name leads to later.
#include <string>

namespace text {

// A descriptor of the root folder (RootFolder), held for the process: the one RootRefusal
// judged, else opened at the first call for a root never judged; -1 when it cannot be opened.
int HeldRootFolder();
// The path of a local file below the root relative to it ("c/temp/x.cfg"); "" for one that is
// not below it.
std::string BelowRoot(const std::string& localPath);

}  // namespace text
