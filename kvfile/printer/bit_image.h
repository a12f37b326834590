// Bit-image printing: the raster image turned a quarter turn clockwise into printer graphics, in column
// bands (pins across the band) or raster lines (dots along the line), each finished line sent through
// PrinterSendGraphics.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kvfile/printer/printer_table.h"
#include "kvfile/raster/raster.h"

namespace kvfile {

// 0, or -1 when a line could not be sent (the printing stops there).
int print_column_bands(PrintJob& job, const kvfile::Image& image);
int print_raster_lines(PrintJob& job, const kvfile::Image& image);

// Parameters 6, 7 and 8: dots along a line, number of lines, bytes per line. 0, or -1 with a message
// when a value does not fit a parameter.
int PrinterSetGeometry(PrintJob& job, long dots, long lines, long bytes);
// Pads, codes and sends one graphics line between slots 6 and 7 (entering graphics mode first). Returns
// the line's byte count on success, -1 on failure.
long PrinterSendGraphics(PrintJob& job, std::span<const uint8_t> bytes);
// Copies the line into `buffer` with the zero bytes that pad its dots to a multiple of parameter 11, and
// sets parameters 8 and 6 to the padded size when there are any. Returns the padded count, or -1 when the
// padded size does not fit the parameters.
long PrinterPadLine(PrintJob& job, std::span<const uint8_t> bytes, std::vector<uint8_t>& buffer);
// Reverses, inverts, codes, spreads, clears and sets the line's bytes into `out`; returns the coded count.
// The job keeps the coding table it makes from its definition.
long PrinterEncodeLine(PrintJob& job, std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

}  // namespace kvfile
