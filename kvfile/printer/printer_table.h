// The printer definition: eleven command slots holding token strings in one shared pool, twelve
// parameters and four flags, filled by a medium's set-up and read by the token language and bit-image
// printing. Also the open, mode and close of the printer, and the media list.
//
//   slot 0   sent by PrinterOpen: initialise the printer
//   slot 1   sent by PrinterClose, after graphics mode is left: finish the page
//   slot 2   entering graphics mode (before the first graphics line)
//   slot 3   leaving graphics mode (at close)
//   slot 6   before the data of every graphics line (line header)
//   slot 7   after the data of every graphics line (line trailer)
//   slot 8   after every graphics line: advance the paper or end the line
//
//   param 0  dots per graphics byte (1 to 8)           param 8   bytes per graphics line (PAR8)
//   param 1  bits cleared in every graphics byte       param 9   dot mode, 1 or 2
//   param 2  bits set in every graphics byte           param 10  coding: 0 binary, 1 hex "0-9a-f",
//   param 3  bit positions the dots are spread over              2 hex "0-9A-F"
//   param 6  dots along a graphics line (PAR6)         param 11  dots of a line padded to a multiple of it
//   param 7  number of graphics lines, in dots (PAR7)
//
//   flag 0   reverse the dot bits of every byte        flag 2    print light grey (value 1) as white
//   flag 1   raster lines instead of column bands      flag 3    invert the dot bits of every byte
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

namespace kvfile {

using Token = uint16_t;

constexpr int kSlots = 11;
constexpr int kParams = 12;
constexpr int kFlags = 4;
constexpr size_t kPoolSize = 256;

// Where a slot's string lies in the pool; start -1 means the slot holds no string.
struct Slot {
  long start = -1;
  long count = 0;
};

struct PrinterDefinition {
  std::array<Slot, kSlots> slots{};
  std::vector<Token> pool;  // at most kPoolSize tokens, the slots' strings one after another
  std::array<int16_t, kParams> params{};
  std::array<uint8_t, kFlags> flags{};
};

enum class PrinterMode { kIdle, kGraphics };

// The coding of every graphics byte value under the definition's parameters 0, 1, 2, 3, 10 and flags 0
// and 3: the bytes (one, or two characters) that a line byte becomes. Bit-image printing makes it from the
// definition when it first codes a line, and again when those parameters have changed.
struct LineCoding {
  std::array<int, 7> key{-1};  // the parameters and flags it was made for
  int width = 1;               // coded bytes per line byte
  bool identity = false;       // every byte stays as it is
  std::array<std::array<uint8_t, 2>, 256> coded{};
};

// One print job: the printer's definition, where its bytes and messages go, and its state. Every
// operation of the engine is handed the job it works on, so that jobs (in threads, or one after another)
// share nothing.
struct PrintJob {
  // A fresh printer on these streams: empty definition (PrinterReset), closed, idle.
  PrintJob(std::ostream& printer, std::ostream& messages);

  PrinterDefinition def;
  std::ostream& out;
  std::ostream& err;
  bool open = false;
  PrinterMode mode = PrinterMode::kIdle;
  bool handed_on = false;     // the stream has taken the job's first bytes (flushed)
  std::vector<uint8_t> pad;   // the graphics line being padded
  std::vector<uint8_t> code;  // the graphics line being coded
  LineCoding coding;          // the line coding of the definition, as last made
};

inline int printer_param(const PrintJob& job, int number) {
  return job.def.params[static_cast<size_t>(number)];
}
inline bool printer_flag(const PrintJob& job, int number) {
  return job.def.flags[static_cast<size_t>(number)] != 0;
}

// Every slot to nothing, the pool emptied, every flag on (0xFF), every parameter 0.
void PrinterReset(PrintJob& job);
// PrinterReset, then the default definition that every medium starts from.
void PrinterDefaults(PrintJob& job);
// 0, -1 for a number above 11, -4 for a value the parameter does not accept.
int PrinterSetParam(PrintJob& job, int number, long value);
void PrinterSetFlag(PrintJob& job, int number, uint8_t value);

// Sends slot 0; 0 or -1.
int PrinterOpen(PrintJob& job);
// Sends slot 3 when graphics mode is left, slot 2 when it is entered; 0 or -1 (the mode then stays).
int PrinterSetMode(PrintJob& job, PrinterMode mode);
// Leaves graphics mode, sends slot 1 and flushes the printer stream; 0 or -1.
int PrinterClose(PrintJob& job);

// A row of the media list: its name and its set-up (none for the screen).
struct Medium {
  const char* name;
  void (*set_up)(PrintJob& job);
};

std::span<const Medium> media();
const Medium* find_medium(std::string_view name);

}  // namespace kvfile
