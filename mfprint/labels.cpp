// Labels of an analyzer block, with the symbols of version 4, and the disa block.
#include "mfprint/labels.h"

#include <cstdio>

#include "mfprint/analyzer_names.h"
#include "mfprint/sections.h"

namespace mfprint {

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

// Channel numbers, one signed byte each, five to an interpretation line.
void channel_numbers_interp(const std::string& channels) {
  for (size_t i = 0; i < channels.size(); ++i) {
    int channel = as_int8(static_cast<unsigned char>(channels[i]));
    if (i % 5 == 0) {
      put_at(kInterpColumn, "--> %d", channel);
    } else {
      put_at(kHere, ", %d", channel);
    }
  }
}

// Channel assignment: none for 0 channels; up to 11 channel bytes on the "chan_assign" line; from 12 up
// the masks of pods 5 down to 0, bit b of pod k standing for channel 16k + b.
void list_chan_assign(unsigned channels) {
  if (channels == 0) return;
  next_name("chan_assign");
  if (channels < kPodMaskChannels) {
    channel_numbers_interp(bytes_contents(channels));
    return;
  }
  for (int k = 5; k >= 0; --k) {
    char name[8];
    std::snprintf(name, sizeof name, "pod_%d", k);
    chan_interp(word_field_in(name), k);
    set_depth(-1);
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
void list_symbols(int count) {
  for (int j = 0; j < count; ++j) {
    next_name("symbol_%d", j + 1);
    quoted_interp(string_field_in("name"));
    unsigned flags = byte_field("flags");
    flags_interp(flags, kSymbolFlags);
    decimal_interp(byte_field("uniq"));
    if (flags & kBound2Value) {
      put_interp("%ld", as_int32(long_field("value_2")));
      if (flags & kBound2Mask) long_field("mask_2");
    }
    if (flags & kBound1Value) {
      put_interp("%ld", as_int32(long_field("value_1")));
      if (flags & kBound1Mask) long_field("mask_1");
    }
    set_depth(-1);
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
void list_symbols_part() {
  next_name("symbols");
  unsigned viewsize = byte_field_in("viewsize");
  if (viewsize == 0x40) {
    put_interp("Max");
  } else if (viewsize == 0x80) {
    put_interp("Uniq");
  } else {
    decimal_interp(viewsize);
  }
  unsigned format = byte_field("format");
  put_interp("%s", format < kSymbolFormats ? kFormatNames[format] : "????");
  decimal_interp(byte_field("max_length"));
  decimal_interp(byte_field("uniq_length"));
  decimal_interp(byte_field("max_range"));
  put_interp("%d", as_int16(word_field("symbol0")));
  int symbols = as_int16(word_field("#_symbols"));
  put_interp("%d", symbols);
  list_symbols(symbols);
  set_depth(-1);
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
void list_labels(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    next_name("label_%u", i + 1);
    quoted_interp(string_field_in("name"));
    unsigned flags = word_field("flags");
    if (g.version >= 4) {
      flags_interp(flags, kLabelFlagsV4);
    } else {
      flags_interp(flags, kLabelFlags);
    }
    unsigned channels = byte_field("#_chans");
    decimal_interp(channels);
    list_chan_assign(channels);
    put_interp("%s", name_of(kFormatNames, byte_field("format")));
    if (g.version <= 1) skip_bytes(1);
    if (g.version >= 4) list_symbols_part();
    set_depth(-1);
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
void list_disa() {
  next_name("disa");
  push_name("flags");
  unsigned low = get_byte();
  put_contents("%02x", low);
  if (low == 0) {
    put_interp("Not valid");
    set_depth(-1);
    return;
  }
  unsigned high = get_byte();
  put_at(kHere, " %02x", high);
  flags_interp(high << 8 | low, kDisaFlags);
  if (g.version >= 4) {
    unsigned switches = byte_field("#_switches");
    decimal_interp(switches);
    for (unsigned s = 1; s <= switches; ++s) {
      next_name("switch_%u", s);
      decimal_interp(byte_field_in("switch_id"));
      put_interp("%d", as_int16(word_field("switch_value")));
      set_depth(-1);
    }
  }
  unsigned clocks = byte_field("#_clocks");
  decimal_interp(clocks);
  for (unsigned c = 0; c < clocks; ++c) {
    put_interp("clock_%u", byte_field_in("clock_index") + 1);
    set_depth(-1);
  }
  unsigned labels = byte_field("#_labels");
  decimal_interp(labels);
  for (unsigned l = 0; l < labels; ++l) {
    put_interp("label_%u", byte_field_in("label_index") + 1);
    set_depth(-1);
  }
  set_depth(-1);
}

}  // namespace mfprint
