// Trigger words and range of an analyzer block: the edge and glitch patterns, the eight state words, the
// time word and the range bounds, each a pattern over 96 channels with two bits per channel.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/channel_rows.h"
#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/trigger_names.h"

namespace kvfile {

namespace {

// The texts of the 2-bit channel codes, by pattern.
constexpr const char* kEdgeCodes[] = {".", "R", "F", "A"};
constexpr const char* kGlitchCodes[] = {".", "|", "?", "?"};
constexpr const char* kStateCodes[] = {"X", "0", "1", "?"};

constexpr int kStateWords = 8;
constexpr int kFirstFilterWord = 7;  // sw7 and sw8 may serve as filter words

constexpr unsigned kNoClock = 0xFF;
constexpr unsigned kNoLastTlabel = 0xFF;
constexpr unsigned kFilterWordMode = 1;

constexpr uint32_t kFilterTimeUnitNs = 20;
constexpr const char* kTimeUnits[] = {"ns", "us", "ms", "s", "ks"};

void clock_reference(Walk& w, unsigned index) {
  w.says("%s", index == kNoClock ? "No clock assigned" : name_of(kClockNames, index));
}

// The word in 20 ns units, as a number of 1 to 3 integer digits (more in ks) and a unit, without rounding
// and without trailing zeros of the fraction.
void filter_time_interp(Walk& w, unsigned word) {
  std::string digits = std::to_string(uint32_t{word} * kFilterTimeUnitNs);
  size_t groups = std::min<size_t>(std::size(kTimeUnits) - 1, (digits.size() - 1) / 3);
  if (groups > 0) {
    std::string fraction = digits.substr(digits.size() - 3 * groups);
    digits.resize(digits.size() - 3 * groups);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty()) digits += "." + fraction;
  }
  w.says("%s %s", digits.c_str(), kTimeUnits[groups]);
}

// State word sw1 to sw8, after its heading:
//   clk_index     byte      clock reference
//   mode          byte      sw7 and sw8: 1 filter_word, else state_word
//   filter_time   word      sw7 and sw8: 20 ns units
//   channel rows  12 words  state codes
void list_state_word(Walk& w, int n) {
  clock_reference(w, w.byte_in("clk_index"));
  if (n >= kFirstFilterWord) {
    w.says("%s", w.byte("mode") == kFilterWordMode ? "filter_word" : "state_word");
    filter_time_interp(w, w.word("filter_time"));
  }
  w.set_depth(-1);
  list_channel_rows(w, kStateCodes);
}

// Range block:
//   range          heading
//     clock_index  byte      clock reference
//     user_UB      heading   versions 0-1: the upper bound first
//     user_LB      heading   versions 0-1
//     cur_tlabel   byte      versions 2-4: 0xFF none, else "tlabel_%d" with the value + 1
//     user_LB      heading   versions 2-4: the lower bound first
//     user_UB      heading   versions 2-4
void list_range(Walk& w) {
  w.next("range");
  clock_reference(w, w.byte_in("clock_index"));
  const bool upper_first = w.version <= 1;
  if (!upper_first) {
    unsigned tlabel = w.byte("cur_tlabel");
    if (tlabel == kNoLastTlabel) {
      w.says("No last tlabel");
    } else {
      w.says("tlabel_%u", tlabel + 1);
    }
  }
  w.next(upper_first ? "user_UB" : "user_LB");
  list_channel_rows(w, kStateCodes);
  w.next(upper_first ? "user_LB" : "user_UB");
  list_channel_rows(w, kStateCodes);
  w.set_depth(-1);
}

}  // namespace

// Trigger-words block:
//   trigger_words   heading
//     Edge          heading   channel rows, edge codes
//     Glitch        heading   channel rows, glitch codes
//     sw1 ... sw8   heading   state words
//     timeword      heading   clk_index, channel rows with state codes
// and behind it the range block.
void list_trigger_words(Walk& w, int /*analyzer*/) {
  w.next("trigger_words");
  w.push("Edge");
  list_channel_rows(w, kEdgeCodes);
  w.next("Glitch");
  list_channel_rows(w, kGlitchCodes);
  for (int n = 1; n <= kStateWords; ++n) {
    w.next("%s", kTriggerWordNames[n - 1]);
    list_state_word(w, n);
  }
  w.next("%s", kTriggerWordNames[kTimewordBit]);
  clock_reference(w, w.byte_in("clk_index"));
  w.set_depth(-1);
  list_channel_rows(w, kStateCodes);
  w.set_depth(-1);
  list_range(w);
}

}  // namespace kvfile
