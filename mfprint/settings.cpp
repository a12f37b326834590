// Settings section: its head (system settings, channel delays, thresholds), then the sub-blocks in file
// order: both analyzer blocks, the display and view settings, the format-editor state, files, trace state
// and options.
#include "mfprint/analyzer_names.h"
#include "mfprint/sections.h"

namespace mfprint {

namespace {

constexpr Flag kSysFlags[] = {
    {0x01, "AUTO_REPEAT"},    {0x02, "AUTO_REPEAT_ENABLED"}, {0x04, "PANEL_LOCKED"},
    {0x08, "SCREEN_BLANKED"}, {0x10, "CALIBRATION_FAILED"},
};

constexpr const char* kThresholdTypes[] = {"TTL", "ECL", "VAR", "AUTO", "????"};

// A user threshold: tenths of a volt, the bytes from 128 up negative.
void voltage_interp(unsigned v) {
  if (v < 128) {
    put_interp("%u.%u V", v / 10, v % 10);
  } else {
    unsigned m = (256 - v) % 128;
    put_interp("-%u.%u V", m / 10, m % 10);
  }
}

// The repeat time is a count of seconds; from a minute up the hours, minutes and seconds follow.
void repeat_time_interp(uint32_t seconds) {
  put_interp("%lu s", static_cast<unsigned long>(seconds));
  if (seconds >= 60) {
    put_at(kHere, " (%02lu:%02lu:%02lu)", static_cast<unsigned long>(seconds / 3600),
           static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
  }
}

// Channel delays, files of version 1 and later: one byte per channel, 96 channels in six groups of 16.
void list_channel_delays() {
  next_name("channel_delays");
  for (int first = 0; first < 96; first += 16) {
    push_name("chan %2d-%2d", first, first + 15);
    put_contents("%02x", get_byte());
    for (int i = 1; i < 16; ++i) put_at(kHere, " %02x", get_byte());
    set_depth(-1);
  }
}

}  // namespace

// Head of the settings section:
//   sys_flags         byte      sys flag table
//   sys_repeat_time   long      seconds
//   channel_delays    96 bytes  versions 1-4, six groups "chan %2d-%2d" of 16
//   pod_1 ... pod_6   thresholds, see list_thresholds
void list_settings() {
  if (!enter_section(kSettings, g.offset_settings, "SETTINGS", [] { put_contents("--> Empty\n\n"); })) return;
  flags_interp(byte_field_in("sys_flags"), kSysFlags);
  repeat_time_interp(long_field("sys_repeat_time"));
  if (g.version >= 1) list_channel_delays();
  list_thresholds(6);
  list_analyzers(2);
  list_config_active_id();
  list_display();
  list_format_state();
  list_files();
  list_trace();
  list_options();
  put_char('\n');
  put_char('\n');
}

// Thresholds of one pod: a record for channels 00-07, then one for 08-15.
//   type         byte  threshold type table
//   auto_value   byte  versions 0-3
//   udef_value   byte  tenths of a volt, signed
void list_thresholds(int pods) {
  for (int k = 0; k < pods; ++k) {
    next_name("%s", name_of(kPodNames, static_cast<uint32_t>(k)));
    push_name("threshold");
    for (int first = 0; first < 16; first += 8) {
      push_name("%02d-%02d", first, first + 7);
      put_interp("%s", name_of(kThresholdTypes, byte_field_in("type")));
      if (g.version <= 3) byte_field("auto_value");
      voltage_interp(byte_field("udef_value"));
      set_depth(-2);
    }
    set_depth(-1);
  }
}

}  // namespace mfprint
