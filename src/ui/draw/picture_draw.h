#pragma once
// Pictures of picture and attachment cells, report background pictures and file icons, drawn on
// a device-context canvas.
#include <string>

#include "platform/win/picture.h"
#include "ui/draw/draw_types.h"

namespace tw::view {

}  // namespace tw::view

namespace tw::ui {
class TCanvas;
}

namespace tw::view {

// Loads the picture of a picture or attachment cell from a file (system path) by its name's
// ending: ".png" a PNG, ".tif"/".tiff" a TIFF, ".ico" an icon, any other a bitmap or JPEG. A
// missing or damaged file, or one whose content is not of that kind, answers kind None. The
// caller frees the picture (win::FreePicture).
win::Picture LoadCellPicture(const std::string& fileName);
// Picture modes: 0 own size at the top-left corner, cut to the rectangle; 1 fitted (shrunk,
// never enlarged, centred); any other value stretched to the rectangle. A TIFF at its own size is
// copied as it is; a bitmap or icon at its own size has the colour of its pixel (1, 1)
// transparent.
void DrawPicture(ui::TCanvas* canvas, const TRect& rect, const win::Picture* picture, int mode);
// Natural size of a bitmap or PNG picture; (0, 0) for any other or none.
TSize GetPictureSize(const win::Picture& picture);
// Extension tests, case ignored; IsPngFile is false for an empty name.
bool IsPngFile(const std::string& fileName);
bool IsTiffFile(const std::string& fileName);
bool IsIcoFile(const std::string& fileName);
// Background modes: 0 own size at the top-left corner, 3 tiled from the canvas origin, any
// other value stretched to the rectangle.
void DrawBackgroundPicture(ui::TCanvas& canvas, const TRect& rect, int mode,
                           const win::Picture& picture);
// The icon of a file and its name below it ("未命名文档" for an empty name, without icon). With
// useFile the icon stored in the file itself (an .ico file); otherwise, or when the file has
// none, the icon of the file's type (file_type_icon.h).
void DrawFileIcon(ui::TCanvas& canvas, const TRect& rect, const std::string& fileName,
                  bool useFile);
// One of the toolkit's shared bitmaps at the point, the colour of its pixel (1, 1)
// transparent; nothing for an unknown name.
void DrawSharedBitmap(ui::TCanvas& canvas, TPoint point, const std::string& name);

}  // namespace tw::view
