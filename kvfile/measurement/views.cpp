// Views of the display: the view records, their list and wave parts and the labels of each.
#include "kvfile/measurement/views.h"

#include <cstdint>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/time_stamp.h"
#include "kvfile/measurement/walk.h"

namespace kvfile {

namespace {

// View flags of versions 0 to 3, 24 bits.
constexpr Flag kViewFlags[] = {{0x00000001, "ACTIVE"},         {0x00000002, "LINKED_TO_DISPLAY"},
                               {0x00000004, "DISPLAYED"},      {0x00000008, "ACCUMULATE"},
                               {0x00000100, "X/Y_NAME_SHOWN"}, {0x00000200, "R_NAME_SHOWN"},
                               {0x00000400, "S_NAME_SHOWN"},   {0x00000800, "T_NAME_SHOWN"},
                               {0x00001000, "DISA_ON"},        {0x00002000, "AT_SAMPLE"},
                               {0x00004000, "MASKING_ON"},     {0x00010000, "SHOW_LEVELS"},
                               {0x00020000, "LIST_OLD_INFO"},  {0x00040000, "YSCALED"}};
// Views of version 4 carry 16 flag bits: the rows up to MASKING_ON.
constexpr std::span<const Flag> kViewFlags16{kViewFlags, 11};

// The fourth entry stands for every value from 3 on.
constexpr const char* kSourceNames[] = {"New", "Ref", "Comp", "???"};

// The active item of a view, searched by value.
struct IdName {
  unsigned value;
  const char* name;
};
constexpr IdName kIdView[] = {
    {0, "ID_VIEW_ANAL"},         {1, "ID_VIEW_SRC"},          {2, "ID_VIEW_TYPE"},
    {3, "ID_VIEW_DIV"},          {6, "ID_VIEW_MODE"},         {7, "ID_VIEW_XPOS"},
    {8, "ID_VIEW_YPOS"},         {9, "ID_VIEW_RPOS"},         {10, "ID_VIEW_SPOS"},
    {11, "ID_VIEW_RS"},          {12, "ID_VIEW_SPEC"},        {13, "ID_VIEW_VALUEAT"},
    {14, "ID_VIEW_YSCALE"},      {30, "ID_VIEW_WLABEL_NAME"}, {40, "ID_VIEW_WLABEL_CHAN"},
    {45, "ID_VIEW_WLABEL_MIN"},  {46, "ID_VIEW_WLABEL_MAX"},  {50, "ID_VIEW_LLABEL_NAME"},
    {60, "ID_VIEW_LLABEL_BASE"}, {65, "ID_VIEW_LLABEL_FIND"}, {68, "ID_VIEW_LLABEL_MASK"},
    {70, "ID_VIEW_DISA"},        {71, "ID_VIEW_DISAMODE"}};

const char* id_view_name(unsigned value) {
  for (const IdName& row : kIdView) {
    if (row.value == value) return row.name;
  }
  return "????";
}

// Version 4 names the dial objects 0 to 7; older versions know only 0 to 5.
constexpr const char* kDialObjectNames[] = {"X_CURSOR", "Y_CURSOR", "R_CURSOR", "S_CURSOR",
                                            "T/DIV",    "S/DIV",    "R-S",      "????"};
constexpr unsigned kDialObjectsBefore4 = 6;

constexpr const char* kDialModeNames[] = {"SCROLL", "EDGE",   "DIVISIONS",  "PAGES", "LEVELS",
                                          "FIND",   "GLITCH", "DIFFERENCE", "EQUAL", "????"};

constexpr const char* kValueAtNames[] = {"X_POS", "R_POS", "S_POS", "TRIGGER", "AUTO", "????"};

// The column of a list label; the eighth entry stands for every value from 7 on.
constexpr const char* kColumnTypeNames[] = {"NOT_DEFINED", "LABEL", "STATE_CLOCK", "TIME_STAMP",
                                            "DISA_INSTR",  "LEVEL", "TIME_CLOCK",  "????"};
constexpr unsigned kTypeLabel = 1;
constexpr unsigned kTypeStateClock = 2;
constexpr unsigned kTypeTimeClock = 6;

constexpr Flag kWaveLabelFlags[] = {
    {0x00000001, "FOR_CLOCK"}, {0x00000002, "HAS_VALUE"}, {0x00000004, "GRAPH_REQUIRED"}};
constexpr unsigned kForClock = 0x01;

constexpr unsigned kBusChannel = 96;

constexpr unsigned kSampleNrUndef = 0x7FFF;
constexpr unsigned kSampleNrInvalid = 0x7FFE;

// A view of number mod 4 of 0 or 1 shows waves, of 2 or 3 a list.
bool is_wave_view(unsigned number) {
  return number % 4 < 2;
}

// Six words of 96 channel bits, channels 95-80 first: "ch %2d-%2d" lines of "b" and 16 digits.
void channel_words(Walk& w) {
  for (int low = 80; low >= 0; low -= 16) {
    w.push({Id::kViewChannels, low / 16}, "ch %2d-%2d", low + 15, low);
    w.get_word();
    w.set_depth(-1);
  }
}

// The label records of the two parts, listed where the parts end.
void list_labels(Walk& w, int count);
void wave_labels(Walk& w, int count);

}  // namespace

void dial_object_interp(Walk& w, unsigned value) {
  w.says("%s", w.version < 4 && value >= kDialObjectsBefore4 ? "????" : name_of(kDialObjectNames, value));
}

void dial_mode_interp(Walk& w, unsigned value) {
  w.says("%s", name_of(kDialModeNames, value));
}

// Words from 0x8000 on are negative: '-' and (65536 - word) mod 32768, so 0x8000 shows as -0.
void sample_nr_interp(Walk& w, unsigned word) {
  w.value_signed(as_int16(word));
  if (word == kSampleNrUndef) {
    w.says("SAMPLE_NR_UNDEF");
  } else if (word == kSampleNrInvalid) {
    w.says("SAMPLE_NR_INVALID");
  } else if ((word & 0x8000) == 0) {
    w.says("%s", "");
    w.more("%d", static_cast<int>(word));
  } else {
    w.says("%s", "");
    w.more("-%d", static_cast<int>((65536 - word) % 32768));
  }
}

// Bytes from 0x80 on are negative: '-' and (256 - byte) mod 128, so 0x80 shows as -0.
void occur_interp(Walk& w, unsigned byte) {
  w.value_signed(as_int8(byte));
  w.says("%s", "");
  if ((byte & 0x80) == 0) {
    w.more("%d", static_cast<int>(byte));
  } else {
    w.more("-%d", static_cast<int>((256 - byte) % 128));
  }
}

// View record, "view_nr" at depth 2 and its fields at depth 3:
//   view_nr        byte       "view_%d (%s)": number + 1, wave_view or list_view by number mod 4
//   flags          u24/word   24 bits in versions 0-3, 16 bits in version 4
//   source         byte       New, Ref, Comp
//   active_id      byte       ID_VIEW name
//   active_label   byte       "%d"
//   first_label    byte       version 3 only
//   list or wave part
void list_views(Walk& w, int count) {
  for (int k = 0; k < count; ++k) {
    unsigned number = w.byte("view_nr");
    bool wave = is_wave_view(number);
    w.says("view_%d (%s)", static_cast<int>(number) + 1, wave ? "wave_view" : "list_view");
    if (w.version <= 3) {
      w.flags(w.u24_in("flags"), kViewFlags);
    } else {
      // The word widens with its sign; no row tests a bit above 15.
      w.flags(static_cast<uint32_t>(as_int16(w.word_in("flags"))), kViewFlags16);
    }
    unsigned source = w.byte("source");
    w.says("%s", name_of(kSourceNames, source));
    unsigned active = w.byte("active_id");
    w.says("%s", id_view_name(active));
    w.byte_number("active_label");
    if (w.version == 3) w.byte_number("first_label");
    if (wave) {
      wave_view_part(w);
    } else {
      list_view_part(w);
    }
    w.set_depth(-1);
  }
}

// List view part, at depth 3:
//   Ypos_time Rpos_time Spos_time                 stamps   relative times
//   Ypos_sample Rpos_sample Spos_sample           words    versions 3-4, sample numbers
//   Ypos_occur Rpos_occur Spos_occur Trig_occur   bytes    versions 3-4, occurrences
//   dial_object dial_mode                         bytes
//   first_label                                   byte     version 4
//   #_labels                                      byte     the number of list label records that follow
void list_view_part(Walk& w) {
  w.rel_time("Ypos_time");
  w.rel_time("Rpos_time");
  w.rel_time("Spos_time");
  if (w.version >= 3) {
    for (const char* name : {"Ypos_sample", "Rpos_sample", "Spos_sample"}) sample_nr_interp(w, w.word(name));
    for (const char* name : {"Ypos_occur", "Rpos_occur", "Spos_occur", "Trig_occur"}) {
      occur_interp(w, w.byte(name));
    }
  }
  dial_object_interp(w, w.byte("dial_object"));
  dial_mode_interp(w, w.byte("dial_mode"));
  if (w.version >= 4) w.byte_number("first_label");
  unsigned labels = w.byte("#_labels");
  w.says("%d", static_cast<int>(labels));
  list_labels(w, static_cast<int>(labels));
}

namespace {

// List label record, "list_label_%d" at depth 3 and its fields at depth 4:
//   format                 byte       Binary ... Symbolic
//   type                   byte       the column's kind
//   Reference              byte       type 1 only: "label_%d" with the value + 1
//   reference              byte       types 2 and 6 only: "clock_%d" with the value + 1
//   find_pattern
//     values               6 words    channels 95-80 first, each "b" and 16 digits
//     dont_care            6 words    the same
void list_labels(Walk& w, int count) {
  for (int k = 1; k <= count; ++k) {
    w.next("list_label_%d", k);
    unsigned format = w.byte_in("format");
    w.says("%s", name_of(kFormatNames, format));
    unsigned type = w.byte("type");
    w.says("%s", name_of(kColumnTypeNames, type));
    if (type == kTypeLabel) {
      w.says("label_%d", static_cast<int>(w.byte("Reference")) + 1);
    } else if (type == kTypeStateClock || type == kTypeTimeClock) {
      w.says("clock_%d", static_cast<int>(w.byte("reference")) + 1);
    }
    w.next("find_pattern");
    w.push("values");
    channel_words(w);
    w.next("dont_care");
    channel_words(w);
    w.set_depth(-1);
    w.set_depth(-1);
  }
}

}  // namespace

// Wave view part, at depth 3:
//   T/div                                      stamp    absolute time
//   Xpos_time Rpos_time Spos_time              stamps   relative times
//   S/div                                      word     versions 3-4, "%d"
//   Xpos_sample Rpos_sample Spos_sample        words    versions 3-4, sample numbers
//   Yscale                                     byte     "%d"
//   dial_object dial_mode                      bytes
//   value_at                                   byte     X_POS, R_POS, S_POS, TRIGGER, AUTO
//   first_label                                byte     version 4
//   #_labels                                   byte     the number of wave label records that follow
void wave_view_part(Walk& w) {
  w.time("T/div");
  w.rel_time("Xpos_time");
  w.rel_time("Rpos_time");
  w.rel_time("Spos_time");
  if (w.version >= 3) {
    w.says("%d", w.sword("S/div"));
    for (const char* name : {"Xpos_sample", "Rpos_sample", "Spos_sample"}) sample_nr_interp(w, w.word(name));
  }
  w.byte_number("Yscale");
  dial_object_interp(w, w.byte("dial_object"));
  dial_mode_interp(w, w.byte("dial_mode"));
  unsigned value_at = w.byte("value_at");
  w.says("%s", name_of(kValueAtNames, value_at));
  if (w.version >= 4) w.byte_number("first_label");
  unsigned labels = w.byte("#_labels");
  w.says("%d", static_cast<int>(labels));
  wave_labels(w, static_cast<int>(labels));
}

namespace {

// Wave label record, "wave_label_%d" at depth 3 and its fields at depth 4:
//   flags       byte   FOR_CLOCK, HAS_VALUE, GRAPH_REQUIRED
//   Reference   byte   "clock_%d" with FOR_CLOCK, else "label_%d", with the value + 1
//   channel     byte   "Bus" for 96, else "%d"
//   min_graph   long   versions 3-4, "%ld"
//   max_graph   long   versions 3-4, "%ld"
void wave_labels(Walk& w, int count) {
  for (int k = 1; k <= count; ++k) {
    w.next("wave_label_%d", k);
    unsigned flags = w.byte_in("flags");
    w.flags(flags, kWaveLabelFlags);
    unsigned reference = w.byte("Reference");
    w.says((flags & kForClock) != 0 ? "clock_%d" : "label_%d", static_cast<int>(reference) + 1);
    unsigned channel = w.byte("channel");
    if (channel == kBusChannel) {
      w.says("Bus");
    } else {
      w.says("%d", static_cast<int>(channel));
    }
    if (w.version >= 3) {
      w.says("%ld", w.s32("min_graph"));
      w.says("%ld", w.s32("max_graph"));
    }
    w.set_depth(-1);
  }
}

}  // namespace

}  // namespace kvfile
