// The screen display of a raster image: the medium "Screen".
//
// The image is drawn once into the display memory of a 640 x 350 sixteen-colour screen, in four grey levels,
// and the keys move the view over it: vertically by the start line, horizontally by copies within display
// memory from an off-screen store of the columns that do not fit.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "kvfile/printer/presenter.h"
#include "kvfile/raster/raster.h"

namespace kvfile {

// Where the screen display gets its screen and keyboard: a maker of presenters, or, left empty, the
// window on the desktop (a WindowPresenter).
using PresenterMaker = std::function<std::unique_ptr<Presenter>()>;

// Shows the image on the presenter that `maker` makes (the window when it is empty) and returns 0 when
// the user ends the display with Esc. When no display can be used it writes "failed to set EGA
// videomode\n" to `err` (after the presenter's reason, if it gives one) and returns 1 at once.
int show_screen(const kvfile::Image& image, std::ostream& err, const PresenterMaker& maker = {});

// The same on the given screen and keyboard.
int show_screen(const kvfile::Image& image, std::ostream& err, Presenter& presenter);

}  // namespace kvfile
