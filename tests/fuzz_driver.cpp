// Stand-in for libFuzzer in ordinary builds: feeds the target every file of
// the corpus folder given as argv[1], then a fixed number of mutations of
// them (byte flips, truncations, repeats), so fuzz targets also run as tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Entry point of the fuzz target linked with this driver; each call gets one input, and its return
// value is ignored here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  // A missing or non-directory argument leaves only the empty seed added below.
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
      std::ifstream in(e.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // The empty input always runs and keeps seeds non-empty, so picking a seed by modulo below
  // cannot divide by zero.
  seeds.emplace_back();
  // A fixed seed gives the same mutation sequence for the same corpus and count on every run, so a
  // crash reproduces.
  std::mt19937 rng(12345);
  size_t runs = 0;
  for (const std::string& s : seeds) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ++runs;
  }
  // A second argument sets the mutation count; atoi yields 0 for a non-number, so then only the
  // seeds run.
  const int kMutations = argc > 2 ? std::atoi(argv[2]) : 20000;
  for (int i = 0; i < kMutations; ++i) {
    std::string m = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < edits; ++k) {
      switch (rng() % 5) {
        case 0:
          if (!m.empty()) m[rng() % m.size()] = static_cast<char>(rng());
          break;
        case 1:
          // Cuts to a random length from 0 to size minus one, so the input always gets shorter.
          if (!m.empty()) m.resize(rng() % m.size());
          break;
        case 2:
          // Inserts one random byte before an existing byte, or at position 0 when empty; it never
          // lands at the end.
          m.insert(m.begin() + static_cast<long>(m.empty() ? 0 : rng() % m.size()),
                   static_cast<char>(rng()));
          break;
        case 3:
          // Repeats a slice of 1 to 64 bytes in place; the cap stops repeats once an input reaches
          // 1 MiB.
          if (!m.empty() && m.size() < (1u << 20)) {
            size_t at = rng() % m.size();
            m.insert(at, m.substr(at, 1 + rng() % 64));
          }
          break;
        default: {
          static const char* tokens[] = {"=", "[", "]", "\r\n", "\n", ";", "|", ",", "<", ">",
                                         "\"", "\xff\xfe", "\xef\xbb\xbf", "\0", "/>"};
          std::string t = tokens[rng() % (sizeof tokens / sizeof *tokens)];
          // Puts one separator-like token at a random spot, at the start for an empty input.
          m.insert(m.empty() ? 0 : rng() % m.size(), t);
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    ++runs;
  }
  // The count covers the seeds plus every mutant.
  std::printf("fuzz driver: %zu inputs, no crash\n", runs);
  return 0;
}
