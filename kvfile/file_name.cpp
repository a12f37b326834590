/*
 * Takes the extension from the last path component only, so in "out.d/plot" the directory's dot
 * does not count.
 */
#include "kvfile/file_name.h"

#include <cctype>

#include "kvfile/platform/platform.h"

namespace kvfile {

std::string file_extension(std::string_view file_name) {
  const size_t slash = platform::last_separator(file_name);  // on Windows also a backslash or C:
  const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(base.substr(dot + 1));
  // tolower is undefined for negative values other than EOF, which a plain char can hold.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace kvfile
