// What the programs read from the name of an output file: its extension, which chooses the output's
// format when no option does.
#pragma once

#include <string>
#include <string_view>

namespace kvfile {

// The extension of the file name, lower case, without its dot: what follows the last dot of the base
// name. Empty when there is none: no dot, a dot that ends the name, or only the leading dot of a hidden
// file (".png", "dir/.png").
std::string file_extension(std::string_view file_name);

}  // namespace kvfile
