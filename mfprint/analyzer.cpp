// Analyzer blocks: the set-up of both analyzers, back to back, each with its clocks and qualifiers, and
// its labels, trace definition, sequencer, trigger words and disa block in the order of the file version.
#include <iterator>

#include "mfprint/analyzer_names.h"
#include "mfprint/channel_rows.h"
#include "mfprint/labels.h"
#include "mfprint/sections.h"

namespace mfprint {

namespace {

constexpr Flag kAnalyzerFlags[] = {{0x01, "ANAL_ON"}, {0x02, "ANAL_SEQ_CHECK"}};

constexpr Flag kClockFlags[] = {
    {0x01, "DISA_CLOCK"},   {0x02, "POS_POLARITY"}, {0x04, "TIMING_LABEL"},
    {0x08, "STORE_TIMING"}, {0x10, "USED_BY_DISA"},
};

constexpr const char* kClockEdges[] = {"None", "Rising", "Falling", "Any", "????"};

// A clock's "channel_nr" of 96 stands for no channel.
constexpr unsigned kNoChannel = 96;

// Two bits per channel in a qualifier word.
constexpr const char* kQualifierCodes[] = {".", "H", "L", "?"};

// The pods of the set bits, pod_6 (bit 5) first; bits 6 and 7 are not looked at.
void pod_assignment_interp(unsigned pods) {
  if (pods == 0) {
    put_interp("No pods assigned");
    return;
  }
  put_interp("%s", "");
  const char* separator = "";
  for (int k = 5; k >= 0; --k) {
    if ((pods & (1u << k)) == 0) continue;
    put_at(kHere, "%s%s", separator, kPodNames[k]);
    separator = ", ";
  }
}

// Qualifier record: twelve words "chan  0- 7" to "chan 88-95", eight 2-bit channel codes each, from bits
// 15-14 down to 1-0.
void list_qualifiers(unsigned count) {
  for (unsigned q = 0; q < count; ++q) {
    if (q < std::size(kQualifierNames)) {
      next_name("%s", kQualifierNames[q]);
    } else {
      next_name("qualifier_%u", q + 1);
    }
    list_channel_rows(kQualifierCodes);
  }
}

// Clock record, "clock1" up:
//   name         string
//   flags        byte    clock flag table
//   channel_nr   byte    96: no channel
//   clock_edge   byte    clock edge table
//   on_same_as   byte    0-3 the clock name, 4 and above "None"
//   #_quals      byte
//   qualifier records, "#_quals" of them
//   one byte, not listed   versions 0-1
void list_clocks(unsigned count) {
  for (unsigned j = 0; j < count; ++j) {
    next_name("clock%u", j + 1);
    quoted_interp(string_field_in("name"));
    flags_interp(byte_field("flags"), kClockFlags);
    unsigned channel = byte_field("channel_nr");
    if (channel == kNoChannel) {
      put_interp("No channel assigned");
    } else {
      decimal_interp(channel);
    }
    put_interp("%s", name_of(kClockEdges, byte_field("clock_edge")));
    unsigned same_as = byte_field("on_same_as");
    put_interp("%s", same_as < 4 ? kClockNames[same_as] : "None");
    unsigned quals = byte_field("#_quals");
    decimal_interp(quals);
    list_qualifiers(quals);
    if (g.version <= 1) skip_bytes(1);
    set_depth(-1);
  }
}

// The option byte: 0 none, n from 1 up the options list's entry n - 1.
unsigned option_field() {
  unsigned option = byte_field("option");
  if (option == 0) {
    put_interp("No option");
  } else {
    put_interp("option_%u", option - 1);
  }
  return option;
}

// Analyzer block, "analyzer_1" or "analyzer_2":
//   name              string
//   flags             byte    analyzer flag table
//   pod_assignment    byte    bit k: pod k + 1
//   #_clocks          byte
//   #_labels          byte    versions 0-3
//   clock records, "#_clocks" of them
//   #_labels          byte    version 4
//   label records, "#_labels" of them
//   trace definition, sequencer, trigger words and range
//   disa block                versions 0-3
//   option            byte
//   disa block                version 4, when "option" is not 0
void list_analyzer_block(int analyzer) {
  next_name("%s", name_of(kAnalyzerNames, static_cast<uint32_t>(analyzer)));
  quoted_interp(string_field_in("name"));
  flags_interp(byte_field("flags"), kAnalyzerFlags);
  pod_assignment_interp(byte_field("pod_assignment"));
  unsigned clocks = byte_field("#_clocks");
  decimal_interp(clocks);
  unsigned labels = 0;
  if (g.version <= 3) {
    labels = byte_field("#_labels");
    decimal_interp(labels);
  }
  list_clocks(clocks);
  if (g.version >= 4) {
    labels = byte_field("#_labels");
    decimal_interp(labels);
  }
  list_labels(labels);
  list_trace_definition(analyzer);
  list_sequencer(analyzer);
  list_trigger_words(analyzer);
  if (g.version <= 3) {
    list_disa();
    option_field();
  } else if (option_field() != 0) {
    list_disa();
  }
  set_depth(-1);
}

}  // namespace

void list_analyzers(int count) {
  for (int i = 0; i < count; ++i) list_analyzer_block(i);
}

}  // namespace mfprint
