// File header: 28 bytes at offset 0, read and checked whether or not it is listed, because every later
// field depends on its version and the other sections are found by its offsets.
//
//   offset  width  name               interpretation
//    0      4      identification     none; must be 71 76 82 41
//    4      2      version_number     "%d", signed; must be 0 to 4
//    6      2      flags              none
//    8      1      hw_configuration   model name
//    9      1      sw_configuration   model name
//   10      4      offset_new_meas    "Empty" when 0, else "%ld" (signed)
//   14      4      offset_ref_meas    "Empty" when 0, else "%ld" (signed)
//   18      4      offset_settings    "Empty" when 0, else "%ld" (signed)
//   22      4      production_time    date and time
//   26      2      reserved           none
#include <cstdio>

#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

constexpr uint32_t kIdentification = 0x71768241;
constexpr int kLastVersion = 4;

struct Model {
  unsigned code;
  const char* name;
};
constexpr Model kModels[] = {
    {0x14, "KV6040 100Mhz 2 Pods"}, {0x18, "KV6040 100Mhz 4 Pods"}, {0x25, "KV6045 200Mhz 2 Pods"},
    {0x29, "KV6045 200Mhz 4 Pods"}, {0x2d, "KV6045 200Mhz 6 Pods"},
};

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A section offset: "Empty" when the section is absent.
uint32_t offset_field(Walk& w, const char* name) {
  uint32_t offset = w.u32(name);
  w.value_signed(as_int32(offset));
  if (offset == 0) {
    w.says("Empty");
  } else {
    w.says("%ld", as_int32(offset));
  }
  return offset;
}

}  // namespace

const char* model_name(unsigned code) {
  for (const Model& model : kModels) {
    if (model.code == code) return model.name;
  }
  return "Unknown model";
}

namespace {

struct Date {
  uint32_t year;  // since 1900
  size_t month;   // 0 to 11
  uint32_t day, hour, minute, second;
};

Date date_of(uint32_t count) {
  uint32_t s = count / 2;
  uint32_t second = s % 60;
  s /= 60;
  uint32_t minute = s % 60;
  s /= 60;
  uint32_t hour = s % 24;
  uint32_t days = s / 24;  // since 1 January 1976

  uint32_t year = 76;        // since 1900
  uint32_t q = days / 1461;  // four years, the first of them a leap year
  days -= 1461 * q;
  year += 4 * q;
  if (days >= 366) {
    year += 1;
    days -= 366;
    q = days / 365;
    days -= 365 * q;
    year += q;
  }
  size_t month = 0;
  for (; month < 11; ++month) {
    uint32_t length = static_cast<uint32_t>(kMonthDays[month]) + (month == 1 && year % 4 == 0 ? 1 : 0);
    if (days < length) break;
    days -= length;
  }
  return {year, month, days + 1, hour, minute, second};
}

}  // namespace

// Dates of 1976 to 1999 print their year as "19" and two digits; from 2000 on the whole year is printed.
std::string format_date(uint32_t count) {
  const auto [year, month, day, hour, minute, second] = date_of(count);
  char text[64];
  if (year < 100) {
    std::snprintf(text, sizeof text, "%s %u, 19%02u %02u:%02u:%02u", kMonths[month], day, year, hour, minute,
                  second);
  } else {
    std::snprintf(text, sizeof text, "%s %u, %u %02u:%02u:%02u", kMonths[month], day, 1900 + year, hour,
                  minute, second);
  }
  return text;
}

std::string iso_date(uint32_t count) {
  const auto [year, month, day, hour, minute, second] = date_of(count);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02zu-%02uT%02u:%02u:%02u", 1900 + year, month + 1, day, hour,
                minute, second);
  return text;
}

void list_file_header(Walk& w) {
  w.report((w.selection & kHeader) != 0);
  w.title(kHeader, "FILE_HEADER", false);

  if (w.u32_in("identification") != kIdentification) {
    w.fail_input(true, "Bad file identification");
  }
  int version = w.sword("version_number");
  w.tag({Id::kVersion});
  w.says("%d", version);
  if (version < 0 || version > kLastVersion) {
    w.fail_input(true, "Bad version number");
  }
  w.version = version;
  w.word("flags");
  const unsigned instrument = w.byte("hw_configuration");
  w.tag({Id::kInstrument});
  w.value_code(instrument, model_name(instrument));
  w.says("%s", model_name(instrument));
  w.says("%s", model_name(w.byte("sw_configuration")));
  w.offset_new_meas = offset_field(w, "offset_new_meas");
  w.offset_ref_meas = offset_field(w, "offset_ref_meas");
  w.offset_settings = offset_field(w, "offset_settings");
  w.date("production_time");
  w.word("reserved");
  w.end_section();
}

}  // namespace kvfile
