// Runs one record family of the settings section on built bytes, as the settings section calls it: the
// file version set, the output on, the name stack at the depth the section leaves and the listing at
// column 0. What it listed, the message of a fatal end and where reading stopped come back.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "mfprint/listing.h"

namespace kvtest {

struct BlockResult {
  bool completed = false;  // false after a fatal end
  std::string out;         // the listing
  std::string err;         // the messages
  uint32_t offset = 0;     // bytes read
  int depth = -1;          // the name stack's depth afterwards
};

template <class Listing>
BlockResult list_block(Listing listing, const std::string& bytes, int version, int depth = 1) {
  std::istringstream in(bytes, std::ios::in | std::ios::binary);
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream err;
  mfprint::State& g = mfprint::g;
  g = mfprint::State{};
  g.program_name = "mfprint";
  g.input_name = "block.mf";
  g.output_name = "<stdout>";
  g.in = &in;
  g.out = &out;
  g.err = &err;
  g.version = version;
  g.output_on = true;
  g.depth = depth;
  BlockResult r;
  try {
    listing();
    r.completed = true;
  } catch (...) {
    r.completed = false;  // fatal ends the run by throwing
  }
  r.out = out.str();
  r.err = err.str();
  r.offset = g.offset;
  r.depth = g.depth;
  g = mfprint::State{};  // the streams are gone
  return r;
}

}  // namespace kvtest
