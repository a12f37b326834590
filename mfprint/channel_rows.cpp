/*
 * Reads twelve words and lists each as a row of eight channels, looking up every 2-bit code in the
 * caller's table.
 */
#include "mfprint/channel_rows.h"

#include <cstdio>

#include "mfprint/listing.h"

namespace mfprint {

namespace {
constexpr int kChannelRows = 12;  // eight channels to a row: 6 pods of 16 channels
}  // namespace

void list_channel_rows(CodeTable codes) {
  for (int k = 0; k < kChannelRows; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "chan %2d-%2d", 8 * k, 8 * k + 7);
    unsigned word = word_field_in(name);
    put_interp("%s", "");
    for (int c = 0; c < 8; ++c) {
      // The lowest channel sits highest: c = 2 shifts by 10, taking bits 11-10.
      put_at(kHere, c == 0 ? "%s" : " %s", codes[(word >> (14 - 2 * c)) & 3]);
    }
    set_depth(-1);
  }
}

}  // namespace mfprint
