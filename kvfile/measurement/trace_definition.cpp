// Trace definition of an analyzer block: the sequence type, the stored data, the trigger position, the final
// delays, the compare modes and the state of the trace menus.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/time_stamp.h"
#include "kvfile/measurement/trigger_names.h"

namespace kvfile {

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
void list_final_delay(Walk& w, bool state) {
  w.says("%s", name_of(kDelayTypes, w.byte_in("delay_type")));
  w.time("wait_value");
  w.says("%d%%", w.sword("fill_value"));
  if (state) {
    w.says("%d", w.sword("clk_count"));
    unsigned units = w.byte("clk_units");
    w.says("%s", "");
    for (unsigned b = 0; b < 4; ++b) {
      if ((units & (1u << b)) == 0) continue;
      w.more("%s", kClockNames[b]);
      if (units >> (b + 1)) w.more("+");
    }
  }
  w.set_depth(-1);
}

// first, last and act of the user-defined sequence, after their heading:
//   level    word    "L%d" with the level + 1; for act 0xFFFF is the default store or the restart
//   line     word    decimal
//   index    word    sequencer field code     (act only)
void list_seq_position(Walk& w, bool act) {
  unsigned level = w.word_in("level");
  if (act && level == kDefaultLevel) {
    w.says("default store or restart");
  } else {
    w.says("L%d", as_int16(level) + 1);
  }
  w.says("%d", w.sword("line"));
  if (act) {
    unsigned index = w.word("index");
    w.says("%s", index == kSeqIdLevel ? "SEQ_ID_LEVEL" : name_of(kSeqFieldIds, index));
  }
  w.set_depth(-1);
}

void list_line_types(Walk& w) {
  for (int n = 1; n <= kSeqLevels; ++n) {
    w.push("L%d", n);
    w.begin_group();
    std::string types = w.get_bytes(kLinesPerLevel);
    w.says("%s", "");
    for (char t : types) w.more("%s", name_of(kLineTypes, static_cast<unsigned char>(t)));
    w.set_depth(-1);
  }
}

void put_tlabel_or_undefined(Walk& w, unsigned value, unsigned tlabel) {
  if (value == kNotDefined) {
    w.says("not defined");
  } else {
    w.says("tlabel_%u", tlabel);
  }
}

void put_decimal_or_undefined(Walk& w, unsigned value) {
  if (value == kNotDefined) {
    w.says("not defined");
  } else {
    w.says("%u", value);
  }
}

// The big-endian word at bytes i and i + 1.
unsigned word_at(const std::string& bytes, size_t i) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]) << 8) |
         static_cast<unsigned char>(bytes[i + 1]);
}

// Four groups of three one-hot words on the heading's line and three lines below it, then one word of its
// own under an empty name. The names of a group begin eleven characters apart.
void list_line_order(Walk& w) {
  w.next({Id::kLineOrder}, "trw_line_order");
  std::vector<int32_t> words;
  for (int group = 0; group < kLineOrderGroups; ++group) {
    w.begin_group();
    std::string bytes = w.get_bytes(kGroupBytes);
    for (size_t i = 0; i < 6; i += 2) words.push_back(static_cast<int32_t>(word_at(bytes, i)));
    w.says("%-10s %-10s %s", (std::string(trigger_word_name(word_at(bytes, 0))) + ",").c_str(),
           (std::string(trigger_word_name(word_at(bytes, 2))) + ",").c_str(),
           trigger_word_name(word_at(bytes, 4)));
  }
  w.value_numbers(words, false);
  w.says("%s", trigger_word_name(w.word("")));
}

// Time label, numbered from 1:
//   tlabel_%d     heading
//     flags       byte    NOT_VISIBLE, LAST, CUTOFF, FOR_CLOCK, VALID_RANGE
//     reference   byte    "clock_%d" with FOR_CLOCK set, else "label_%d", with the value + 1
//     format      byte    format name
void list_time_labels(Walk& w, unsigned count) {
  for (unsigned n = 1; n <= count; ++n) {
    w.next("tlabel_%u", n);
    unsigned flags = w.byte_in("flags");
    w.flags(flags, kTlabelFlags);
    unsigned reference = w.byte("reference");
    w.says(flags & kForClock ? "clock_%u" : "label_%u", reference + 1);
    w.says("%s", name_of(kFormatNames, w.byte("format")));
    w.set_depth(-1);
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
void list_trace_definition(Walk& w, int /*analyzer*/) {
  w.next("Trace");
  w.says("%s", seq_type_name(w.byte_in("seq_type")));
  w.says("%s", name_of(kDataStored, lowest_set_bit(w.byte("data_stored"))));
  w.says("%s", name_of(kTriggerPositions, w.byte("trigger_pos")));

  w.next("final_delay_state");
  list_final_delay(w, true);
  w.next("final_delay_timing");
  list_final_delay(w, false);

  w.says("%s", name_of(kCompareModes, w.byte("time_compare")));
  w.says("%d ns", 5 * w.sword("skew"));
  w.says("%s", name_of(kCompareModes, w.byte("state_compare")));
  if (w.version <= 3) {
    unsigned analyzer = w.byte("act_analyzer");
    w.says("%s", analyzer < std::size(kAnalyzerNames) ? kAnalyzerNames[analyzer] : "????");
  }
  w.says("%s", name_of(kTraceAreas, w.byte("act_trace_area")));
  unsigned rundef = w.byte("act_rundef_id");
  w.says("%s", rundef < kFirstRundefId ? "????" : name_of(kRundefIds, rundef - kFirstRundefId));
  w.says("%s", predef_name(w.byte("act_predef")));
  w.says("%s", predef_name(w.byte("flagged_predef")));

  w.next("user_defined_seq");
  w.push("first");
  list_seq_position(w, false);
  w.next("last");
  list_seq_position(w, false);
  w.next("act");
  list_seq_position(w, true);
  w.set_depth(-1);

  w.next("seq_line_type");
  list_line_types(w);

  unsigned tlabel0 = w.byte("tlabel0");
  put_tlabel_or_undefined(w, tlabel0, tlabel0);
  put_decimal_or_undefined(w, w.byte("trw0"));
  w.says("%s", name_of(kTrwActIds, w.byte("trw_act_id")));
  put_decimal_or_undefined(w, w.byte("trw_act_line"));
  unsigned act_tlabel = w.byte("trw_act_tlabel");
  put_tlabel_or_undefined(w, act_tlabel, tlabel0 + act_tlabel);

  list_line_order(w);

  if (w.version >= 2) {
    unsigned count = w.byte("#_tlabels");
    w.says("%u", count);
    list_time_labels(w, count);
  }
  w.set_depth(-1);
}

}  // namespace kvfile
