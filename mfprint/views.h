// The views of the display: view records with their wave or list part and their labels.
#pragma once

namespace mfprint {

// `count` view records at depth 2, each ending back at depth 2; a count below 1 lists none.
void list_views(int count);

// The list and the wave part of a view record, at depth 3, each ending with its label records (at depth 3,
// their fields at depth 4).
void list_view_part();
void wave_view_part();

// Interpretations of the view fields.
void dial_object_interp(unsigned value);
void dial_mode_interp(unsigned value);
void sample_nr_interp(unsigned word);
void occur_interp(unsigned byte);

}  // namespace mfprint
