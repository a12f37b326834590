// The section listings and the record families they call, in file order. Each reads the walk's input and
// reports what it reads to the walk's consumer.
#pragma once

#include <cstdint>
#include <string>

#include "kvfile/measurement/walk.h"

namespace kvfile {

// The four sections in file order, as far as the selection lists them: the walk over the whole file.
void list_sections(Walk& w);

// File header: always read and checked; sets the file version and the section offsets.
void list_file_header(Walk& w);
// The instrument model of a configuration byte, "Unknown model" for codes of no model.
const char* model_name(unsigned code);
// The date and time of a date count (twice the seconds since 1 January 1976): "January 1, 1976 00:00:00".
std::string format_date(uint32_t count);

// Measurement blocks, each with its six pod blocks and two acquisition blocks.
enum class Measurement { kNew, kRef };
void list_measurement(Walk& w, Measurement which);
void list_acquisition(Walk& w, int analyzer);  // analyzer 1 or 2

// Settings section: its head, then the sub-blocks below in this order.
void list_settings(Walk& w);
void list_thresholds(Walk& w, int pods);

// Analyzer blocks (both, back to back), with their labels, disa block, trace definition, sequencer and
// trigger words.
void list_analyzers(Walk& w, int count);
// The parts of one analyzer block that follow its label records; `analyzer` is the block's index, 0 or 1.
void list_trace_definition(Walk& w, int analyzer);
void list_sequencer(Walk& w, int analyzer);
void list_trigger_words(Walk& w, int analyzer);

// Display and view settings.
void list_config_active_id(Walk& w);
void list_display(Walk& w);

// Format-editor state, files, trace state and options.
void list_format_state(Walk& w);
void list_files(Walk& w);
void list_trace(Walk& w);
void list_options(Walk& w);

}  // namespace kvfile
