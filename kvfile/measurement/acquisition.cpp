// Analyzer acquisition block: one per analyzer at the end of each measurement block.
#include <cstdio>
#include <vector>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/time_stamp.h"

namespace kvfile {

namespace {

constexpr const char* kAcqModeNames[] = {"TIMING", "STATE", "GLITCH", "State & Timing", "OFF", "????"};
constexpr unsigned kModeOff = 4;
constexpr unsigned kNoChannel = 96;
constexpr unsigned kQualifierNotUsed = 4;
constexpr const char* kStatusKinds[] = {"timing", "state"};
constexpr size_t kWholeStamp = 8;  // bytes of a stamp in files of versions 0 to 2

// Opens a level below the top of the name stack without a line of its own: the field printers that follow
// (each replacing the top level) list their fields one level deeper.
void open_level(Walk& w) {
  w.set_depth(w.depth() + 2);
}

// Qualifier settings: four per analyzer.
//   clock_number   byte     0-3 clock_1 to clock_4, 4 not used (the record ends here), 5 and above ????
//   chan_alloc     6 words  chan 95-80 down to chan 15- 0, one bit per channel
//   chan_level     6 words  the same channels
void list_qualifier(Walk& w, int q) {
  w.next("qual%d_settings", q);
  unsigned clock = w.byte_in("clock_number");
  if (clock == kQualifierNotUsed) {
    w.says("Qualifier not used");
  } else {
    w.says("%s", name_of(kClockNames, clock));
    w.next("chan_alloc");
    for (int k = 5; k >= 0; --k) {
      w.push({Id::kQualChannels, k}, "chan %2d-%2d", 16 * k + 15, 16 * k);
      unsigned word = w.get_word();
      w.channel_list(word, k);
      w.set_depth(-1);
    }
    w.next("chan_level");
    for (int k = 5; k >= 0; --k) {
      w.push({Id::kQualLevels, k}, "chan %2d-%2d", 16 * k + 15, 16 * k);
      w.get_word();
      w.set_depth(-1);
    }
  }
  w.set_depth(-1);
}

// One stamp of a table whose stamps share their first bytes as a prefix (versions 0 to 2): the entry holds
// the other 8 - p bytes, and the prefix and the entry together are the stamp.
void prefixed_stamp_field(Walk& w, const char* name, const std::vector<unsigned char>& prefix) {
  w.next("%s", name);
  RawStamp entry;
  entry.length = kWholeStamp - prefix.size();
  for (size_t i = 0; i < entry.length; ++i) entry.bytes[i] = static_cast<unsigned char>(w.get_byte());
  RawStamp whole;
  whole.length = kWholeStamp;
  for (size_t i = 0; i < prefix.size(); ++i) whole.bytes[i] = prefix[i];
  for (size_t i = 0; i < entry.length; ++i) whole.bytes[prefix.size() + i] = entry.bytes[i];
  TimeValue value;
  decode_stamp(whole, w.version, true, value);
  w.value_time(value, true);
  w.says("%s", time_text(value, &kTimeOrigin).c_str());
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
void list_acq_status(Walk& w, int which, bool state) {
  w.next({Id::kAcqStatus, which}, "%s_acq_status", kStatusKinds[which]);
  int n = w.sword_in("#_status_codes");
  if (n == 0) {
    w.says("Empty");
    w.set_depth(-1);
    return;
  }
  w.says("%d", n);

  bool byte_entries = state && w.version >= 3;
  w.next({Id::kStatusTable}, "status_table");
  w.entries(Table::kStatusCodes, "status", n, byte_entries ? 1 : 2);

  std::vector<unsigned char> prefix;
  if (w.version <= 2) {
    unsigned p = w.byte("lth_prefix");
    if (p == 0) {
      w.says("No time stamp prefix");
    } else {
      w.says("%d", static_cast<int>(p));
      if (p > kWholeStamp) {
        w.fail_input(true, "Bad time stamp prefix");
      }
      w.next({Id::kStampPrefix}, "stamp_prefix");
      for (unsigned k = 0; k < p; ++k) prefix.push_back(static_cast<unsigned char>(w.get_byte()));
    }
  }

  w.next({Id::kStampTable}, "stamp_table");
  open_level(w);
  for (int i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "stamp_%d", i);
    if (prefix.empty()) {
      w.rel_time(name);
    } else {
      prefixed_stamp_field(w, name, prefix);
    }
  }
  w.set_depth(-1);

  if (w.version <= 2) {
    w.rel_time("start_time");
    w.rel_time("last_time");
    w.rel_time("end_time");
  }
  w.rel_time("trigger_time");
  if (w.version >= 3) {
    w.says("%d", w.sword("trigger_smpnr"));
    w.tag({Id::kTriggerSample});
    w.says("%d", w.sword("#_meas_samples"));
    w.tag({Id::kMeasuredSamples});
  }
  w.set_depth(-1);
}

}  // namespace

// Analyzer acquisition block, "anal1_acq_block" and "anal2_acq_block".
//   acq_mode            byte   TIMING, STATE, GLITCH, State & Timing, OFF (the block ends here), ????
//   clock_1_channel     byte   96 = no channel assigned; the same for clock_2 to clock_4
//   qual1_settings      four qualifier settings
//   timing_acq_status   acquisition status
//   state_acq_status    acquisition status
void list_acquisition(Walk& w, int analyzer) {
  w.next({Id::kAcquisition, analyzer}, "anal%d_acq_block", analyzer);
  unsigned mode = w.byte_in("acq_mode", kAcqModeNames);
  w.tag({Id::kAcqMode});
  if (mode == kModeOff) {
    w.set_depth(-1);
    return;
  }
  for (const char* clock : std::span(kClockNames).first(4)) {
    char name[32];
    std::snprintf(name, sizeof name, "%s_channel", clock);
    unsigned channel = w.byte(name);
    if (channel == kNoChannel) {
      w.says("No channel assigned");
    } else {
      w.says("%d", static_cast<int>(channel));
    }
  }
  for (int q = 1; q <= 4; ++q) list_qualifier(w, q);
  list_acq_status(w, 0, false);
  list_acq_status(w, 1, true);
  w.set_depth(-1);
}

}  // namespace kvfile
