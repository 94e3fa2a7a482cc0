#pragma once
// The icons of file types: no icon is read out of a file or a desktop here, so a file's type
// (its extension) chooses a colour family and the icon is a page in that colour with the
// extension written on it.
#include <cstdint>
#include <string>

#include "ui/draw/draw_types.h"

namespace tw::ui {
class TCanvas;
}

namespace tw::view {

inline constexpr int kFileTypeIconSize = 32;

// The colour (COLORREF) of the type's family, case ignored: documents blue, sheets green,
// slides orange, PDF red, pictures purple, archives brown, anything else grey.
uint32_t FileTypeColor(const std::string& fileName);
// The extension in upper case without the dot, at most 4 characters; '' without one.
std::string FileTypeLabel(const std::string& fileName);
// The page of kFileTypeIconSize pixels with its top-left corner at the point.
void DrawFileTypeIcon(ui::TCanvas& canvas, TPoint at, const std::string& fileName);

}  // namespace tw::view
