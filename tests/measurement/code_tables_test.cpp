// The long code tables of the listing, each checked whole: every code of the field's range is listed
// through the record that holds it and named as the table's rows say, so that a row moved, renumbered or
// missing shows, and every code without a row prints the table's fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/views.h"
#include "tests/support/block_run.h"

namespace {

struct Row {
  unsigned code;
  std::string name;
};

// Rows written as code and quoted name, separated by commas: 1 "68000", 2 "68020", ...
std::vector<Row> rows(const std::string& text) {
  std::vector<Row> parsed;
  const std::regex row("(0x[0-9A-Fa-f]+|[0-9]+) \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
    parsed.push_back({static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 0)), (*it)[2].str()});
  }
  return parsed;
}

enum class Coding {
  kByte,       // the field is a byte, its value the code
  kWord,       // the field is a big-endian word, its value the code
  kLowestBit,  // the field is a word naming the row of its lowest set bit; the word 0 names `others`
};

struct CodeTable {
  const char* what;
  void (*listing)(kvfile::Walk&);  // the record family that holds the field
  int version;
  int depth;               // of the name on top of the stack when the record is listed
  std::string before;      // the record's bytes before the field
  const char* field;       // the field's name
  Coding coding;           //
  std::vector<Row> named;  // the rows, as written
  std::string others;      // the name of every code without a row
  std::string after = {};  // bytes after the field that its interpretation also shows
  std::string shown_after = {};
};

std::string zeros(size_t n) {
  return std::string(n, '\0');
}

// The trace definition of file version 4 up to "act_rundef_id": sequence type to trace area, every byte 0
// (each final delay's wait value a one-byte stamp).
const std::string kTraceHead = zeros(19);

const std::vector<CodeTable> kTables = {
    {"option identity", kvfile::list_options, 3, 1, std::string("\x01", 1) + zeros(4), "option_id",
     Coding::kByte,
     rows(R"(1 "68000", 2 "68020", 3 "z80", 4 "8051", 5 "8085", 6 "68008_P", 7 "mcs96", 8 "80286", 9 "80386",
     10 "6800", 11 "68010", 12 "8086min", 13 "8086max", 14 "8088min", 15 "8088max", 16 "cdisa template",
     17 "80186", 18 "80186EB", 19 "80188", 20 "80188EB", 21 "386sx", 22 "486dx", 23 "486sx", 24 "68030",
     25 "RS232/IEEE", 26 "Perf.Anal.", 29 "68302_B", 30 "68302_W", 31 "68040", 32 "68008_D", 33 "68331",
     34 "68332", 35 "68070", 36 "mcs196", 37 "376", 38 "68332EVS", 39 "mcs96_b", 40 "mcs196_b", 41 "68330",
     42 "68340", 43 "cdisa M", 44 "68EC020", 45 "68EC030", 46 "cdisa S", 47 "80186EA", 48 "80188EA",
     49 "80L186EA", 50 "80L188EA", 129 "6800/02/08", 130 "6502/12", 131 "64180/80180", 132 "8031/51",
     133 "68hc11", 134 "960ca", 135 "80515/35", 136 "68hc11f", 137 "6809", 138 "32025", 139 "DSP56000",
     140 "32020", 141 "IEEE488", 142 "IEC625", 143 "b_scan", 144 "80166wm", 145 "80166wn", 146 "32030_p5",
     147 "32030_p4", 148 "32030_e4", 149 "80517", 150 "80517a", 151 "80552", 152 "H8/33", 153 "R2UAS_TA",
     154 "R2UAS_TX", 155 "R2UEB_TA", 156 "R2UEB_TX", 157 "R2UBC_TA", 158 "R2UBC_TX", 159 "R2HA8_TA",
     160 "R2HA8_TX", 161 "R2HEB_TA", 162 "R2HEB_TX", 163 "R2HBC_TA", 164 "R2HBC_TX", 165 "R4HA8_TA",
     166 "R4HA8_TX", 167 "R4HEB_TA", 168 "R4HEB_TX", 169 "R4HBC_TA", 170 "R4HBC_TX")"),
     "????"},
    {"format-editor item", kvfile::list_format_state, 4, 1, zeros(1), "actid", Coding::kByte,
     rows(R"(0 "ID_FMT_ANAL", 1 "ID_FMT_THR", 2 "ID_FMT_CLK_NAME", 3 "ID_FMT_CLK_POL", 4 "ID_FMT_CLK_GROUP",
     5 "ID_FMT_QUAL_GROUP", 6 "ID_FMT_LAB_NAME", 7 "ID_FMT_LAB_POL", 8 "ID_FMT_LAB_GROUP")"),
     "????"},
    {"configuration item", kvfile::list_config_active_id, 4, 1, "", "config_active_id", Coding::kByte,
     rows(R"(0 "ID_CFG_NAME_ANAL0", 1 "ID_CFG_OPTION_ANAL0", 2 "ID_CFG_STATUS_ANAL0", 3 "ID_CFG_RESET_ANAL0",
     4 "ID_CFG_NAME_ANAL1", 5 "ID_CFG_OPTION_ANAL1", 6 "ID_CFG_STATUS_ANAL1", 7 "ID_CFG_RESET_ANAL1",
     8 "ID_CFG_RESET", 9 "ID_CFG_POD0", 10 "ID_CFG_POD1", 11 "ID_CFG_POD2", 12 "ID_CFG_POD3", 13 "ID_CFG_POD4",
     14 "ID_CFG_POD5", 15 "ID_CFG_BOOT")"),
     "????"},
    {"view item", [](kvfile::Walk& w) { kvfile::list_views(w, 1); }, 4, 2, zeros(4), "active_id",
     Coding::kByte,
     rows(R"(0 "ID_VIEW_ANAL", 1 "ID_VIEW_SRC", 2 "ID_VIEW_TYPE", 3 "ID_VIEW_DIV", 6 "ID_VIEW_MODE",
     7 "ID_VIEW_XPOS", 8 "ID_VIEW_YPOS", 9 "ID_VIEW_RPOS", 10 "ID_VIEW_SPOS", 11 "ID_VIEW_RS", 12 "ID_VIEW_SPEC",
     13 "ID_VIEW_VALUEAT", 14 "ID_VIEW_YSCALE", 30 "ID_VIEW_WLABEL_NAME", 40 "ID_VIEW_WLABEL_CHAN",
     45 "ID_VIEW_WLABEL_MIN", 46 "ID_VIEW_WLABEL_MAX", 50 "ID_VIEW_LLABEL_NAME", 60 "ID_VIEW_LLABEL_BASE",
     65 "ID_VIEW_LLABEL_FIND", 68 "ID_VIEW_LLABEL_MASK", 70 "ID_VIEW_DISA", 71 "ID_VIEW_DISAMODE")"),
     "????"},
    // The list view part of version 4: three one-byte stamps, three sample words, four occurrence bytes.
    {"dial object, version 4", kvfile::list_view_part, 4, 3, zeros(13), "dial_object", Coding::kByte,
     rows(
         R"(0 "X_CURSOR", 1 "Y_CURSOR", 2 "R_CURSOR", 3 "S_CURSOR", 4 "T/DIV", 5 "S/DIV", 6 "R-S", 7 "????")"),
     "????"},
    // Version 2: three eight-byte stamps; before version 4 the codes from 6 on have no name.
    {"dial object, version 2", kvfile::list_view_part, 2, 3, zeros(24), "dial_object", Coding::kByte,
     rows(R"(0 "X_CURSOR", 1 "Y_CURSOR", 2 "R_CURSOR", 3 "S_CURSOR", 4 "T/DIV", 5 "S/DIV")"), "????"},
    {"dial mode", kvfile::list_view_part, 2, 3, zeros(25), "dial_mode", Coding::kByte,
     rows(R"(0 "SCROLL", 1 "EDGE", 2 "DIVISIONS", 3 "PAGES", 4 "LEVELS", 5 "FIND", 6 "GLITCH", 7 "DIFFERENCE",
     8 "EQUAL")"),
     "????"},
    {"run-definition field", [](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, 4, 2, kTraceHead,
     "act_rundef_id", Coding::kByte,
     rows(R"(20 "GEN_ID_ANAL", 21 "GEN_ID_SEQ", 22 "GEN_ID_DATA_STORED", 23 "GEN_ID_TRIGGER_POS",
     24 "GEN_ID_RUN_MODE", 25 "GEN_ID_RUN_PARAMS")"),
     "????"},
    {"predefined sequence", [](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, 4, 2,
     kTraceHead + zeros(1), "act_predef", Coding::kByte,
     rows(R"(0 "LAST_USED", 1 "TIME_SEQ_1", 2 "TIME_SEQ_2", 3 "TIME_SEQ_3", 4 "TIME_SEQ_4", 5 "TIME_SEQ_5",
     6 "TIME_SEQ_6", 7 "TIME_SEQ_7", 8 "STATE_SEQ_1", 9 "STATE_SEQ_2", 10 "STATE_SEQ_3", 11 "STATE_SEQ_4",
     12 "STATE_SEQ_5", 13 "STATE_SEQ_6", 14 "STATE_SEQ_7", 99 "NOT_DEFINED")"),
     "????"},
    // The user-defined sequence's first, last and act positions before the act's index.
    {"sequencer field", [](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, 4, 2,
     kTraceHead + zeros(15), "index", Coding::kWord,
     rows(R"(0 "SEQ_ID_STORE", 1 "SEQ_ID_WAIT", 2 "SEQ_ID_IF_1", 3 "SEQ_ID_TIMES_1", 4 "SEQ_ID_TIMEOUT_1",
     5 "SEQ_ID_GOTO_1", 6 "SEQ_ID_TRIG_1", 7 "SEQ_ID_IF_2", 8 "SEQ_ID_TIMES_2", 9 "SEQ_ID_TIMEOUT_2",
     10 "SEQ_ID_GOTO_2", 11 "SEQ_ID_TRIG_2", 12 "SEQ_ID_LEVEL", 13 "SEQ_ID_DEF_STORE", 14 "SEQ_ID_RESTART",
     0xFFFF "SEQ_ID_LEVEL")"),
     "????"},
    // The first line type of level L1; its other five lines "  .  ".
    {"line type", [](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, 4, 2, kTraceHead + zeros(17),
     "L1", Coding::kByte,
     rows(
         R"(0 " STOR", 1 " WAIT", 2 " IF1G", 3 " IF1T", 4 " TO1G", 5 " TO1T", 6 " IF2G", 7 " IF2T", 8 " TO2G",
     9 " TO2T", 10 "  .  ", 11 "  ?  ")"),
     "  ?  ", std::string(5, '\x0a'), "  .    .    .    .    .  "},
    // The word after the line order of the trigger-word menu (its field has an empty name): L1 to L8, the
    // five menu bytes and the four groups of the line order before it.
    {"trigger word", [](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, 4, 2,
     kTraceHead + zeros(17 + 48 + 5 + 24), "", Coding::kLowestBit,
     rows(R"(0 "sw1", 1 "sw2", 2 "sw3", 3 "sw4", 4 "sw5", 5 "sw6", 6 "sw7", 7 "sw8", 8 "tw7", 9 "tw8",
     10 "timeword", 11 "edge", 12 "glitch", 13 "rng_high", 14 "rng_low", 15 "none")"),
     "none"},
};

// The name each code of the table's range is to print.
std::vector<std::pair<unsigned, std::string>> expected_names(const CodeTable& t) {
  std::vector<std::pair<unsigned, std::string>> codes;
  if (t.coding == Coding::kLowestBit) {
    codes.push_back({0, t.others});
    for (const Row& row : t.named) {
      codes.push_back({1u << row.code, row.name});                  // the bit alone
      codes.push_back({(0xFFFFu << row.code) & 0xFFFF, row.name});  // and every bit above it
    }
    return codes;
  }
  const unsigned range = t.coding == Coding::kByte ? 0x100 : 0x10000;
  for (unsigned code = 0; code < range; ++code) {
    std::string name = t.others;
    for (const Row& row : t.named) {
      if (row.code == code) name = row.name;
    }
    codes.push_back({code, name});
  }
  return codes;
}

TEST(CodeTables, EveryCodeOfTheRangeIsNamedByItsRow) {
  for (const CodeTable& t : kTables) {
    SCOPED_TRACE(t.what);
    for (const auto& [code, name] : expected_names(t)) {
      std::string bytes = t.before;
      if (t.coding != Coding::kByte) bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
      bytes += t.after;
      const kvtest::BlockResult r = kvtest::list_block(t.listing, bytes, t.version, t.depth);
      ASSERT_EQ(kvtest::interp_of(r.out, t.field), "--> " + name + t.shown_after) << "code " << code << "\n"
                                                                                  << r.out;
    }
  }
}

}  // namespace
