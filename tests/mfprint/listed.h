// Runs listing code on its own, outside the frame: a fresh state, the bytes as input, the name stack at a
// given depth and the line at column 0. What it listed and what it said come back.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "mfprint/listing.h"

namespace kvtest {

struct Listed {
  std::string out;
  std::string err;
  bool completed = false;  // false when fatal ended it
  uint32_t offset = 0;
  int depth = -1;
};

// Runs listing code with the bytes as input and the name stack at `depth`, the line at column 0.
inline Listed listed(const std::function<void()>& body, const std::string& input = {}, int depth = -1) {
  std::istringstream in(input, std::ios::in | std::ios::binary);
  std::ostringstream out;
  std::ostringstream err;
  mfprint::g = mfprint::State{};
  mfprint::g.program_name = "mfprint";
  mfprint::g.input_name = "in.mf";
  mfprint::g.output_name = "<stdout>";
  mfprint::g.in = &in;
  mfprint::g.out = &out;
  mfprint::g.err = &err;
  mfprint::g.depth = depth;
  Listed r;
  try {
    body();
    r.completed = true;
  } catch (...) {  // fatal ends the run by throwing
  }
  r.out = out.str();
  r.err = err.str();
  r.offset = mfprint::g.offset;
  r.depth = mfprint::g.depth;
  mfprint::g = mfprint::State{};
  return r;
}

}  // namespace kvtest
