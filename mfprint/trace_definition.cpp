// Trace definition of an analyzer block.
#include "mfprint/sections.h"

namespace mfprint {

void list_trace_definition(int /*analyzer*/) {
  fatal(false, "%s : The trace definition is not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
