// The end of the settings: format-editor state, file names, trace state and the installed options.
#include <string>

#include "kvfile/measurement/analyzer_names.h"
#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

// An analyzer number of the instrument, 0 or 1; anything else has no name.
const char* analyzer_name(unsigned value) {
  return value < std::size(kAnalyzerNames) ? kAnalyzerNames[value] : "????";
}

// The tenth entry stands for every value from 9 on.
constexpr const char* kIdFmtNames[] = {
    "ID_FMT_ANAL",       "ID_FMT_THR",      "ID_FMT_CLK_NAME", "ID_FMT_CLK_POL",   "ID_FMT_CLK_GROUP",
    "ID_FMT_QUAL_GROUP", "ID_FMT_LAB_NAME", "ID_FMT_LAB_POL",  "ID_FMT_LAB_GROUP", "????"};

// "Pod_0" names the first pod shown, pod_1 to pod_5; from 5 on it is undefined.
constexpr unsigned kFirstPodsShown = 5;

constexpr Flag kOptionFlags[] = {{0x00000001, "DISA_OPTION"}};

// The software options by identity: processors and interfaces. The row of identity 0 ends the table.
struct OptionName {
  unsigned identity;
  const char* name;
};
constexpr OptionName kOptionNames[] = {
    {1, "68000"},        {2, "68020"},       {3, "z80"},           {4, "8051"},
    {5, "8085"},         {6, "68008_P"},     {7, "mcs96"},         {8, "80286"},
    {9, "80386"},        {10, "6800"},       {11, "68010"},        {12, "8086min"},
    {13, "8086max"},     {14, "8088min"},    {15, "8088max"},      {16, "cdisa template"},
    {17, "80186"},       {18, "80186EB"},    {19, "80188"},        {20, "80188EB"},
    {21, "386sx"},       {22, "486dx"},      {23, "486sx"},        {24, "68030"},
    {25, "RS232/IEEE"},  {26, "Perf.Anal."}, {29, "68302_B"},      {30, "68302_W"},
    {31, "68040"},       {32, "68008_D"},    {33, "68331"},        {34, "68332"},
    {35, "68070"},       {36, "mcs196"},     {37, "376"},          {38, "68332EVS"},
    {39, "mcs96_b"},     {40, "mcs196_b"},   {41, "68330"},        {42, "68340"},
    {43, "cdisa M"},     {44, "68EC020"},    {45, "68EC030"},      {46, "cdisa S"},
    {47, "80186EA"},     {48, "80188EA"},    {49, "80L186EA"},     {50, "80L188EA"},
    {129, "6800/02/08"}, {130, "6502/12"},   {131, "64180/80180"}, {132, "8031/51"},
    {133, "68hc11"},     {134, "960ca"},     {135, "80515/35"},    {136, "68hc11f"},
    {137, "6809"},       {138, "32025"},     {139, "DSP56000"},    {140, "32020"},
    {141, "IEEE488"},    {142, "IEC625"},    {143, "b_scan"},      {144, "80166wm"},
    {145, "80166wn"},    {146, "32030_p5"},  {147, "32030_p4"},    {148, "32030_e4"},
    {149, "80517"},      {150, "80517a"},    {151, "80552"},       {152, "H8/33"},
    {153, "R2UAS_TA"},   {154, "R2UAS_TX"},  {155, "R2UEB_TA"},    {156, "R2UEB_TX"},
    {157, "R2UBC_TA"},   {158, "R2UBC_TX"},  {159, "R2HA8_TA"},    {160, "R2HA8_TX"},
    {161, "R2HEB_TA"},   {162, "R2HEB_TX"},  {163, "R2HBC_TA"},    {164, "R2HBC_TX"},
    {165, "R4HA8_TA"},   {166, "R4HA8_TX"},  {167, "R4HEB_TA"},    {168, "R4HEB_TX"},
    {169, "R4HBC_TA"},   {170, "R4HBC_TX"},  {0, "????"}};

// The name of the first row carrying the identity, or the end row's "????".
void option_name_interp(Walk& w, unsigned identity, std::span<const OptionName> table) {
  const OptionName* row = table.data();
  while (row->identity != identity && row->identity != 0) ++row;
  w.says("%s", row->name);
}

constexpr unsigned kOptionTypeDisa = 0;

}  // namespace

// Format-editor block, "format" at depth 1:
//   act_analyzer        byte   analyzer_1, analyzer_2                      (depth 2)
//   analyzer_1, analyzer_2, each:                                          (depth 2)
//     active_pos                                                           (depth 3)
//       actid           byte   ID_FMT name                                 (depth 4)
//       ActClk/Lab      byte   "%d"
//       ActQual         byte   "%d"
//       ActGroup        byte   "%d"
//       ActChan         byte   "%d"
//     Pod_0             byte   "pod_%d" with the value + 1, or undefined   (depth 3)
//     Label_0           byte   "label_%d" with the value + 1
void list_format_state(Walk& w) {
  w.next("format");
  w.says("%s", analyzer_name(w.byte_in("act_analyzer")));
  for (const char* analyzer : kAnalyzerNames) {
    w.next("%s", analyzer);
    w.push("active_pos");
    w.says("%s", name_of(kIdFmtNames, w.byte_in("actid")));
    for (const char* name : {"ActClk/Lab", "ActQual", "ActGroup", "ActChan"}) w.byte_number(name);
    w.set_depth(-1);
    unsigned pod = w.byte("Pod_0");
    if (pod < kFirstPodsShown) {
      w.says("pod_%d", static_cast<int>(pod) + 1);
    } else {
      w.says("undefined");
    }
    w.says("label_%d", static_cast<int>(w.byte("Label_0")) + 1);
    w.set_depth(-1);
  }
  w.set_depth(-1);
}

// File block, "io" at depth 1 and its strings at depth 2, each NUL-terminated:
//   loadfile    string
//   savefile    string
//   autoload    string
//   file_mask   string   version 4
void list_files(Walk& w) {
  w.next("io");
  w.says_quoted(w.string_in("loadfile"));
  w.says_quoted(w.string("savefile"));
  w.says_quoted(w.string("autoload"));
  if (w.version >= 4) w.says_quoted(w.string("file_mask"));
  w.set_depth(-1);
}

// Trace block, version 4 only, "trace" at depth 1:
//   act_analyzer   byte   analyzer_1, analyzer_2   (depth 2)
void list_trace(Walk& w) {
  if (w.version < 4) return;
  w.next("trace");
  w.says("%s", analyzer_name(w.byte_in("act_analyzer")));
  w.set_depth(-1);
}

// Option block, "options" at depth 1:
//   #options          byte     the number of option records            (depth 2)
//   option_%d, from 0                                                  (depth 2)
//     versions 0-3:  flags  byte (depth 3), then name  string (depth 3)
//     version 4:     name  string (depth 2), then flags  byte (depth 3)
//     code                                                             (depth 3)
//       release_nr    byte   "%d"                                      (depth 4)
//       version_nr    byte   "%d"
//       option_id     byte   option name by identity
//       option_type   byte   DISA for 0
void list_options(Walk& w) {
  w.next("options");
  unsigned count = w.byte_in("#options");
  w.says("%d", static_cast<int>(count));
  for (unsigned k = 0; k < count; ++k) {
    w.next("option_%d", static_cast<int>(k));
    if (w.version <= 3) {
      w.flags(w.byte_in("flags"), kOptionFlags);
      w.says_quoted(w.string("name"));
    } else {
      w.says_quoted(w.string("name"));
      w.flags(w.byte_in("flags"), kOptionFlags);
    }
    w.next("code");
    w.says("%d", static_cast<int>(w.byte_in("release_nr")));
    w.byte_number("version_nr");
    option_name_interp(w, w.byte("option_id"), kOptionNames);
    if (w.byte("option_type") == kOptionTypeDisa) w.says("DISA");
    w.set_depth(-1);
    w.set_depth(-1);
  }
  w.set_depth(-1);
}

}  // namespace kvfile
