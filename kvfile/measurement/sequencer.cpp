// Sequencer levels of an analyzer block: the global store qualification, the restart condition and the
// levels, each with its store qualification, its wait sources and two conditions.
#include <cstdio>
#include <span>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/time_stamp.h"

namespace kvfile {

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

// A bit list begins with "--> "; a deciding byte of 0 prints "OFF".
bool begin_bit_list(Walk& w, unsigned byte) {
  w.says("%s", byte == 0 ? "OFF" : "");
  return byte != 0;
}

void word_list(Walk& w, unsigned on_off) {
  if (!begin_bit_list(w, on_off)) return;
  for (unsigned b = 0; b < 8; ++b) {
    if (on_off & (1u << b)) w.more("W%u ", b + 1);
  }
}

void true_false_list(Walk& w, unsigned on_off, unsigned true_false) {
  if (!begin_bit_list(w, on_off)) return;
  for (unsigned b = 0; b < 8; ++b) {
    if (on_off & (1u << b)) w.more("%c%u ", true_false & (1u << b) ? 'T' : 'F', b + 1);
  }
}

void immediate_list(Walk& w, unsigned on_off) {
  if (!begin_bit_list(w, on_off)) return;
  for (unsigned b = 0; b < 4; ++b) {
    if (on_off & (1u << b)) w.more("I%01u%01u ", 2 * b + 1, 2 * b + 2);
  }
}

// The names of the set bits among the lowest `bits`, from bit 0 up, a list of the kind; "OFF" for a byte of
// 0. ", " follows a name whenever a higher bit of the byte is set.
void separated_list(Walk& w, unsigned byte, unsigned bits, std::span<const char* const> names, Words kind) {
  if (byte == 0) return w.says("OFF");
  w.list(kind);
  for (unsigned b = 0; b < bits; ++b) {
    if ((byte & (1u << b)) == 0) continue;
    w.more("%s", name_of(names, b));
    if ((byte >> (b + 1)) != 0) w.more(", ");
  }
}

void range_fields(Walk& w) {
  unsigned on_off = w.byte("rng on/off");
  w.says("%s", on_off ? "RNG" : "OFF");
  unsigned true_false = w.byte("rng T/F");
  w.says("%s", true_false ? "TRUE" : on_off ? "FALSE" : "OFF");
}

// Store group, after its heading:
//   type         byte   ANY_STATE, NO_STATE, SELECTIVE, PER_LEVEL
//   wrd on/off   byte   word list
//   wrd T/F      byte   true/false list of the words on
//   clk on/off   byte   clock list
//   rng on/off   byte
//   rng T/F      byte
void list_store_group(Walk& w) {
  w.says("%s", name_of(kStoreTypes, w.byte_in("type")));
  unsigned words = w.byte("wrd on/off");
  word_list(w, words);
  true_false_list(w, words, w.byte("wrd T/F"));
  separated_list(w, w.byte("clk on/off"), 4, kClockNames, Words::kClocks);
  range_fields(w);
  w.set_depth(-1);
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
void list_condition_group(Walk& w) {
  w.says("%s", name_of(kConditionTypes, w.byte_in("type")));
  unsigned words = w.byte("wrd on/off");
  word_list(w, words);
  true_false_list(w, words, w.byte("wrd T/F"));
  immediate_list(w, w.byte("imm on/off"));
  separated_list(w, w.byte("clk on/off"), 4, kClockNames, Words::kClocks);
  range_fields(w);
  w.says("%s", w.byte("time on/off") ? "TIMEWORD" : "OFF");
  w.says("%s", name_of(kTimewordTimings, w.byte("tw7_timing")));
  w.says("%s", name_of(kTimewordTimings, w.byte("tw8_timing")));
  w.says("%s", name_of(kFollowModes, w.byte("glitch")));
  w.says("%s", name_of(kFollowModes, w.byte("edge")));
  w.says("%d", w.sword("times"));
  w.time("timeout");
  separated_list(w, w.byte("trigger"), 8, kTriggerActions, Words::kActions);
  unsigned target = w.byte("goto");
  if (target == kGotoStop) {
    w.says("Stop");
  } else if (target == kGotoUndefined) {
    w.says("undefined");
  } else {
    w.says("Goto L%u", target + 1);
  }
  w.set_depth(-1);
}

void wait_sources(Walk& w, unsigned wait) {
  if (wait == 0) {
    w.says("OFF");
    return;
  }
  w.says("%s", "");
  if (wait & kWaitOtherAnal) w.more("OTHER_ANAL");
  if ((wait & kWaitOtherAnal) && (wait & kWaitBnc)) w.more(", ");
  if (wait & kWaitBnc) w.more("BNC");
}

// Level record, numbered from 1:
//   store_level_%d   heading   store group
//   wait_level_%d    byte      0 OFF; else OTHER_ANAL (0x04), BNC (0x08)
//   if1_level_%d     heading   condition group
//   if2_level_%d     heading   condition group
void list_levels(Walk& w, unsigned count) {
  for (unsigned n = 1; n <= count; ++n) {
    w.next("store_level_%u", n);
    list_store_group(w);
    char name[32];
    std::snprintf(name, sizeof name, "wait_level_%u", n);
    wait_sources(w, w.byte(name));
    w.next("if1_level_%u", n);
    list_condition_group(w);
    w.next("if2_level_%u", n);
    list_condition_group(w);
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
void list_sequencer(Walk& w, int /*analyzer*/) {
  w.next("Sequence");
  const bool count_first = w.version <= 3;
  unsigned levels = 0;
  if (count_first) {
    levels = w.byte("#_levels");
    w.says("%u", levels);
  }
  w.push("global store");
  list_store_group(w);
  w.next("restart");
  list_condition_group(w);
  if (!count_first) {
    levels = w.byte("#_levels");
    w.says("%u", levels);
  }
  list_levels(w, levels);
  w.set_depth(-1);
}

}  // namespace kvfile
