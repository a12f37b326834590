// File header: 28 bytes at offset 0.
#include "mfprint/sections.h"

namespace mfprint {

void list_file_header() {
  if ((g.selection & kHeader) == 0) g.output_on = false;
  set_depth(0);
  push_name("FILE_HEADER");
  fatal(false, "%s : The file header is not listed yet", g.input_name.c_str());
}

}  // namespace mfprint
