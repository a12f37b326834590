// Sequencer levels of an analyzer block: the global store qualification, the restart condition and the
// levels, each with its store qualification, its wait sources and two conditions.
#include <cstdio>
#include <span>

#include "mfprint/analyzer_names.h"
#include "mfprint/sections.h"
#include "mfprint/time_stamp.h"

namespace mfprint {

namespace {

constexpr const char* kStoreTypes[] = {"ANY_STATE", "NO_STATE", "SELECTIVE", "PER_LEVEL", "????"};
constexpr const char* kConditionTypes[] = {"STATE", "TIMING", "TIMEOUT", "????"};
constexpr const char* kTimewordTimings[] = {"OFF", "ON", "LESS_THAN_OR_EQUAL", "GREATER_THAN", "????"};
constexpr const char* kFollowModes[] = {"OFF", "ON", "FOLLOW_TW7", "FOLLOW_TW8", "FOLLOW_TW7_OR_TW8", "????"};
// Bits 0 to 7 of "trigger"; bits 4 and up have no name.
constexpr const char* kTriggerActions[] = {"STOP_STATE", "STOP_TIMING", "TRIG_OTHER_ANAL", "TRIG_BNC",
                                           "????"};

constexpr unsigned kWaitOtherAnal = 0x04;
constexpr unsigned kWaitBnc = 0x08;

constexpr unsigned kGotoStop = 8;
constexpr unsigned kGotoUndefined = 9;

constexpr int kListColumn = kInterpColumn + 4;  // where the names of a bit list begin, after "--> "
constexpr int kClocksPerLine = 3;
constexpr int kActionsPerLine = 2;

// A bit list begins with "--> "; a deciding byte of 0 prints "OFF".
bool begin_bit_list(unsigned byte) {
  put_interp("%s", byte == 0 ? "OFF" : "");
  return byte != 0;
}

void word_list(unsigned on_off) {
  if (!begin_bit_list(on_off)) return;
  for (unsigned b = 0; b < 8; ++b) {
    if (on_off & (1u << b)) put_at(kHere, "W%u ", b + 1);
  }
}

void true_false_list(unsigned on_off, unsigned true_false) {
  if (!begin_bit_list(on_off)) return;
  for (unsigned b = 0; b < 8; ++b) {
    if (on_off & (1u << b)) put_at(kHere, "%c%u ", true_false & (1u << b) ? 'T' : 'F', b + 1);
  }
}

void immediate_list(unsigned on_off) {
  if (!begin_bit_list(on_off)) return;
  for (unsigned b = 0; b < 4; ++b) {
    if (on_off & (1u << b)) put_at(kHere, "I%01u%01u ", 2 * b + 1, 2 * b + 2);
  }
}

// The names of the set bits among the lowest `bits`, from bit 0 up. A separator follows a name whenever a
// higher bit of the byte is set: ", ", or "," and a new line under the first name after `per_line` names.
void separated_list(unsigned byte, unsigned bits, std::span<const char* const> names, int per_line) {
  if (!begin_bit_list(byte)) return;
  int on_line = 0;
  for (unsigned b = 0; b < bits; ++b) {
    if ((byte & (1u << b)) == 0) continue;
    put_at(kHere, "%s", name_of(names, b));
    if ((byte >> (b + 1)) == 0) continue;
    if (++on_line == per_line) {
      put_at(kHere, ",\n");
      put_at(kListColumn, "%s", "");
      on_line = 0;
    } else {
      put_at(kHere, ", ");
    }
  }
}

void range_fields() {
  unsigned on_off = byte_field("rng on/off");
  put_interp("%s", on_off ? "RNG" : "OFF");
  unsigned true_false = byte_field("rng T/F");
  put_interp("%s", true_false ? "TRUE" : on_off ? "FALSE" : "OFF");
}

// Store group, after its heading:
//   type         byte   ANY_STATE, NO_STATE, SELECTIVE, PER_LEVEL
//   wrd on/off   byte   word list
//   wrd T/F      byte   true/false list of the words on
//   clk on/off   byte   clock list
//   rng on/off   byte
//   rng T/F      byte
void list_store_group() {
  put_interp("%s", name_of(kStoreTypes, byte_field_in("type")));
  unsigned words = byte_field("wrd on/off");
  word_list(words);
  true_false_list(words, byte_field("wrd T/F"));
  separated_list(byte_field("clk on/off"), 4, kClockNames, kClocksPerLine);
  range_fields();
  set_depth(-1);
}

// Condition group, after its heading:
//   type          byte    STATE, TIMING, TIMEOUT
//   wrd on/off    byte    word list
//   wrd T/F       byte    true/false list of the words on
//   imm on/off    byte    immediate-pair list
//   clk on/off    byte    clock list
//   rng on/off    byte
//   rng T/F       byte
//   time on/off   byte
//   tw7_timing    byte
//   tw8_timing    byte
//   glitch        byte
//   edge          byte
//   times         word    decimal
//   timeout       stamp   absolute time
//   trigger       byte    trigger-action list
//   goto          byte    "Goto L%d" with the level + 1, Stop, undefined
void list_condition_group() {
  put_interp("%s", name_of(kConditionTypes, byte_field_in("type")));
  unsigned words = byte_field("wrd on/off");
  word_list(words);
  true_false_list(words, byte_field("wrd T/F"));
  immediate_list(byte_field("imm on/off"));
  separated_list(byte_field("clk on/off"), 4, kClockNames, kClocksPerLine);
  range_fields();
  put_interp("%s", byte_field("time on/off") ? "TIMEWORD" : "OFF");
  put_interp("%s", name_of(kTimewordTimings, byte_field("tw7_timing")));
  put_interp("%s", name_of(kTimewordTimings, byte_field("tw8_timing")));
  put_interp("%s", name_of(kFollowModes, byte_field("glitch")));
  put_interp("%s", name_of(kFollowModes, byte_field("edge")));
  put_interp("%d", as_int16(word_field("times")));
  time_field("timeout");
  separated_list(byte_field("trigger"), 8, kTriggerActions, kActionsPerLine);
  unsigned target = byte_field("goto");
  if (target == kGotoStop) {
    put_interp("Stop");
  } else if (target == kGotoUndefined) {
    put_interp("undefined");
  } else {
    put_interp("Goto L%u", target + 1);
  }
  set_depth(-1);
}

void wait_sources(unsigned wait) {
  if (wait == 0) {
    put_interp("OFF");
    return;
  }
  put_interp("%s", "");
  if (wait & kWaitOtherAnal) put_at(kHere, "OTHER_ANAL");
  if ((wait & kWaitOtherAnal) && (wait & kWaitBnc)) put_at(kHere, ", ");
  if (wait & kWaitBnc) put_at(kHere, "BNC");
}

// Level record, numbered from 1:
//   store_level_%d   heading   store group
//   wait_level_%d    byte      0 OFF; else OTHER_ANAL (0x04), BNC (0x08)
//   if1_level_%d     heading   condition group
//   if2_level_%d     heading   condition group
void list_levels(unsigned count) {
  for (unsigned n = 1; n <= count; ++n) {
    next_name("store_level_%u", n);
    list_store_group();
    char name[32];
    std::snprintf(name, sizeof name, "wait_level_%u", n);
    wait_sources(byte_field(name));
    next_name("if1_level_%u", n);
    list_condition_group();
    next_name("if2_level_%u", n);
    list_condition_group();
  }
}

}  // namespace

// Sequence block:
//   Sequence       heading
//   #_levels       byte      versions 0-3, in place of the heading
//     global store heading   store group
//     restart      heading   condition group
//     #_levels     byte      version 4
//     levels, as many as #_levels
void list_sequencer(int /*analyzer*/) {
  next_name("Sequence");
  const bool count_first = g.version <= 3;
  unsigned levels = 0;
  if (count_first) {
    levels = byte_field("#_levels");
    put_interp("%u", levels);
  }
  push_name("global store");
  list_store_group();
  next_name("restart");
  list_condition_group();
  if (!count_first) {
    levels = byte_field("#_levels");
    put_interp("%u", levels);
  }
  list_levels(levels);
  set_depth(-1);
}

}  // namespace mfprint
