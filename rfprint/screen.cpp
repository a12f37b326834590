/*
 * Reports the display failure on `err`; run returns the 1 as its status.
 */
#include "rfprint/screen.h"

#include <ostream>

namespace rfprint {

int show_screen(const raster::Image& /*image*/, std::ostream& err) {
  err << "failed to set EGA videomode\n";
  return 1;
}

}  // namespace rfprint
