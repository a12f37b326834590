// What a run takes from the heap: a header that claims a huge image must not make the loader take memory
// for rows that the file does not hold. Every allocation of this test program is counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/conversion/pictures.h"

namespace {

std::atomic<size_t> live_bytes{0};
std::atomic<size_t> peak_bytes{0};

// Each block carries its size in front, keeping the alignment of a plain malloc.
constexpr size_t kFront = alignof(std::max_align_t);

void* counted_new(size_t n) {
  void* block = std::malloc(n + kFront);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(block) = n;
  const size_t now = live_bytes += n;
  size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kFront;
}

void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kFront;
  live_bytes -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(size_t n) {
  return counted_new(n);
}
void* operator new[](size_t n) {
  return counted_new(n);
}
void operator delete(void* p) noexcept {
  counted_delete(p);
}
void operator delete[](void* p) noexcept {
  counted_delete(p);
}
void operator delete(void* p, size_t) noexcept {
  counted_delete(p);
}
void operator delete[](void* p, size_t) noexcept {
  counted_delete(p);
}

namespace {

using namespace rfconvtest;

// The most the run held at once beyond what was held before it.
size_t peak_of_run(const std::vector<std::string>& args, const std::string& input,
                   kvtest::RunResult& result) {
  const size_t before = live_bytes.load();
  peak_bytes = before;
  result = convert(args, input);
  return peak_bytes.load() - before;
}

TEST(Memory, HugeHeaderAloneFailsWithLittleMemory) {
  const std::string header = kvtest::raster_header(32767, 32767, 2);  // 256 MiB of rows claimed
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "turned" : "not turned");
    kvtest::RunResult r;
    const size_t peak =
        peak_of_run(rotate ? std::vector<std::string>{"-r"} : std::vector<std::string>{}, header, r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kBanner + "Input : Version 0, Width = 32767, Height = 32767, Depth = 2\n" +
                         "<stdin> : Premature EOF\n");
    EXPECT_LT(peak, size_t{1} << 20);
  }
}

TEST(Memory, GrowsWithTheRowsPresent) {
  // The huge header followed by 64 rows of 8192 bytes (512 KiB) and then the end of the file.
  const std::string input = kvtest::raster_header(32767, 32767, 2) + std::string(64 * 8192, '\x1B');
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "turned" : "not turned");
    kvtest::RunResult r;
    const size_t peak =
        peak_of_run(rotate ? std::vector<std::string>{"-r"} : std::vector<std::string>{}, input, r);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("<stdin> : Premature EOF\n"), std::string::npos);
    // The input string itself is copied once by the test runner.
    EXPECT_LT(peak, input.size() * 3 + (size_t{1} << 20));
  }
}

TEST(Memory, CompleteFileTakesAboutTheImage) {
  const RasterFile file(1000, 700, 2, screen);  // 175 KiB of rows
  const std::string input = file.bytes();
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "turned" : "not turned");
    kvtest::RunResult r;
    const size_t peak = peak_of_run(
        rotate ? std::vector<std::string>{"-r", "-fp"} : std::vector<std::string>{"-fp"}, input, r);
    EXPECT_EQ(r.status, 0);
    // The input copy, the image (twice while turning: file rows and image rows), the output, the buffers.
    EXPECT_LT(peak, input.size() * 5 + (size_t{1} << 20));
  }
}

}  // namespace
