// Labels of an analyzer block, with the symbols of version 4, and the disa block.
#include "kvfile/measurement/labels.h"

#include <cstdio>
#include <vector>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

constexpr Flag kLabelFlags[] = {
    {0x0001, "DISA_LABEL"},        {0x0002, "POS_POLARITY"},     {0x0004, "TIMING_LABEL"},
    {0x0008, "STORE_TIMING_DATA"}, {0x0010, "VALID_FOR_CLOCK1"}, {0x0020, "VALID_FOR_CLOCK2"},
    {0x0040, "VALID_FOR_CLOCK3"},  {0x0080, "VALID_FOR_CLOCK4"}, {0x0800, "USED_BY_DISA"},
};

// Version 4 adds HAS_RANGE_SYMBOLS.
constexpr Flag kLabelFlagsV4[] = {
    {0x0001, "DISA_LABEL"},        {0x0002, "POS_POLARITY"},     {0x0004, "TIMING_LABEL"},
    {0x0008, "STORE_TIMING_DATA"}, {0x0010, "VALID_FOR_CLOCK1"}, {0x0020, "VALID_FOR_CLOCK2"},
    {0x0040, "VALID_FOR_CLOCK3"},  {0x0080, "VALID_FOR_CLOCK4"}, {0x0100, "HAS_RANGE_SYMBOLS"},
    {0x0800, "USED_BY_DISA"},
};

constexpr unsigned kBound2Value = 0x10;
constexpr unsigned kBound2Mask = 0x20;
constexpr unsigned kBound1Value = 0x40;
constexpr unsigned kBound1Mask = 0x80;

constexpr Flag kSymbolFlags[] = {
    {0x01, "SYM_RANGE"},
    {0x02, "BOUND1_IS_REFERENCE"},
    {0x04, "GENERATED_BY_DISA"},
    {0x08, "USED_BY_DISA"},
    {kBound2Value, "BOUND2_VALUE_SAVED"},
    {kBound2Mask, "BOUND2_MASK_SAVED"},
    {kBound1Value, "BOUND1_VALUE_SAVED"},
    {kBound1Mask, "BOUND1_MASK_SAVED"},
};

constexpr Flag kDisaFlags[] = {{0x0001, "VALID"}, {0x0100, "SHOW_DATA_TRANSFERS"}, {0x0200, "BUS_MODE"}};

// From 12 channels up a label stores six pod masks instead of the channel numbers.
constexpr unsigned kPodMaskChannels = 12;

// The symbol table's own format knows the codes up to "Ascii".
constexpr unsigned kSymbolFormats = 5;

// Channel numbers, one signed byte each.
void channel_numbers_interp(Walk& w, const std::string& channels) {
  std::vector<int32_t> numbers;
  w.list(Words::kChannelNumbers);
  for (size_t i = 0; i < channels.size(); ++i) {
    int channel = as_int8(static_cast<unsigned char>(channels[i]));
    numbers.push_back(channel);
    w.more(i == 0 ? "%d" : ", %d", channel);
  }
  w.value_numbers(numbers, true);
}

// Channel assignment: none for 0 channels; up to 11 channel bytes on the "chan_assign" line; from 12 up
// the masks of pods 5 down to 0, bit b of pod k standing for channel 16k + b.
void list_chan_assign(Walk& w, unsigned channels) {
  if (channels == 0) return;
  w.next({Id::kLabelChannels}, "chan_assign");
  if (channels < kPodMaskChannels) {
    w.begin_group();
    channel_numbers_interp(w, w.get_bytes(static_cast<long>(channels)));
    return;
  }
  for (int k = 5; k >= 0; --k) {
    char name[8];
    std::snprintf(name, sizeof name, "pod_%d", k);
    w.channel_list(w.word_in(name), k);
    w.tag({Id::kLabelChannels, k});
    w.set_depth(-1);
  }
}

// Symbol record, "symbol_1" up:
//   name      string
//   flags     byte   symbol flag table
//   uniq      byte
//   value_2   long   flags 0x10
//   mask_2    long   flags 0x10 and 0x20
//   value_1   long   flags 0x40
//   mask_1    long   flags 0x40 and 0x80
void list_symbols(Walk& w, int count) {
  for (int j = 0; j < count; ++j) {
    w.next("symbol_%d", j + 1);
    w.says_quoted(w.string_in("name"));
    unsigned flags = w.byte("flags");
    w.flags(flags, kSymbolFlags);
    w.says("%u", w.byte("uniq"));
    if (flags & kBound2Value) {
      w.says("%ld", w.s32("value_2"));
      if (flags & kBound2Mask) w.u32("mask_2");
    }
    if (flags & kBound1Value) {
      w.says("%ld", w.s32("value_1"));
      if (flags & kBound1Mask) w.u32("mask_1");
    }
    w.set_depth(-1);
  }
}

// Symbols part of a label, version 4:
//   viewsize      byte   0x40 "Max", 0x80 "Uniq", else decimal
//   format        byte   format names up to "Ascii"
//   max_length    byte
//   uniq_length   byte
//   max_range     byte
//   symbol0       word   signed
//   #_symbols     word   signed
//   symbol records, "#_symbols" of them
void list_symbols_part(Walk& w) {
  w.next("symbols");
  unsigned viewsize = w.byte_in("viewsize");
  if (viewsize == 0x40) {
    w.says("Max");
  } else if (viewsize == 0x80) {
    w.says("Uniq");
  } else {
    w.says("%u", viewsize);
  }
  unsigned format = w.byte("format");
  w.says("%s", format < kSymbolFormats ? kFormatNames[format] : "????");
  w.says("%u", w.byte("max_length"));
  w.says("%u", w.byte("uniq_length"));
  w.says("%u", w.byte("max_range"));
  w.says("%d", w.sword("symbol0"));
  int symbols = w.sword("#_symbols");
  w.says("%d", symbols);
  list_symbols(w, symbols);
  w.set_depth(-1);
}

}  // namespace

// Label record, "label_1" up:
//   name          string
//   flags         word     label flag table of the version
//   #_chans       byte
//   chan_assign   1-11 channel bytes, or from 12 channels six pod words "pod_5" to "pod_0"
//   format        byte     format names
//   one byte, not listed   versions 0-1
//   symbols part           version 4
void list_labels(Walk& w, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    w.next({Id::kLabel, static_cast<int>(i + 1)}, "label_%u", i + 1);
    w.says_quoted(w.string_in("name"));
    w.tag({Id::kLabelName});
    unsigned flags = w.word("flags");
    if (w.version >= 4) {
      w.flags(flags, kLabelFlagsV4);
    } else {
      w.flags(flags, kLabelFlags);
    }
    unsigned channels = w.byte("#_chans");
    w.says("%u", channels);
    list_chan_assign(w, channels);
    w.says("%s", name_of(kFormatNames, w.byte("format")));
    if (w.version <= 1) w.skip(1);
    if (w.version >= 4) list_symbols_part(w);
    w.set_depth(-1);
  }
}

// Disa block:
//   flags          byte   0: not valid, the block ends here
//                  byte   the flag word's high byte
//   #_switches     byte   version 4
//   switch_1 up:   switch_id byte, switch_value word (signed)
//   #_clocks       byte
//   clock_index    byte   each: an index of the analyzer's clocks
//   #_labels       byte
//   label_index    byte   each: an index of the analyzer's labels
void list_disa(Walk& w) {
  w.next("disa");
  w.push({Id::kDisaFlags}, "flags");
  unsigned low = w.get_byte();
  if (low == 0) {
    w.says("Not valid");
    w.set_depth(-1);
    return;
  }
  unsigned high = w.get_byte();
  w.value_unsigned(high << 8 | low);
  w.flags(high << 8 | low, kDisaFlags);
  if (w.version >= 4) {
    unsigned switches = w.byte("#_switches");
    w.says("%u", switches);
    for (unsigned s = 1; s <= switches; ++s) {
      w.next("switch_%u", s);
      w.says("%u", w.byte_in("switch_id"));
      w.says("%d", w.sword("switch_value"));
      w.set_depth(-1);
    }
  }
  unsigned clocks = w.byte("#_clocks");
  w.says("%u", clocks);
  for (unsigned c = 0; c < clocks; ++c) {
    w.says("clock_%u", w.byte_in("clock_index") + 1);
    w.set_depth(-1);
  }
  unsigned labels = w.byte("#_labels");
  w.says("%u", labels);
  for (unsigned l = 0; l < labels; ++l) {
    w.says("label_%u", w.byte_in("label_index") + 1);
    w.set_depth(-1);
  }
  w.set_depth(-1);
}

}  // namespace kvfile
