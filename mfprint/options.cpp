// Format-editor state, files, trace state and the installed options.
#include "mfprint/sections.h"

namespace mfprint {

void list_format_state() {
  fatal(false, "%s : The rest of the settings section is not listed yet", g.input_name.c_str());
}
void list_files() {
  list_format_state();
}
void list_trace() {
  list_format_state();
}
void list_options() {
  list_format_state();
}

}  // namespace mfprint
