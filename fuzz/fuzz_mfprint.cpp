// mfprint on a whole measurement file under every section selection. Whatever the bytes, a run ends with
// a listing and status 0, or with its message and status 1.
//
// The input's size chooses the selection: half of the inputs are listed whole (-p reads and lists every
// byte any selection reads), the others under the header alone (with and without -ph) or one section,
// since the selections differ in the sections they skip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "programs/mfprint/mfprint.h"

namespace {

// The listing's stream: keeps its first bytes and drops the rest, so that a long listing costs no memory.
class HeadBuf : public std::streambuf {
 public:
  HeadBuf() { setp(block_, block_ + sizeof block_); }
  std::string head() const { return std::string(block_, kHead); }

 protected:
  int_type overflow(int_type c) override {
    setp(block_ + kHead, block_ + sizeof block_);  // the head stays, the rest of the block is reused
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  static constexpr size_t kHead = 32;
  char block_[4096] = {};
};

void list(const std::string& bytes, const char* selection) {
  std::istringstream in(bytes, std::ios::in | std::ios::binary);
  HeadBuf listing;
  std::ostream out(&listing);
  std::ostringstream err;
  std::vector<std::string> args{"mfprint"};
  if (selection != nullptr) args.push_back(selection);
  const int status = mfprint::run(args, in, out, err);
  if (status != 0 && status != 1) std::abort();
  if (status == 1 && err.str().find(" : ") == std::string::npos &&
      err.str().find("Unexpected I/O error") == std::string::npos)
    std::abort();                                                      // a failure always says why
  if (!listing.head().starts_with("Offset Field-Name")) std::abort();  // the headings come first, always
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kSelections[] = {"-p",  "-p",  "-p",  "-p",  nullptr,
                                            "-ph", "-pn", "-pr", "-ps", "-pnr"};
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  list(bytes, kSelections[size % (sizeof kSelections / sizeof kSelections[0])]);
  return 0;
}
