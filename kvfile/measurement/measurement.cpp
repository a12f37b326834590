// Measurement block: the new and the reference measurement, each a header, six pod blocks and two
// analyzer acquisition blocks. The block has no length and no end marker; its counts say what follows.
#include <cstdio>

#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

constexpr const char* kConnectionNames[] = {"Analyzer1", "Analyzer2", "Pod not assigned", "????"};
constexpr unsigned kPodNotAssigned = 2;
constexpr const char* kSampleKinds[] = {"timing", "state", "glitch"};

// Measurement header.
//   hw_config   byte     model of the instrument
//   date_time   4 bytes  date count
void list_measurement_header(Walk& w) {
  w.push("header");
  const unsigned model = w.byte_in("hw_config");
  w.tag({Id::kModel});
  w.value_code(model, model_name(model));
  w.says("%s", model_name(model));
  w.date("date_time");
  w.tag({Id::kDate});
  w.set_depth(-1);
}

// The samples of one kind, three to a line: "sample_%d" with the number of the line's first sample, each
// sample 16 binary digits and a blank.
void list_samples(Walk& w, int n) {
  w.entries(Table::kSamples, "sample", n, 2);
}

// Pod block: one per pod, numbered 1 to 6.
//   connection         byte   0 Analyzer1, 1 Analyzer2, 2 not assigned (the block ends here), 3 on ????
//   chan_alloc         word   versions 0-2
//   timing_channels    word   version 3 and later
//   state_channels     word   version 3 and later
//   #_timing_entries   word   signed count n
//   timing_data        n words, when n is not 0
//   #_state_entries    word   and state_data as for timing
//   #_glitch_entries   word   and glitch_data as for timing
void list_pod_block(Walk& w, int pod) {
  w.next({Id::kPodBlock, pod}, "pod%d_acq_block", pod);
  unsigned connection = w.byte_in("connection", kConnectionNames);
  w.tag({Id::kConnection});
  if (connection == kPodNotAssigned) {
    w.set_depth(-1);
    return;
  }
  if (w.version <= 2) {
    w.channel_list(w.word("chan_alloc"), 0);
  } else {
    w.channel_list(w.word("timing_channels"), 0);
    w.channel_list(w.word("state_channels"), 0);
  }
  for (int k = 0; k < 3; ++k) {
    const char* kind = kSampleKinds[k];
    char name[32];
    std::snprintf(name, sizeof name, "#_%s_entries", kind);
    int n = w.sword(name);
    w.tag({Id::kSampleCount, k});
    if (n == 0) {
      w.says("Empty");
      continue;
    }
    w.says("%d", n);
    w.next({Id::kSamples, k}, "%s_data", kind);
    list_samples(w, n);
  }
  w.set_depth(-1);
}

}  // namespace

void list_measurement(Walk& w, Measurement which) {
  bool is_new = which == Measurement::kNew;
  if (!w.enter_section(is_new ? kNewMeas : kRefMeas, is_new ? w.offset_new_meas : w.offset_ref_meas,
                       is_new ? "NEW MEASUREMENT" : "REF MEASUREMENT"))
    return;
  list_measurement_header(w);
  for (int pod = 1; pod <= 6; ++pod) list_pod_block(w, pod);
  for (int analyzer = 1; analyzer <= 2; ++analyzer) list_acquisition(w, analyzer);
  w.set_depth(-1);
  w.end_section();
}

}  // namespace kvfile
