// mfprint on a whole measurement file under every section selection. Whatever the bytes, a run ends with
// a listing and status 0, or with its message and status 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "mfprint/mfprint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kSelections[] = {"-p", "-ph", "-pn", "-pr", "-ps"};
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* selection : kSelections) {
    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    std::ostringstream out;
    std::ostringstream err;
    int status = mfprint::run({"mfprint", selection}, in, out, err);
    if (status != 0 && status != 1) std::abort();
    if (status == 1 && err.str().find(" : ") == std::string::npos &&
        err.str().find("Unexpected I/O error") == std::string::npos)
      std::abort();  // a failure always says why
  }
  return 0;
}
