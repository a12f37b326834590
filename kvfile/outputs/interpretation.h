// The lines of a field's interpretation, as the listing shows them and the JSON's "text" gives them: each
// statement begins a line of its own, marked with the listing's "--> "; a list breaks as the listing breaks
// lists of its kind, the lines after the first going on under the list's first item (not marked).
//   flag names        a name to a line, each line but the last ending in ","
//   channels          as many as fit before column 80 (a line begins at column 50), ending in ","
//   clock names       three to a line, action names two to a line, ending in ","
//   channel numbers   five to a line, each line marked
// A newline held by a statement's text (a name in the file may hold one) goes on under the first word.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/measurement/decoder.h"

namespace kvfile {

struct InterpLine {
  std::string_view text;
  bool marked = true;
};

// Lays out the statements of fields, one field at a time; the lines hold until the next lay_out.
class InterpLayout {
 public:
  std::span<const InterpLine> lay_out(std::span<const Statement> statements);

 private:
  struct Piece {
    std::string_view direct;  // a line taken as the statement has it
    size_t begin = 0;         // or the line built in buffer_, from begin to end
    size_t end = 0;
    bool built = false;
    bool marked = true;
  };
  void text_lines(std::string_view text);
  void list_lines(const Statement& s);
  void end_piece(bool marked);

  std::string buffer_;
  size_t begun_ = 0;  // where the line being built begins in buffer_
  std::vector<Piece> pieces_;
  std::vector<InterpLine> lines_;
};

}  // namespace kvfile
