// Label records and the disa block of an analyzer block, called by the analyzer block in their
// version-dependent places.
#pragma once

#include "kvfile/measurement/walk.h"

namespace kvfile {

// As many label records as the analyzer's "#_labels"; entered at depth 2, the top replaced by the first
// heading; returns at depth 2.
void list_labels(Walk& w, unsigned count);
// The disa block; entered at depth 2, the top replaced by "disa"; returns at depth 2.
void list_disa(Walk& w);

}  // namespace kvfile
