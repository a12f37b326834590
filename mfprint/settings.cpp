// Settings section.
#include "mfprint/sections.h"

namespace mfprint {

void list_settings() {
  if (!enter_section(kSettings, g.offset_settings, "SETTINGS", [] { put_contents("--> Empty\n\n"); })) return;
  fatal(false, "%s : The settings section is not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
