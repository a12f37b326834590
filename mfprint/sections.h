// The section listings and the record families they call, in file order. Each reads the one input
// stream and writes the one listing through the listing writer.
#pragma once

#include <cstdint>
#include <string>

#include "mfprint/listing.h"

namespace mfprint {

// The section protocol of the measurements and the settings: returns false, having read nothing, when the
// section is not selected; otherwise switches the output on, skips to the section's offset (when not 0),
// empties the name stack and lists the title. An offset of 0 is an empty section: `write_empty` puts its
// marker on the title line, and false is returned.
bool enter_section(Section section, uint32_t offset, const char* title, void (*write_empty)());

// The four sections in file order, as far as the selection lists them: the walk over the whole file.
void list_sections();

// File header: always read and checked; sets the file version and the section offsets.
void list_file_header();
// The instrument model of a configuration byte, "Unknown model" for codes of no model.
const char* model_name(unsigned code);
// The date and time of a date count (twice the seconds since 1 January 1976): "January 1, 1976 00:00:00".
std::string format_date(uint32_t count);

// Measurement blocks, each with its six pod blocks and two acquisition blocks.
enum class Measurement { kNew, kRef };
void list_measurement(Measurement which);
void list_acquisition(int analyzer);  // analyzer 1 or 2

// Settings section: its head, then the sub-blocks below in this order.
void list_settings();
void list_thresholds(int pods);

// Analyzer blocks (both, back to back), with their labels, disa block, trace definition, sequencer and
// trigger words.
void list_analyzers(int count);
// The parts of one analyzer block that follow its label records; `analyzer` is the block's index, 0 or 1.
void list_trace_definition(int analyzer);
void list_sequencer(int analyzer);
void list_trigger_words(int analyzer);

// Display and view settings.
void list_config_active_id();
void list_display();

// Format-editor state, files, trace state and options.
void list_format_state();
void list_files();
void list_trace();
void list_options();

}  // namespace mfprint
