// Names of the trigger words, shared by the trace definition (the line order of the trigger-word menu) and
// the trigger-words block (the headings of the state words and the time word).
#pragma once

#include <bit>
#include <cstdint>

#include "kvfile/measurement/walk.h"

namespace kvfile {

// Indexed by the bit of a one-hot word that names the trigger word; "none" also names the word 0.
inline constexpr const char* kTriggerWordNames[] = {
    "sw1", "sw2", "sw3",      "sw4",  "sw5",    "sw6",      "sw7",     "sw8",
    "tw7", "tw8", "timeword", "edge", "glitch", "rng_high", "rng_low", "none"};

constexpr int kTimewordBit = 10;

// The number of the lowest bit that is 1; 32 for the value 0 (past every table).
inline uint32_t lowest_set_bit(unsigned value) {
  return static_cast<uint32_t>(std::countr_zero(value));
}

// The trigger word that a one-hot word names: its lowest set bit.
inline const char* trigger_word_name(unsigned word) {
  return name_of(kTriggerWordNames, lowest_set_bit(word & 0xFFFF));
}

}  // namespace kvfile
