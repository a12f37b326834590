// Trigger words and range of an analyzer block.
#include "mfprint/sections.h"

namespace mfprint {

void list_trigger_words(int /*analyzer*/) {
  fatal(false, "%s : The trigger words are not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
