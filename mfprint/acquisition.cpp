// Analyzer acquisition block: one per analyzer at the end of each measurement block.
#include <cstdio>
#include <vector>

#include "mfprint/analyzer_names.h"
#include "mfprint/sections.h"
#include "mfprint/time_stamp.h"

namespace mfprint {

namespace {

constexpr const char* kAcqModeNames[] = {"TIMING", "STATE", "GLITCH", "State & Timing", "OFF", "????"};
constexpr unsigned kModeOff = 4;
constexpr unsigned kNoChannel = 96;
constexpr unsigned kQualifierNotUsed = 4;
constexpr const char* kStatusKinds[] = {"timing", "state"};
constexpr size_t kWholeStamp = 8;  // bytes of a stamp in files of versions 0 to 2

// Opens a level below the top of the name stack without a line of its own: the field printers that follow
// (each replacing the top level) list their fields one level deeper.
void open_level() {
  set_depth(g.depth + 2);
}

// Qualifier settings: four per analyzer.
//   clock_number   byte     0-3 clock_1 to clock_4, 4 not used (the record ends here), 5 and above ????
//   chan_alloc     6 words  chan 95-80 down to chan 15- 0, one bit per channel
//   chan_level     6 words  the same channels
void list_qualifier(int q) {
  next_name("qual%d_settings", q);
  unsigned clock = byte_field_in("clock_number");
  if (clock == kQualifierNotUsed) {
    put_interp("Qualifier not used");
  } else {
    put_interp("%s", name_of(kClockNames, clock));
    next_name("chan_alloc");
    for (int k = 5; k >= 0; --k) {
      push_name("chan %2d-%2d", 16 * k + 15, 16 * k);
      unsigned word = get_word();
      bits_contents(kContentsColumn, word, 16);
      chan_interp(word, k);
      set_depth(-1);
    }
    next_name("chan_level");
    for (int k = 5; k >= 0; --k) {
      push_name("chan %2d-%2d", 16 * k + 15, 16 * k);
      bits_contents(kContentsColumn, get_word(), 16);
      set_depth(-1);
    }
  }
  set_depth(-1);
}

// One stamp of a table whose stamps share their first bytes as a prefix (versions 0 to 2): the entry holds
// the other 8 - p bytes, and the prefix and the entry together are the stamp.
void prefixed_stamp_field(const char* name, const std::vector<unsigned char>& prefix) {
  next_name("%s", name);
  RawStamp entry;
  entry.length = kWholeStamp - prefix.size();
  for (size_t i = 0; i < entry.length; ++i) entry.bytes[i] = static_cast<unsigned char>(get_byte());
  stamp_contents(entry);
  RawStamp whole;
  whole.length = kWholeStamp;
  for (size_t i = 0; i < prefix.size(); ++i) whole.bytes[i] = prefix[i];
  for (size_t i = 0; i < entry.length; ++i) whole.bytes[prefix.size() + i] = entry.bytes[i];
  TimeValue value;
  decode_stamp(whole, true, value);
  put_interp("%s", "");
  put_time(kHere, value, &kTimeOrigin);
}

// Acquisition status: "timing", then "state".
//   #_status_codes       word, signed   n; the record ends here when 0
//   status_table         n entries      words; "state" entries are bytes from version 3 on
//   lth_prefix           byte           p, versions 0-2
//   stamp_prefix         p bytes        versions 0-2, p not 0
//   stamp_table          n stamps       each 8 - p bytes in versions 0-2
//   start_time           stamp          versions 0-2
//   last_time            stamp          versions 0-2
//   end_time             stamp          versions 0-2
//   trigger_time         stamp
//   trigger_smpnr        word           version 3 and later
//   #_meas_samples       word           version 3 and later
void list_acq_status(const char* kind, bool state) {
  next_name("%s_acq_status", kind);
  int n = as_int16(word_field_in("#_status_codes"));
  if (n == 0) {
    put_interp("Empty");
    set_depth(-1);
    return;
  }
  put_interp("%d", n);

  // Three entries to a line, at the columns 28, 45 and 62.
  static constexpr int kEntryEnds[] = {45, 62, 0};
  bool byte_entries = state && g.version >= 3;
  next_name("status_table");
  entries_in_threes("status", n, byte_entries ? 1 : 2, [byte_entries](int j, uint32_t code) {
    bits_contents(kHere, code, byte_entries ? 8 : 16);
    put_at(kEntryEnds[j], "%s", "");
  });

  std::vector<unsigned char> prefix;
  if (g.version <= 2) {
    unsigned p = byte_field("lth_prefix");
    if (p == 0) {
      put_interp("No time stamp prefix");
    } else {
      put_interp("%d", static_cast<int>(p));
      if (p > kWholeStamp) {
        put_char('\n');
        fatal(false, "%s : Bad time stamp prefix", g.input_name.c_str());
      }
      next_name("stamp_prefix");
      put_at(kContentsColumn, "%s", "");
      for (unsigned k = 0; k < p; ++k) {
        prefix.push_back(static_cast<unsigned char>(get_byte()));
        put_at(kHere, "%02x ", prefix.back());
      }
    }
  }

  next_name("stamp_table");
  open_level();
  for (int i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "stamp_%d", i);
    if (prefix.empty()) {
      rel_time_field(name);
    } else {
      prefixed_stamp_field(name, prefix);
    }
  }
  set_depth(-1);

  if (g.version <= 2) {
    rel_time_field("start_time");
    rel_time_field("last_time");
    rel_time_field("end_time");
  }
  rel_time_field("trigger_time");
  if (g.version >= 3) {
    put_interp("%d", as_int16(word_field("trigger_smpnr")));
    put_interp("%d", as_int16(word_field("#_meas_samples")));
  }
  set_depth(-1);
}

}  // namespace

// Analyzer acquisition block, "anal1_acq_block" and "anal2_acq_block".
//   acq_mode            byte   TIMING, STATE, GLITCH, State & Timing, OFF (the block ends here), ????
//   clock_1_channel     byte   96 = no channel assigned; the same for clock_2 to clock_4
//   qual1_settings      four qualifier settings
//   timing_acq_status   acquisition status
//   state_acq_status    acquisition status
void list_acquisition(int analyzer) {
  next_name("anal%d_acq_block", analyzer);
  unsigned mode = byte_field_in("acq_mode");
  put_interp("%s", name_of(kAcqModeNames, mode));
  if (mode == kModeOff) {
    set_depth(-1);
    return;
  }
  for (const char* clock : std::span(kClockNames).first(4)) {
    char name[32];
    std::snprintf(name, sizeof name, "%s_channel", clock);
    unsigned channel = byte_field(name);
    if (channel == kNoChannel) {
      put_interp("No channel assigned");
    } else {
      put_interp("%d", static_cast<int>(channel));
    }
  }
  for (int q = 1; q <= 4; ++q) list_qualifier(q);
  list_acq_status(kStatusKinds[0], false);
  list_acq_status(kStatusKinds[1], true);
  set_depth(-1);
}

}  // namespace mfprint
