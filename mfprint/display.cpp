// Display and view settings.
#include "mfprint/sections.h"

namespace mfprint {

void list_config_active_id() {
  fatal(false, "%s : The display settings are not listed yet", g.input_name.c_str());
}
void list_display() {
  list_config_active_id();
}

}  // namespace mfprint
