// The views of the display: view records with their wave or list part and their labels.
#pragma once

#include "kvfile/measurement/walk.h"

namespace kvfile {

// `count` view records at depth 2, each ending back at depth 2; a count below 1 lists none.
void list_views(Walk& w, int count);

// The list and the wave part of a view record, at depth 3, each ending with its label records (at depth 3,
// their fields at depth 4).
void list_view_part(Walk& w);
void wave_view_part(Walk& w);

// Interpretations of the view fields.
void dial_object_interp(Walk& w, unsigned value);
void dial_mode_interp(Walk& w, unsigned value);
void sample_nr_interp(Walk& w, unsigned word);
void occur_interp(Walk& w, unsigned byte);

}  // namespace kvfile
