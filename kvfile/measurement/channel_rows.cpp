#include "kvfile/measurement/channel_rows.h"

#include <cstdio>

namespace kvfile {

namespace {
constexpr int kChannelRows = 12;  // eight channels to a row: 6 pods of 16 channels
}  // namespace

void list_channel_rows(Walk& w, CodeTable codes) {
  for (int k = 0; k < kChannelRows; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "chan %2d-%2d", 8 * k, 8 * k + 7);
    unsigned word = w.word_in(name);
    w.says("%s", "");
    for (int c = 0; c < 8; ++c) {
      w.more(c == 0 ? "%s" : " %s", codes[(word >> (14 - 2 * c)) & 3]);
    }
    w.set_depth(-1);
  }
}

}  // namespace kvfile
