// Measurement block: the new and the reference measurement, each a header, six pod blocks and two
// analyzer acquisition blocks. The block has no length and no end marker; its counts say what follows.
#include <cstdio>

#include "mfprint/sections.h"

namespace mfprint {

namespace {

constexpr const char* kConnectionNames[] = {"Analyzer1", "Analyzer2", "Pod not assigned", "????"};
constexpr unsigned kPodNotAssigned = 2;
constexpr const char* kSampleKinds[] = {"timing", "state", "glitch"};

// Measurement header.
//   hw_config   byte     model of the instrument
//   date_time   4 bytes  date count
void list_measurement_header() {
  push_name("header");
  put_interp("%s", model_name(byte_field_in("hw_config")));
  put_interp("%s", format_date(long_field("date_time")).c_str());
  set_depth(-1);
}

// The samples of one kind, three to a line: "sample_%d" with the number of the line's first sample, each
// sample 16 binary digits and a blank.
void list_samples(int n) {
  entries_in_threes("sample", n, 2, [](int, uint32_t sample) {
    bits_contents(kHere, sample, 16);
    put_char(' ');
  });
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
void list_pod_block(int pod) {
  next_name("pod%d_acq_block", pod);
  unsigned connection = byte_field_in("connection");
  put_interp("%s", name_of(kConnectionNames, connection));
  if (connection == kPodNotAssigned) {
    set_depth(-1);
    return;
  }
  if (g.version <= 2) {
    chan_interp(word_field("chan_alloc"), 0);
  } else {
    chan_interp(word_field("timing_channels"), 0);
    chan_interp(word_field("state_channels"), 0);
  }
  for (const char* kind : kSampleKinds) {
    char name[32];
    std::snprintf(name, sizeof name, "#_%s_entries", kind);
    int n = as_int16(word_field(name));
    if (n == 0) {
      put_interp("Empty");
      continue;
    }
    put_interp("%d", n);
    next_name("%s_data", kind);
    list_samples(n);
  }
  set_depth(-1);
}

}  // namespace

void list_measurement(Measurement which) {
  bool is_new = which == Measurement::kNew;
  if (!enter_section(is_new ? kNewMeas : kRefMeas, is_new ? g.offset_new_meas : g.offset_ref_meas,
                     is_new ? "NEW MEASUREMENT" : "REF MEASUREMENT",
                     [] { put_at(kInterpColumn, "Empty\n\n"); }))
    return;
  list_measurement_header();
  for (int pod = 1; pod <= 6; ++pod) list_pod_block(pod);
  for (int analyzer = 1; analyzer <= 2; ++analyzer) list_acquisition(analyzer);
  set_depth(-1);
  put_char('\n');
  put_char('\n');
}

}  // namespace mfprint
