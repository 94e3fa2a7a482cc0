#pragma once
// The script unit "Graphics": colours, rectangles, points and sizes, the enumerations of pens,
// brushes, fonts and bitmaps, and the classes TGraphicsObject, TCanvas, TBitmap, TGraphic,
// TBrush, TPen and TFont; the functions rect and getTestCanvas.
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_Graphics : public TScriptUnit {
 public:
  TScriptUnit_Graphics();

 private:
  void BuildCanvas(se::Unit& unit);
  void BuildGraphics(se::Unit& unit);
  void BuildDrawingObjects(se::Unit& unit);
  void BuildTypes(se::Unit& unit);
};

}  // namespace tw::script
