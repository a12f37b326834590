// The example measurement files in examples/ and the generator that makes them. The files are checked in;
// this test keeps them equal to what the generator builds. After a change to the generator, write them
// again with
//   KV_WRITE_EXAMPLES=1 build-core/bin/mfprint_tests --gtest_filter='ExampleFiles.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;

// Date counts: twice the seconds since 1 January 1976.
constexpr uint32_t kMarch12Of1993 = 0x40b02fd0;  // March 12, 1993 14:30:00
constexpr uint32_t kJune3Of1989 = 0x327e1300;    // June 3, 1989 08:00:00

// A KV6045 with six pods, file version 4. The measurements and the settings are empty for now.
std::string kv6045() {
  MeasurementBuilder b;
  b.header({.version = 4,
            .flags = 0,
            .hw_configuration = 0x2d,
            .sw_configuration = 0x2d,
            .production_time = kMarch12Of1993});
  return b.bytes();
}

// A KV6040 with two pods, file version 1, whose software is that of the four-pod model.
std::string kv6040_v1() {
  MeasurementBuilder b;
  b.header({.version = 1,
            .flags = 0,
            .hw_configuration = 0x14,
            .sw_configuration = 0x18,
            .production_time = kJune3Of1989});
  return b.bytes();
}

struct Example {
  const char* name;
  std::string (*build)();
};
constexpr Example kExamples[] = {{"kv6045.mf", kv6045}, {"kv6040-v1.mf", kv6040_v1}};

TEST(ExampleFiles, AreWhatTheGeneratorBuilds) {
  bool write = std::getenv("KV_WRITE_EXAMPLES") != nullptr;
  for (const Example& e : kExamples) {
    std::string path = kvtest::source_path(std::string("examples/") + e.name);
    if (write) kvtest::write_file(path, e.build());
    EXPECT_EQ(kvtest::read_file(path), e.build()) << path << " differs from its generator";
  }
}

TEST(ExampleFiles, ListCompletely) {
  for (const Example& e : kExamples) {
    kvtest::RunResult r = kvtest::list(e.build(), {"-p"});
    EXPECT_EQ(r.status, 0) << e.name << ": " << kvtest::messages(r.err);
  }
}

TEST(ExampleFiles, HeadersShowTheirDates) {
  EXPECT_NE(kvtest::list(kv6045()).out.find("--> March 12, 1993 14:30:00\n"), std::string::npos);
  EXPECT_NE(kvtest::list(kv6040_v1()).out.find("--> June 3, 1989 08:00:00\n"), std::string::npos);
}

}  // namespace
