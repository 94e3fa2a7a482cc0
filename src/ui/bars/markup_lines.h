#pragma once
// What the skin markup readers share: a text cut into lines at LF with CR dropped, and the
// file a skin attribute names.
#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

std::vector<std::string> SplitMarkupLines(std::string_view text);
// The folder part of a file name, with its separator ("" when there is none).
std::string FolderOfFile(std::string_view fileName);
// A file named by a skin inside the skin's folder: folder + name when the name is relative and
// stays inside the folder; "" (no file) for an empty, absolute or climbing name, so that a
// downloaded skin cannot point the bars at files elsewhere.
std::string SkinFileName(std::string_view folder, std::string_view name);
// Whether a file of that system name exists.
bool SkinFileExists(const std::string& fileName);

}  // namespace tw::ui
