// Runs listing code outside the frame on built bytes: one record family as its caller calls it (a block of
// the settings section, a part of an analyzer block, the view records), or a single call of the listing
// writer or of the section protocol. The file version is set, the output on, the name stack at the depth
// the caller leaves and the listing at column 0; what it listed, the message of a fatal end and where
// reading stopped come back.
//
// Beside it, the helpers that split a listing into its lines and fields, and that write the lines a test
// expects of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/measurement/walk.h"
#include "kvfile/outputs/listing.h"

namespace kvtest {

struct BlockResult {
  bool completed = false;  // false after a fatal end
  std::string out;         // the listing
  std::string err;         // the messages
  uint32_t offset = 0;     // bytes read
  int depth = -1;          // the name stack's depth afterwards
};

// `depth` is that of the name on top of the stack; `input_name` the file name the messages give. The
// listing code is called with a walk whose consumer is the listing writer.
template <class Listing>
BlockResult list_block(Listing listing, const std::string& bytes, int version, int depth = 1,
                       const char* input_name = "block.mf", unsigned selection = kvfile::kAllSections) {
  std::istringstream in(bytes, std::ios::in | std::ios::binary);
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream err;
  kvfile::Listing writer(*out.rdbuf(), "<stdout>");
  kvfile::Walk w(*in.rdbuf(), input_name, selection, writer);
  w.version = version;
  w.set_depth(depth + 1);
  BlockResult r;
  try {
    listing(w);
    w.finish();
    r.completed = true;
  } catch (const kvfile::Error& e) {
    r.completed = false;  // the walk ends by throwing
    if (e.end_line) writer.end_line();
    err << e.message << "\n";
  }
  writer.flush();  // the line the listing ended inside
  r.out = out.str();
  r.err = err.str();
  r.offset = w.offset();
  r.depth = w.depth();
  return r;
}

// The lines of a text, without their newlines.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Lines joined by newlines, the last one unended, as a listing cut after it reads.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

// An offset as the listing's first column shows it.
inline std::string offset_text(size_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(offset));
  return text;
}

// One listing line: the offset, the name at 7 + 2 x depth, the contents at 28 and "--> " with the
// interpretation at 46; parts left empty are left out.
inline std::string row(uint32_t offset, int depth, const std::string& name, const std::string& contents = "",
                       const std::string& interp = "") {
  std::string s = offset_text(offset) + std::string(static_cast<size_t>(1 + 2 * depth), ' ') + name;
  if (!contents.empty() || !interp.empty()) s.resize(28, ' ');
  s += contents;
  if (!interp.empty()) s += std::string(s.size() < 46 ? 46 - s.size() : 1, ' ') + "--> " + interp;
  return s + "\n";
}

// The field name of a listing line, "(continued)" for a line without an offset that continues a field.
inline std::string name_at(const std::string& line) {
  if (line.empty() || line[0] == ' ') return "(continued)";
  if (line.size() < 7) return {};
  std::string name = line.substr(7, 21);
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The interpretation of the nth field of that name, with the lines that continue it (those without an
// offset), as written from "--> " on.
inline std::string interp_of(const std::string& listing, std::string_view name, int nth = 0) {
  std::vector<std::string> lines = lines_of(listing);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (name_at(lines[i]) != name || nth-- > 0) continue;
    size_t arrow = lines[i].find("--> ");
    if (arrow == std::string::npos) return "(no interpretation)";
    std::string text = lines[i].substr(arrow);
    while (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] == ' ') text += "\n" + lines[++i];
    return text;
  }
  return "(no field " + std::string(name) + ")";
}

}  // namespace kvtest
