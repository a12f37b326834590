// The channel rows of a pattern over the 96 channels, two bits to a channel: a clock's qualifiers, the
// trigger words and the range bounds are all listed in this one layout.
#pragma once

#include <span>

#include "kvfile/measurement/walk.h"

namespace kvfile {

// The texts of the four 2-bit channel codes, by code.
using CodeTable = std::span<const char* const, 4>;

// Rows "chan  0- 7" to "chan 88-95", one word each, one level below the current name: the word's eight
// codes from bits 15-14 down to bits 1-0, a blank between them, as the interpretation.
void list_channel_rows(Walk& w, CodeTable codes);

}  // namespace kvfile
