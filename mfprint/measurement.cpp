// Measurement block: the new and the reference measurement.
#include "mfprint/sections.h"

namespace mfprint {

void list_measurement(Measurement which) {
  bool is_new = which == Measurement::kNew;
  if (!enter_section(is_new ? kNewMeas : kRefMeas, is_new ? g.offset_new_meas : g.offset_ref_meas,
                     is_new ? "NEW MEASUREMENT" : "REF MEASUREMENT",
                     [] { put_at(kInterpColumn, "Empty\n\n"); }))
    return;
  fatal(false, "%s : The measurement sections are not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
