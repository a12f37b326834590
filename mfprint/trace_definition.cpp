// Trace definition of an analyzer block: the sequence type, the stored data, the trigger position, the final
// delays, the compare modes and the state of the trace menus.
#include <cstddef>
#include <iterator>
#include <string>

#include "mfprint/analyzer_names.h"
#include "mfprint/sections.h"
#include "mfprint/time_stamp.h"
#include "mfprint/trigger_names.h"

namespace mfprint {

namespace {

constexpr const char* kSeqTypes[] = {"SEQ_PREDEF", "SEQ_USERDEF", "SEQ_RESTART", "SEQ_OFF", "????"};
constexpr unsigned kSeqOff = 0x04;  // any sequence type with this bit set is off

// By the lowest set bit of the byte.
constexpr const char* kDataStored[] = {"TIMING", "GLITCH", "STATE", "TIME+STATE", "AUTO", "????"};

constexpr const char* kTriggerPositions[] = {"BEGIN", "BEGIN + 25%",  "CENTER", "END - 25%",
                                             "END",   "USER_DEFINED", "????"};

constexpr const char* kDelayTypes[] = {"WAIT", "FILL", "COUNT", "????"};

constexpr const char* kCompareModes[] = {"OFF", "EQUAL", "NOT_EQUAL", "????"};

constexpr const char* kTraceAreas[] = {"RUN_DEFINITION", "SEQUENCE", "TRIGGERWORDS", "????"};

// Run-definition field codes, from 20 up.
constexpr unsigned kFirstRundefId = 20;
constexpr const char* kRundefIds[] = {
    "GEN_ID_ANAL",       "GEN_ID_SEQ", "GEN_ID_DATA_STORED", "GEN_ID_TRIGGER_POS", "GEN_ID_RUN_MODE",
    "GEN_ID_RUN_PARAMS", "????"};

constexpr const char* kPredefSeqs[] = {"LAST_USED",   "TIME_SEQ_1",  "TIME_SEQ_2",  "TIME_SEQ_3",
                                       "TIME_SEQ_4",  "TIME_SEQ_5",  "TIME_SEQ_6",  "TIME_SEQ_7",
                                       "STATE_SEQ_1", "STATE_SEQ_2", "STATE_SEQ_3", "STATE_SEQ_4",
                                       "STATE_SEQ_5", "STATE_SEQ_6", "STATE_SEQ_7", "????"};
constexpr unsigned kPredefNotDefined = 99;

// Sequencer field codes; 0xFFFF is the level itself, the other negative codes have no name.
constexpr const char* kSeqFieldIds[] = {
    "SEQ_ID_STORE",     "SEQ_ID_WAIT",      "SEQ_ID_IF_1",    "SEQ_ID_TIMES_1",
    "SEQ_ID_TIMEOUT_1", "SEQ_ID_GOTO_1",    "SEQ_ID_TRIG_1",  "SEQ_ID_IF_2",
    "SEQ_ID_TIMES_2",   "SEQ_ID_TIMEOUT_2", "SEQ_ID_GOTO_2",  "SEQ_ID_TRIG_2",
    "SEQ_ID_LEVEL",     "SEQ_ID_DEF_STORE", "SEQ_ID_RESTART", "????"};
constexpr unsigned kSeqIdLevel = 0xFFFF;
constexpr unsigned kDefaultLevel = 0xFFFF;  // "level" of "act": the default store or the restart

// The line types of the user-defined sequence, five characters each; the last stands for every code past it.
constexpr const char* kLineTypes[] = {" STOR", " WAIT", " IF1G", " IF1T", " TO1G", " TO1T",
                                      " IF2G", " IF2T", " TO2G", " TO2T", "  .  ", "  ?  "};
constexpr int kSeqLevels = 8;
constexpr long kLinesPerLevel = 6;

constexpr const char* kTrwActIds[] = {"TRW_ID_NAME", "TRW_ID_CLK", "TRW_ID_FORMAT", "TRW_ID_FIELD", "????"};

constexpr unsigned kNotDefined = 0xFF;  // of the trigger-word menu's bytes

constexpr unsigned kForClock = 0x10;
constexpr Flag kTlabelFlags[] = {
    {0x01, "NOT_VISIBLE"}, {0x02, "LAST"}, {0x04, "CUTOFF"}, {kForClock, "FOR_CLOCK"}, {0x20, "VALID_RANGE"}};

// The line order of the trigger-word menu: four groups of three words, then one more word.
constexpr int kLineOrderGroups = 4;
constexpr long kGroupBytes = 6;

const char* seq_type_name(unsigned type) {
  return type & kSeqOff ? "SEQ_OFF" : name_of(kSeqTypes, type);
}

const char* predef_name(unsigned code) {
  return code == kPredefNotDefined ? "NOT_DEFINED" : name_of(kPredefSeqs, code);
}

// final_delay_state and final_delay_timing, after their heading:
//   delay_type    byte     WAIT, FILL, COUNT
//   wait_value    stamp    absolute time
//   fill_value    word     "%d%%"
//   clk_count     word     decimal               (state only)
//   clk_units     byte     clocks counted        (state only)
void list_final_delay(bool state) {
  put_interp("%s", name_of(kDelayTypes, byte_field_in("delay_type")));
  time_field("wait_value");
  put_interp("%d%%", as_int16(word_field("fill_value")));
  if (state) {
    put_interp("%d", as_int16(word_field("clk_count")));
    unsigned units = byte_field("clk_units");
    put_interp("%s", "");
    for (unsigned b = 0; b < 4; ++b) {
      if ((units & (1u << b)) == 0) continue;
      put_at(kHere, "%s", kClockNames[b]);
      if (units >> (b + 1)) put_char('+');
    }
  }
  set_depth(-1);
}

// first, last and act of the user-defined sequence, after their heading:
//   level    word    "L%d" with the level + 1; for act 0xFFFF is the default store or the restart
//   line     word    decimal
//   index    word    sequencer field code     (act only)
void list_seq_position(bool act) {
  unsigned level = word_field_in("level");
  if (act && level == kDefaultLevel) {
    put_interp("default store or restart");
  } else {
    put_interp("L%d", as_int16(level) + 1);
  }
  put_interp("%d", as_int16(word_field("line")));
  if (act) {
    unsigned index = word_field("index");
    put_interp("%s", index == kSeqIdLevel ? "SEQ_ID_LEVEL" : name_of(kSeqFieldIds, index));
  }
  set_depth(-1);
}

void list_line_types() {
  for (int n = 1; n <= kSeqLevels; ++n) {
    push_name("L%d", n);
    std::string types = bytes_contents(kLinesPerLevel);
    put_interp("%s", "");
    for (char t : types) put_at(kHere, "%s", name_of(kLineTypes, static_cast<unsigned char>(t)));
    set_depth(-1);
  }
}

void put_tlabel_or_undefined(unsigned value, unsigned tlabel) {
  if (value == kNotDefined) {
    put_interp("not defined");
  } else {
    put_interp("tlabel_%u", tlabel);
  }
}

void put_decimal_or_undefined(unsigned value) {
  if (value == kNotDefined) {
    put_interp("not defined");
  } else {
    put_interp("%u", value);
  }
}

// The big-endian word at bytes i and i + 1.
unsigned word_at(const std::string& bytes, size_t i) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]) << 8) |
         static_cast<unsigned char>(bytes[i + 1]);
}

// Four groups of three one-hot words on the heading's line and three lines below it, then one word of its
// own under an empty name. The names of a group begin eleven characters apart.
void list_line_order() {
  next_name("trw_line_order");
  for (int group = 0; group < kLineOrderGroups; ++group) {
    std::string bytes = bytes_contents(kGroupBytes);
    put_interp("%-10s %-10s %s", (std::string(trigger_word_name(word_at(bytes, 0))) + ",").c_str(),
               (std::string(trigger_word_name(word_at(bytes, 2))) + ",").c_str(),
               trigger_word_name(word_at(bytes, 4)));
  }
  put_interp("%s", trigger_word_name(word_field("")));
}

// Time label, numbered from 1:
//   tlabel_%d     heading
//     flags       byte    NOT_VISIBLE, LAST, CUTOFF, FOR_CLOCK, VALID_RANGE
//     reference   byte    "clock_%d" with FOR_CLOCK set, else "label_%d", with the value + 1
//     format      byte    format name
void list_time_labels(unsigned count) {
  for (unsigned n = 1; n <= count; ++n) {
    next_name("tlabel_%u", n);
    unsigned flags = byte_field_in("flags");
    flags_interp(flags, kTlabelFlags);
    unsigned reference = byte_field("reference");
    put_interp(flags & kForClock ? "clock_%u" : "label_%u", reference + 1);
    put_interp("%s", name_of(kFormatNames, byte_field("format")));
    set_depth(-1);
  }
}

}  // namespace

// Trace block:
//   Trace                       heading
//     seq_type                  byte     SEQ_PREDEF, SEQ_USERDEF, SEQ_RESTART, SEQ_OFF (also any with 0x04)
//     data_stored               byte     by its lowest set bit
//     trigger_pos               byte     BEGIN ... USER_DEFINED
//     final_delay_state         heading  delay_type, wait_value, fill_value, clk_count, clk_units
//     final_delay_timing        heading  delay_type, wait_value, fill_value
//     time_compare              byte     OFF, EQUAL, NOT_EQUAL
//     skew                      word     "%d ns", 5 ns units
//     state_compare             byte     as time_compare
//     act_analyzer              byte     versions 0-3
//     act_trace_area            byte
//     act_rundef_id             byte     codes from 20
//     act_predef                byte
//     flagged_predef            byte
//     user_defined_seq          heading  first, last (level, line), act (level, line, index)
//     seq_line_type             heading  L1 to L8, six line types each
//     tlabel0                   byte
//     trw0                      byte
//     trw_act_id                byte
//     trw_act_line              byte
//     trw_act_tlabel            byte     counted from tlabel0
//     trw_line_order            24 bytes four groups of three one-hot words
//     (empty name)              word     one more one-hot word
//     #_tlabels                 byte     versions 2-4, then as many time labels
void list_trace_definition(int /*analyzer*/) {
  next_name("Trace");
  put_interp("%s", seq_type_name(byte_field_in("seq_type")));
  put_interp("%s", name_of(kDataStored, lowest_set_bit(byte_field("data_stored"))));
  put_interp("%s", name_of(kTriggerPositions, byte_field("trigger_pos")));

  next_name("final_delay_state");
  list_final_delay(true);
  next_name("final_delay_timing");
  list_final_delay(false);

  put_interp("%s", name_of(kCompareModes, byte_field("time_compare")));
  put_interp("%d ns", 5 * as_int16(word_field("skew")));
  put_interp("%s", name_of(kCompareModes, byte_field("state_compare")));
  if (g.version <= 3) {
    unsigned analyzer = byte_field("act_analyzer");
    put_interp("%s", analyzer < std::size(kAnalyzerNames) ? kAnalyzerNames[analyzer] : "????");
  }
  put_interp("%s", name_of(kTraceAreas, byte_field("act_trace_area")));
  unsigned rundef = byte_field("act_rundef_id");
  put_interp("%s", rundef < kFirstRundefId ? "????" : name_of(kRundefIds, rundef - kFirstRundefId));
  put_interp("%s", predef_name(byte_field("act_predef")));
  put_interp("%s", predef_name(byte_field("flagged_predef")));

  next_name("user_defined_seq");
  push_name("first");
  list_seq_position(false);
  next_name("last");
  list_seq_position(false);
  next_name("act");
  list_seq_position(true);
  set_depth(-1);

  next_name("seq_line_type");
  list_line_types();

  unsigned tlabel0 = byte_field("tlabel0");
  put_tlabel_or_undefined(tlabel0, tlabel0);
  put_decimal_or_undefined(byte_field("trw0"));
  put_interp("%s", name_of(kTrwActIds, byte_field("trw_act_id")));
  put_decimal_or_undefined(byte_field("trw_act_line"));
  unsigned act_tlabel = byte_field("trw_act_tlabel");
  put_tlabel_or_undefined(act_tlabel, tlabel0 + act_tlabel);

  list_line_order();

  if (g.version >= 2) {
    unsigned count = byte_field("#_tlabels");
    put_interp("%u", count);
    list_time_labels(count);
  }
  set_depth(-1);
}

}  // namespace mfprint
