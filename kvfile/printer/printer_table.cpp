// The printer definition and its operations, every medium's set-up, and the open, mode and close of the
// printer.
#include "kvfile/printer/printer_table.h"

#include <ostream>

#include "kvfile/printer/token_language.h"

namespace kvfile {

// The job keeps references to both streams, so they must outlive it. The reset is needed here
// because the member initialisers would leave the flags at 0, while a fresh definition has them
// on.
PrintJob::PrintJob(std::ostream& printer, std::ostream& messages) : out(printer), err(messages) {
  PrinterReset(*this);
}

// Touches only the definition: the streams, the open state and the mode stay as they are.
void PrinterReset(PrintJob& job) {
  PrinterDefinition& def = job.def;
  def.slots.fill(Slot{});
  def.pool.clear();
  def.flags.fill(0xFF);
  // Written directly, since PrinterSetParam would refuse 0 for parameters 0, 3 and 11, whose
  // ranges start at 1.
  def.params.fill(0);
}

namespace {

void set_com(PrintJob& job, int slot, std::initializer_list<TokenPiece> pieces) {
  const std::vector<Token> tokens = token_string(pieces);
  PrinterSetCom(job, slot, tokens);
}

void set_empty(PrintJob& job, int slot) {
  PrinterSetCom(job, slot, {});
}

// The values each parameter accepts; parameters 4 to 9 take any 16-bit value.
struct ParamRange {
  // Both ends belong to the range.
  long low;
  long high;
};
// Indexed by parameter number, so the order of the rows matters. Every bound fits 16 bits, which
// makes the narrowing in PrinterSetParam lossless.
constexpr ParamRange kParamRanges[kParams] = {
    {1, 8},    // 0 dots per graphics byte
    {0, 255},  // 1 bits cleared
    {0, 255},  // 2 bits set
    {1, 255},  // 3 bit-position mask
    {-32768, 32767}, {-32768, 32767}, {-32768, 32767},
    {-32768, 32767}, {-32768, 32767}, {-32768, 32767},  // 9 dot mode
    {0, 2},                                             // 10 coding
    {1, 64},                                            // 11 line padding
};

// PostScript prologue of Postscript_75dpi: the image scaled to 24/25 of a point per dot, turned by the
// image matrix, 2 bits per sample read as hexadecimal lines (138 tokens).
void set_postscript_prologue_75dpi(PrintJob& job) {
  // The factor 24/25 is 72/75, points per inch over dots per inch: 600 dots become 576 points, or
  // 8 inches. The negative height in the matrix puts the first graphics line at the top. Each
  // readhexstring call fills a string of PAR8 bytes, one graphics line, so the data must be coded
  // as hexadecimal.
  set_com(job, 2,
          {"%!",
           LF,  //
           "/sc {24 mul 25 div} def",
           LF,  //
           "54 60 translate",
           LF,  //
           DEC,
           PAR6,
           " sc ",
           DEC,
           PAR7,
           " sc scale",
           LF,  //
           DEC,
           PAR6,
           " ",
           DEC,
           PAR7,
           " 2 [",
           DEC,
           PAR6,
           " 0 0 ",
           DEC,
           PAR7,  //
           " neg 0 ",
           DEC,
           PAR7,
           "]",
           LF,  //
           "{currentfile ",
           DEC,
           PAR8,
           " string readhexstring pop}",
           LF,  //
           "image",
           LF});
}

// Postscript_150dpi: twice the dots at half the scale, 1 bit per sample (144 tokens).
void set_postscript_prologue_150dpi(PrintJob& job) {
  // Only the printed size is halved: 1200 dots give 600, then 576 points. The image operator and
  // its matrix still need the full dot counts, so PAR6 and PAR7 stand there undivided.
  set_com(job, 2,
          {"%!",
           LF,  //
           "/sc {24 mul 25 div} def",
           LF,  //
           "54 60 translate",
           LF,  //
           DEC,
           DIV,
           PAR6,
           IMM,
           2,
           " sc ",
           DEC,
           DIV,
           PAR7,
           IMM,
           2,
           " sc scale",
           LF,  //
           DEC,
           PAR6,
           " ",
           DEC,
           PAR7,
           " 1 [",
           DEC,
           PAR6,
           " 0 0 ",
           DEC,
           PAR7,  //
           " neg 0 ",
           DEC,
           PAR7,
           "]",
           LF,  //
           "{currentfile ",
           DEC,
           PAR8,
           " string readhexstring pop}",
           LF,  //
           "image",
           LF});
}

// Like every set-up here, it calls PrinterDefaults first, because that call wipes the whole
// definition; what follows are this printer's differences.
void set_up_citoh1550(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 2, {ESC, "P", ESC, ">", ESC, "T16"});
  set_com(job, 3, {ESC, "N", ESC, "A", ESC, "<"});
  set_com(job, 6, {ESC, "S", DEC4, PAR8});
  set_com(job, 8, {CR, LF});
  PrinterSetFlag(job, 0, 1);
}

// Emptying slot 1 drops the default form feed at close.
void set_up_diconix150(PrintJob& job) {
  PrinterDefaults(job);
  set_empty(job, 1);
}

void set_up_epson_fx85_120dpi(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 1, {CR, LF, FF});
}

void set_up_epson_fx85_144dpi(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 0, {ESC, "x", 0x01});
  set_com(job, 1, {CR, LF, FF});
  set_com(job, 6, {ESC, "$(", NUL, ESC, "*", 0x07, LO, PAR8, HI, PAR8});
}

// Each raster row carries its own byte count, for example ESC "*b300W" for 300 bytes, so slot 8 is
// emptied to keep the default paper advance out of the raster data. At close the form feed goes
// before the reset. HalcyonK7 shares this set-up.
void set_up_hp_laserjet_ii(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 0, {ESC, "E"});
  set_com(job, 1, {FF, ESC, "E"});
  set_com(job, 2, {ESC, "*p277x75Y", ESC, "*p277x150Y", ESC, "*t150R", ESC, "*r1A"});
  set_com(job, 3, {ESC, "*rB"});
  set_com(job, 6, {ESC, "*b", DEC, PAR8, "W"});
  set_empty(job, 8);
  PrinterSetFlag(job, 1, 1);
}

// Differs from the LaserJet set-up only in slot 2: another resolution and no cursor moves.
void set_up_hp_paintjet(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 0, {ESC, "E"});
  set_com(job, 1, {FF, ESC, "E"});
  set_com(job, 2, {ESC, "*t180R", ESC, "*r1A"});
  set_com(job, 3, {ESC, "*rB"});
  set_com(job, 6, {ESC, "*b", DEC, PAR8, "W"});
  set_empty(job, 8);
  PrinterSetFlag(job, 1, 1);
}

void set_up_hp_thinkjet(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 0, {ESC, 0x40});
  set_com(job, 1, {ESC, 0x40});
  set_com(job, 2, {ESC, "A", 0x08});
  set_com(job, 8, {CR, LF});
}

// Six dots go into the low bits of each byte (mask 63), bit 128 is cleared and bit 64 set, so
// coded bytes run from 64 for no dots to 127 for all six.
void set_up_halcyon_j3(PrintJob& job) {
  PrinterDefaults(job);
  set_com(job, 1, {LF, LF, CR, LF, CR, LF});
  set_com(job, 2, {ESC, "[28h"});
  set_com(job, 3, {ESC, "[28l"});
  set_empty(job, 6);
  set_com(job, 8, {LF});
  PrinterSetParam(job, 0, 6);
  PrinterSetParam(job, 1, 128);
  PrinterSetParam(job, 2, 64);
  PrinterSetParam(job, 3, 63);
  PrinterSetFlag(job, 0, 1);
  PrinterSetFlag(job, 1, 1);
}

void set_up_postscript_75dpi(PrintJob& job) {
  PrinterDefaults(job);
  set_postscript_prologue_75dpi(job);
  set_com(job, 3, {"showpage", LF});
  set_empty(job, 6);
  set_com(job, 8, {LF});
  PrinterSetParam(job, 9, 2);
  PrinterSetParam(job, 10, 1);
  PrinterSetFlag(job, 1, 1);
  PrinterSetFlag(job, 2, 0);
  // A PostScript grey sample of 0 is black, whereas a set dot bit means ink, hence the inversion.
  PrinterSetFlag(job, 3, 1);
}

void set_up_postscript_150dpi(PrintJob& job) {
  PrinterDefaults(job);
  set_postscript_prologue_150dpi(job);
  set_com(job, 3, {"showpage", LF});
  set_empty(job, 6);
  set_com(job, 8, {LF});
  PrinterSetParam(job, 10, 1);
  PrinterSetFlag(job, 1, 1);
  PrinterSetFlag(job, 3, 1);
}

void set_up_talaris1200(PrintJob& job) {
  PrinterDefaults(job);
  set_empty(job, 1);
  set_com(job, 2,
          {"^PY^-", LF, "^ION^-", LF, "^ISYNTAX0X010", LF, "^F^IT0300", LF, "^IJ0150", LF, "^IP0202", LF,
           "^P", DEC4, PAR6, LF});
  set_com(job, 3, {"^G", LF, "^,^PN^-"});
  set_empty(job, 6);
  set_com(job, 8, {LF});
  PrinterSetParam(job, 10, 2);
  // Pads a line to a multiple of 16 dots: 1001 dots become 1008, which is 126 bytes at 8 dots
  // each.
  PrinterSetParam(job, 11, 16);
  PrinterSetFlag(job, 1, 1);
}

// In the order of the listing in the usage message.
constexpr Medium kMedia[] = {
    {"Citoh1550", set_up_citoh1550},
    {"Diconix150", set_up_diconix150},
    {"EpsonFX85_120dpi", set_up_epson_fx85_120dpi},
    {"EpsonFX85_144dpi", set_up_epson_fx85_144dpi},
    {"HPLaserJetII", set_up_hp_laserjet_ii},
    {"HPPaintJet", set_up_hp_paintjet},
    {"HPThinkJet", set_up_hp_thinkjet},
    {"HalcyonJ3", set_up_halcyon_j3},
    {"HalcyonK7", set_up_hp_laserjet_ii},
    {"Postscript_75dpi", set_up_postscript_75dpi},
    {"Postscript_150dpi", set_up_postscript_150dpi},
    {"Talaris1200", set_up_talaris1200},
    {"Screen", nullptr},
};

}  // namespace

// Slots 4, 5, 9 and 10 and parameters 4 to 8 keep their reset state. All four flags are set
// explicitly because the reset leaves them on.
void PrinterDefaults(PrintJob& job) {
  PrinterReset(job);
  set_empty(job, 0);
  set_com(job, 1, {FF});
  set_empty(job, 2);
  set_empty(job, 3);
  // The byte count goes out low byte first: 960 is 3 * 256 + 192, so 192 and then 3.
  set_com(job, 6, {ESC, "L", LO, PAR8, HI, PAR8});
  set_empty(job, 7);
  set_com(job, 8, {ESC, "J", 0x18, CR});
  PrinterSetParam(job, 0, 8);
  PrinterSetParam(job, 1, 0);
  PrinterSetParam(job, 2, 0);
  PrinterSetParam(job, 3, 255);
  PrinterSetParam(job, 9, 1);
  PrinterSetParam(job, 10, 0);
  PrinterSetParam(job, 11, 1);
  PrinterSetFlag(job, 0, 0);
  PrinterSetFlag(job, 1, 0);
  PrinterSetFlag(job, 2, 1);
  PrinterSetFlag(job, 3, 0);
}

// The range is tested on the long before narrowing: 40000 for parameter 6 gives -4 instead of
// wrapping to -25536. A refused value leaves the old one in place.
int PrinterSetParam(PrintJob& job, int number, long value) {
  if (number < 0 || number >= kParams) return -1;
  const ParamRange& range = kParamRanges[number];
  if (value < range.low || value > range.high) return -4;
  job.def.params[static_cast<size_t>(number)] = static_cast<int16_t>(value);
  return 0;
}

// A number out of range is ignored.
void PrinterSetFlag(PrintJob& job, int number, uint8_t value) {
  if (number >= 0 && number < kFlags) job.def.flags[static_cast<size_t>(number)] = value;
}

// When slot 0 fails, the job is marked closed again, so a later PrinterClose does not send slot 1.
int PrinterOpen(PrintJob& job) {
  job.open = true;
  if (PrinterSendCommand(job, 0) != 0) {
    job.open = false;
    job.err << "PrinterOpen () 2 failed\n";
    return -1;
  }
  return 0;
}

// Asking for the current mode sends nothing, so callers may ask before every line. The mode
// changes only after the command succeeds, so a failed switch can be tried again.
int PrinterSetMode(PrintJob& job, PrinterMode mode) {
  if (mode == job.mode) return 0;
  const int slot = mode == PrinterMode::kGraphics ? 2 : 3;
  if (PrinterSendCommand(job, slot) != 0) return -1;
  job.mode = mode;
  return 0;
}

// The job's last bytes are handed on here: a stream that cannot take them fails the close (a stream that
// failed before has had its message already).
int PrinterClose(PrintJob& job) {
  // Slot 3 must precede slot 1, so that graphics have ended before the page is finished; if it
  // fails, slot 1 is skipped.
  int status = PrinterSetMode(job, PrinterMode::kIdle);
  if (job.open && status == 0) status = PrinterSendCommand(job, 1);
  // Cleared even after a failure, so a second close does not send slot 1 again.
  job.open = false;
  std::ostream& out = job.out;
  if (out.good() && !out.flush()) {
    job.err << "PrinterClose : PrinterWrite\n";
    status = -1;
  }
  return status == 0 ? 0 : -1;
}

std::span<const Medium> media() {
  return kMedia;
}

// The match is exact, including case; an unknown name gives nullptr. "Screen" is found but has a
// null set_up, which must be checked before calling it.
const Medium* find_medium(std::string_view name) {
  for (const Medium& m : kMedia) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

}  // namespace kvfile
