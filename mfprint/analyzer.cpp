// Analyzer blocks: both analyzers' set-up, back to back.
#include "mfprint/sections.h"

namespace mfprint {

void list_analyzers(int /*count*/) {
  fatal(false, "%s : The analyzer blocks of the settings are not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
