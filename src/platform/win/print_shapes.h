#pragma once
// Internal: plain shapes on a printer page go into its document as shapes rather than pixels, so
// pages stay small and sharp at any zoom. Each answers false when the DC is no printer page or
// the shape needs the pixels beneath it (mix modes, patterned or hatched brushes); the
// caller then rasterises it.
#include <functional>
#include <vector>

#include "platform/win/painter.h"

namespace win::detail {

// Lines through device points, closed and filled with the DC's brush when asked.
bool PrintPolyline(Painter& p, const std::vector<POINT>& dev, bool closed, bool fill);
// Rectangle of a device box: the brush inside, the pen around.
bool PrintRectangle(Painter& p, const RECT& box);
// A shape of a device box whose outline the path draws, the path running the given inset inside
// the box: filled with the DC's brush when fillable, outlined with the pen.
bool PrintOutline(Painter& p, const RECT& box, bool fillable, const std::function<void(cairo_t*, double inset)>& path);
// A device rectangle filled with a brush.
bool PrintFill(Painter& p, const RECT& device, const BrushSampler& brush);

}  // namespace win::detail
