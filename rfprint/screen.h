// The screen display of a raster image: the medium "Screen".
#pragma once

#include <iosfwd>

#include "raster/raster.h"

namespace rfprint {

// Shows the image and returns 0 when the user ends the display with Esc. When no display can be used it
// writes "failed to set EGA videomode\n" to `err` and returns 1 at once.
int show_screen(const raster::Image& image, std::ostream& err);

}  // namespace rfprint
