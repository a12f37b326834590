// Settings section: its head (system settings, channel delays, thresholds), then the sub-blocks in file
// order: both analyzer blocks, the display and view settings, the format-editor state, files, trace state
// and options.
#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

constexpr Flag kSysFlags[] = {
    {0x01, "AUTO_REPEAT"},    {0x02, "AUTO_REPEAT_ENABLED"}, {0x04, "PANEL_LOCKED"},
    {0x08, "SCREEN_BLANKED"}, {0x10, "CALIBRATION_FAILED"},
};

constexpr const char* kThresholdTypes[] = {"TTL", "ECL", "VAR", "AUTO", "????"};

// A user threshold: tenths of a volt, the bytes from 128 up negative.
void voltage_interp(Walk& w, unsigned v) {
  w.value_signed(as_int8(v));
  if (v < 128) {
    w.says("%u.%u V", v / 10, v % 10);
  } else {
    unsigned m = (256 - v) % 128;
    w.says("-%u.%u V", m / 10, m % 10);
  }
}

// The repeat time is a count of seconds; from a minute up the hours, minutes and seconds follow.
void repeat_time_interp(Walk& w, uint32_t seconds) {
  w.says("%lu s", static_cast<unsigned long>(seconds));
  if (seconds >= 60) {
    w.more(" (%02lu:%02lu:%02lu)", static_cast<unsigned long>(seconds / 3600),
           static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
  }
}

// Channel delays, files of version 1 and later: one byte per channel, 96 channels in six groups of 16.
void list_channel_delays(Walk& w) {
  w.next("channel_delays");
  for (int first = 0; first < 96; first += 16) {
    w.push({Id::kChannelDelays, first / 16}, "chan %2d-%2d", first, first + 15);
    w.get_bytes(16);
    w.set_depth(-1);
  }
}

}  // namespace

// Head of the settings section:
//   sys_flags         byte      sys flag table
//   sys_repeat_time   long      seconds
//   channel_delays    96 bytes  versions 1-4, six groups "chan %2d-%2d" of 16
//   pod_1 ... pod_6   thresholds, see list_thresholds
void list_settings(Walk& w) {
  if (!w.enter_section(kSettings, w.offset_settings, "SETTINGS")) return;
  w.flags(w.byte_in("sys_flags"), kSysFlags);
  repeat_time_interp(w, w.u32("sys_repeat_time"));
  if (w.version >= 1) list_channel_delays(w);
  list_thresholds(w, 6);
  list_analyzers(w, 2);
  list_config_active_id(w);
  list_display(w);
  list_format_state(w);
  list_files(w);
  list_trace(w);
  list_options(w);
  w.end_section();
}

// Thresholds of one pod: a record for channels 00-07, then one for 08-15.
//   type         byte  threshold type table
//   auto_value   byte  versions 0-3
//   udef_value   byte  tenths of a volt, signed
void list_thresholds(Walk& w, int pods) {
  for (int k = 0; k < pods; ++k) {
    w.next("%s", name_of(kPodNames, static_cast<uint32_t>(k)));
    w.push("threshold");
    for (int first = 0; first < 16; first += 8) {
      w.push("%02d-%02d", first, first + 7);
      w.byte_in("type", kThresholdTypes);
      if (w.version <= 3) w.byte("auto_value");
      voltage_interp(w, w.byte("udef_value"));
      w.set_depth(-2);
    }
    w.set_depth(-1);
  }
}

}  // namespace kvfile
