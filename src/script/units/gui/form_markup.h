#pragma once
// Coordinates of script form markup: "120" (pixels), "50%" (per cent of the container, less half
// the control's own size for a place, so that 50% centres it), "-100" (from the far edge).
// Anything after a "|" is ignored.
#include <string>

namespace tw::script {

class TGuiControl;

enum class TCoordinate { Top, Left, Height, Width };

// The value of a coordinate text against the parent's client size (the screen for no parent);
// sizeTerm is the control's height (for Top) or width (for Left). 0 means "leave it". Raises
// "'<text>' is not a valid integer value" for a text that is no number.
int MarkupCoordinate(const std::string& text, TCoordinate which, const TGuiControl* parent, int sizeTerm);

// Sets height, width, top and left of the control in that order from the texts (0 keeps one).
void PlaceControl(TGuiControl& control, const TGuiControl* parent, const std::string& top,
                  const std::string& left, const std::string& height, const std::string& width);

}  // namespace tw::script
