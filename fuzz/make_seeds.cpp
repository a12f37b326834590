// Writes the seed files of the fuzzing harnesses from the test builders: random measurement files of
// every version, small raster files with the trailing bytes that choose rfconv's writer and options and
// rfprint's printer, the example screens whole with those bytes, and the command strings of every
// printer's set-up as token-language input.
//
//   make_seeds fuzz/corpus      writes fuzz/corpus/<harness>/seed-*
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/printer/printer_table.h"
#include "kvfile/printer/token_language.h"
#include "tests/support/random_measurement.h"
#include "tests/support/raster_builder.h"

namespace {

std::filesystem::path g_root;

void write_seed(const std::string& harness, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = g_root / harness;
  std::filesystem::create_directories(dir);
  std::ofstream f(dir / ("seed-" + name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string byte_string(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

void measurement_seeds() {
  for (int version = 0; version <= 4; ++version) {
    for (uint32_t k = 0; k < 2; ++k) {
      const auto file = kvtest::random_measurement(7000 + 100 * static_cast<uint32_t>(version) + k, version);
      write_seed("fuzz_mfprint", "v" + std::to_string(version) + "-" + std::to_string(k), file.bytes);
    }
    // mfconv's run is chosen by the input's size: the same kind of file, of other sizes, for each run.
    for (uint32_t k = 0; k < 7; ++k) {
      const auto file = kvtest::random_measurement(8000 + 100 * static_cast<uint32_t>(version) + k, version);
      write_seed("fuzz_mfconv", "v" + std::to_string(version) + "-" + std::to_string(k), file.bytes);
    }
  }
}

// Raster files whose last byte chooses rfconv's writer (bits 0-1) and the number of option bytes before
// it (bits 2-4), and rfprint's printer (bits 0-3) and stream (bits 4-7).
void raster_seeds() {
  struct Picture {
    long width, height;
    int depth;
  };
  const Picture pictures[] = {{3, 2, 2},   {1, 1, 1},   {37, 9, 1}, {23, 5, 2}, {16, 3, 2},
                              {64, 12, 2}, {720, 3, 1}, {0, 5, 2},  {5, 0, 1}};
  for (const Picture& p : pictures) {
    const std::string bytes = kvtest::RasterFile(p.width, p.height, p.depth, [](long x, long y) {
                                return static_cast<unsigned>((x / 3 + y) % 4 + (x * y) % 3);
                              }).bytes();
    const std::string name =
        std::to_string(p.width) + "x" + std::to_string(p.height) + "x" + std::to_string(p.depth);
    // rfconv: each writer; with -r and -s2 (option bytes 0 and 4), with -p1=3 -b1 (12 and 8).
    for (int writer = 0; writer < 4; ++writer) {
      write_seed("fuzz_rfconv", name + "-w" + std::to_string(writer),
                 bytes + byte_string({0, 4, writer | 2 << 2}));
      write_seed("fuzz_rfconv", name + "-w" + std::to_string(writer) + "b",
                 bytes + byte_string({12, 8, writer | 2 << 2}));
    }
    // rfprint: each printer, and one stream that refuses after 64 bytes.
    for (int medium = 0; medium < 12; ++medium) {
      write_seed("fuzz_rfprint", name + "-m" + std::to_string(medium), bytes + byte_string({medium}));
    }
    write_seed("fuzz_rfprint", name + "-full", bytes + byte_string({64, 0xC4}));
  }
}

// The example screens of 640 and 720 pixels (examples/timing-*.ras), whole, with the same trailing bytes:
// each of rfconv's writers on a screen plain and on one of the other depth with -rotate -b1 -i, each of
// rfprint's printers on one, and a printer stream that refuses the print after 16 KB. The screens take
// turns, so that all of them are seeds without a seed for every pair.
void screen_seeds() {
  struct Screen {
    std::string name;
    std::string bytes;
  };
  std::vector<Screen> screens;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KV_SOURCE_DIR) / "examples")) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("timing-") || !name.ends_with(".ras")) continue;
    std::ifstream f(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << f.rdbuf();
    screens.push_back({entry.path().stem().string(), bytes.str()});
  }
  if (screens.empty()) return;
  std::sort(screens.begin(), screens.end(), [](const Screen& a, const Screen& b) { return a.name < b.name; });
  const auto screen = [&](size_t k) -> const Screen& { return screens[k % screens.size()]; };
  const auto depth = [](const Screen& s) { return s.bytes.size() > 11 ? s.bytes[11] : 0; };
  // The first screen after screen k whose depth is not k's (the next one if all have the same).
  const auto other_depth = [&](size_t k) -> const Screen& {
    for (size_t j = 1; j < screens.size(); ++j) {
      if (depth(screen(k + j)) != depth(screen(k))) return screen(k + j);
    }
    return screen(k + 1);
  };

  // The last byte: the Sun raster, GIF, raster file and PCX writers by bits 0-1, PNG by the top three bits.
  const int writers[] = {0, 1, 2, 3, 0xE0};
  for (size_t w = 0; w < std::size(writers); ++w) {
    const Screen& plain = screen(w);
    write_seed("fuzz_rfconv", "screen-" + plain.name + "-w" + std::to_string(w),
               plain.bytes + byte_string({writers[w]}));
    // -rotate, -b1 and -i (choices 3, 8 and 1): three option bytes.
    const Screen& turned = other_depth(w);
    write_seed("fuzz_rfconv", "screen-" + turned.name + "-w" + std::to_string(w) + "b",
               turned.bytes + byte_string({3, 8, 1, writers[w] | 3 << 2}));
  }
  for (size_t medium = 0; medium < 12; ++medium) {
    const Screen& s = screen(medium);
    write_seed("fuzz_rfprint", "screen-" + s.name + "-m" + std::to_string(medium),
               s.bytes + byte_string({static_cast<int>(medium)}));
  }
  // Printer 3 on a stream that takes 0x40 << 8 bytes (bits 4-7 of 14).
  const Screen& last = screen(screens.size() - 1);
  write_seed("fuzz_rfprint", "screen-" + last.name + "-full", last.bytes + byte_string({0x40, 0xE3}));
}

// Token-language input: the parameters 6, 7 and 8, the stream byte, then (slot, count, tokens) commands.
std::string token_input(int p6, int p7, int p8, int stream,
                        const std::vector<std::vector<kvfile::Token>>& strings) {
  std::string s;
  for (int p : {p6, p7, p8}) s += byte_string({(p >> 8) & 0xFF, p & 0xFF});
  s += static_cast<char>(stream);
  int slot = 0;
  for (const auto& tokens : strings) {
    s += byte_string({slot++ % 11 + 1, static_cast<int>(tokens.size())});
    for (kvfile::Token t : tokens) s += byte_string({t >> 8, t & 0xFF});
  }
  return s;
}

void token_seeds() {
  using namespace kvfile;
  std::ostringstream out;
  std::ostringstream err;
  // Every printer's command strings, as its set-up leaves them in the slots.
  for (const Medium& medium : media()) {
    if (medium.set_up == nullptr) continue;
    PrintJob job(out, err);
    medium.set_up(job);
    std::vector<std::vector<Token>> strings;
    for (const Slot& s : job.def.slots) {
      if (s.start < 0) continue;
      strings.emplace_back(job.def.pool.begin() + s.start, job.def.pool.begin() + s.start + s.count);
    }
    write_seed("fuzz_tokens", medium.name, token_input(480, 640, 120, 255, strings));
  }
  // The edge cases of the language: widths, operators, signs, a zero divide, the check's refusals.
  const std::vector<std::vector<Token>> edges = {
      token_string({ESC, "S", DEC4, PAR8}),
      token_string({DEC, DIV, PAR6, IMM, 2}),
      token_string({DEC, SUB, IMM, 1, IMM, 2}),
      token_string({HI, SUB, IMM, 1, IMM, 2}),
      token_string({DEC, MUL, PAR6, PAR7}),
      token_string({"A", DEC, DIV, PAR6, IMM, Token{0}}),
      token_string({IMM, 300}),
      token_string({DEC, "A"}),
      token_string({DEC, ADD, "A", "B"}),
      token_string({DEC, ADD, "A"}),
      token_string({DEC, IMM}),
      token_string({LO, PAR8, HI, PAR8, DEC1, PAR7, DEC2, PAR6, DEC3, PAR8}),
  };
  write_seed("fuzz_tokens", "edges", token_input(300, 300, 12345, 255, edges));
  write_seed("fuzz_tokens", "edges-full", token_input(-1, 961, 96, 5, edges));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  measurement_seeds();
  raster_seeds();
  screen_seeds();
  token_seeds();
  return 0;
}
