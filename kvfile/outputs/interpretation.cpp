#include "kvfile/outputs/interpretation.h"

namespace kvfile {

namespace {

// How a list of a kind breaks into lines.
struct ListLayout {
  Words kind;
  std::string_view separator;  // between the items in the statement's text
  int per_line;                // items to a line; 0: as many as fit before kEndColumn
  bool marked;                 // a line after the first is marked (and the one before it has no ",")
};

constexpr ListLayout kLists[] = {
    {Words::kFlagNames, ",", 1, false},      {Words::kChannelList, ",", 0, false},
    {Words::kClocks, ", ", 3, false},        {Words::kActions, ", ", 2, false},
    {Words::kChannelNumbers, ", ", 5, true},
};

// The lines of a list begin at column 50 and end before column 80.
constexpr int kFirstColumn = 50;
constexpr int kEndColumn = 80;

}  // namespace

void InterpLayout::end_piece(bool marked) {
  pieces_.push_back({{}, begun_, buffer_.size(), true, marked});
  begun_ = buffer_.size();
}

void InterpLayout::text_lines(std::string_view text) {
  bool marked = true;
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
    pieces_.push_back({text.substr(0, nl), 0, 0, false, marked});
    marked = false;
  }
  pieces_.push_back({text, 0, 0, false, marked});
}

void InterpLayout::list_lines(const Statement& s) {
  const ListLayout* layout = nullptr;
  for (const ListLayout& row : kLists) {
    if (row.kind == s.words) layout = &row;
  }
  if (layout == nullptr) return text_lines(s.text);
  std::string_view rest = s.text;
  bool marked = true;
  int on_line = 0;
  int column = kFirstColumn;
  for (bool first = true;; first = false) {
    const size_t at = rest.find(layout->separator);
    const std::string_view item = rest.substr(0, at);
    if (!first) {
      if (layout->marked) {
        if (on_line == layout->per_line) {
          end_piece(marked);
          on_line = 0;
        } else {
          buffer_ += layout->separator;
        }
      } else {
        buffer_ += ',';
        ++column;
        const bool full = layout->per_line == 0 ? column + 3 >= kEndColumn : on_line == layout->per_line;
        if (full) {
          end_piece(marked);
          marked = false;
          on_line = 0;
          column = kFirstColumn;
        } else if (layout->separator.size() > 1) {
          buffer_ += ' ';
          ++column;
        }
      }
    }
    buffer_ += item;
    column += static_cast<int>(item.size());
    ++on_line;
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + layout->separator.size());
  }
  end_piece(marked);
}

std::span<const InterpLine> InterpLayout::lay_out(std::span<const Statement> statements) {
  buffer_.clear();
  begun_ = 0;
  pieces_.clear();
  for (const Statement& s : statements) {
    if (s.words == Words::kText) {
      text_lines(s.text);
    } else {
      list_lines(s);
    }
  }
  lines_.clear();
  for (const Piece& p : pieces_) {
    lines_.push_back(
        {p.built ? std::string_view(buffer_).substr(p.begin, p.end - p.begin) : p.direct, p.marked});
  }
  return lines_;
}

}  // namespace kvfile
