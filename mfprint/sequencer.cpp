// Sequencer levels of an analyzer block.
#include "mfprint/sections.h"

namespace mfprint {

void list_sequencer(int /*analyzer*/) {
  fatal(false, "%s : The sequencer is not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
