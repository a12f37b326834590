// Analyzer blocks: the set-up of both analyzers, back to back, each with its clocks and qualifiers, and
// its labels, trace definition, sequencer, trigger words and disa block in the order of the file version.
#include <iterator>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/channel_rows.h"
#include "kvfile/measurement/labels.h"
#include "kvfile/measurement/sections.h"

namespace kvfile {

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
void pod_assignment_interp(Walk& w, unsigned pods) {
  if (pods == 0) {
    w.says("No pods assigned");
    return;
  }
  w.says("%s", "");
  const char* separator = "";
  for (int k = 5; k >= 0; --k) {
    if ((pods & (1u << k)) == 0) continue;
    w.more("%s%s", separator, kPodNames[k]);
    separator = ", ";
  }
}

// Qualifier record: twelve words "chan  0- 7" to "chan 88-95", eight 2-bit channel codes each, from bits
// 15-14 down to 1-0.
void list_qualifiers(Walk& w, unsigned count) {
  for (unsigned q = 0; q < count; ++q) {
    if (q < std::size(kQualifierNames)) {
      w.next("%s", kQualifierNames[q]);
    } else {
      w.next("qualifier_%u", q + 1);
    }
    list_channel_rows(w, kQualifierCodes);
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
void list_clocks(Walk& w, unsigned count) {
  for (unsigned j = 0; j < count; ++j) {
    w.next("clock%u", j + 1);
    w.says_quoted(w.string_in("name"));
    w.flags(w.byte("flags"), kClockFlags);
    unsigned channel = w.byte("channel_nr");
    if (channel == kNoChannel) {
      w.says("No channel assigned");
    } else {
      w.says("%u", channel);
    }
    w.says("%s", name_of(kClockEdges, w.byte("clock_edge")));
    unsigned same_as = w.byte("on_same_as");
    w.says("%s", same_as < 4 ? kClockNames[same_as] : "None");
    unsigned quals = w.byte("#_quals");
    w.says("%u", quals);
    list_qualifiers(w, quals);
    if (w.version <= 1) w.skip(1);
    w.set_depth(-1);
  }
}

// The option byte: 0 none, n from 1 up the options list's entry n - 1.
unsigned option_field(Walk& w) {
  unsigned option = w.byte("option");
  if (option == 0) {
    w.says("No option");
  } else {
    w.says("option_%u", option - 1);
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
void list_analyzer_block(Walk& w, int analyzer) {
  w.next({Id::kAnalyzer, analyzer + 1}, "%s", name_of(kAnalyzerNames, static_cast<uint32_t>(analyzer)));
  w.says_quoted(w.string_in("name"));
  w.flags(w.byte("flags"), kAnalyzerFlags);
  pod_assignment_interp(w, w.byte("pod_assignment"));
  unsigned clocks = w.byte("#_clocks");
  w.says("%u", clocks);
  unsigned labels = 0;
  if (w.version <= 3) {
    labels = w.byte("#_labels");
    w.says("%u", labels);
  }
  list_clocks(w, clocks);
  if (w.version >= 4) {
    labels = w.byte("#_labels");
    w.says("%u", labels);
  }
  list_labels(w, labels);
  list_trace_definition(w, analyzer);
  list_sequencer(w, analyzer);
  list_trigger_words(w, analyzer);
  if (w.version <= 3) {
    list_disa(w);
    option_field(w);
  } else if (option_field(w) != 0) {
    list_disa(w);
  }
  w.set_depth(-1);
}

}  // namespace

void list_analyzers(Walk& w, int count) {
  for (int i = 0; i < count; ++i) list_analyzer_block(w, i);
}

}  // namespace kvfile
