// Random measurement files for tests: structurally valid files of any version, drawn from a seed, together
// with the lines their listing must show. Every count and every code is drawn both inside and beyond its
// table; every record family of the file is written in the layout of the version.
//
//   kvtest::RandomMeasurement file = kvtest::random_measurement(seed, 3);
//   auto r = kvtest::list(file.bytes, {"-p"});
//   // each line of r.out that begins with an offset begins with line_start(file.lines[i])
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// A line of the listing that begins with an offset: the field's offset, the depth of its name and the name.
struct NamedLine {
  uint32_t offset = 0;
  int depth = 0;
  std::string name;
};

struct RandomMeasurement {
  int version = 0;
  std::string bytes;
  // Every line of "mfprint -p" that carries an offset, in order: headings and fields of all four sections.
  std::vector<NamedLine> lines;
};

// A measurement file of the version (0 to 4): the header, both measurements (now and then one of them
// empty) and the settings, with sizes kept small enough to list every cut of the file.
RandomMeasurement random_measurement(uint32_t seed, int version);

// The start of a named line as the listing writes it: the offset "%06x", blanks up to the column
// 7 + 2 x depth, the name.
std::string line_start(const NamedLine& line);

}  // namespace kvtest
