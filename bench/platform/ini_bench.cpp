// The cost of the profile functions relative to reading (or writing) the
// same file whole, on a language-file-sized UTF-16 file (400 entries) and a
// settings-sized ANSI file. Prints ratios; the baseline runs in this process.
//
// Usage: ini_bench [iterations=2000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/ini_text.h"

namespace {

// A failed write would time nothing worth reporting.
void Must(bool ok) {
  // Ends the whole process with status 1, so a failed write stops the run before any ratio is
  // printed.
  if (!ok) {
    std::fprintf(stderr, "ini_bench: a file write failed\n");
    std::exit(1);
  }
}

// Returns the total wall-clock seconds for n calls of f, not a per-call figure; callers divide by
// their own count.
double Seconds(int n, const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Rounds for each read measure. The two write measures run a tenth of these, so the default 2000
  // gives 200 writes each.
  int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  auto dir = std::filesystem::temp_directory_path() / "volan-ini-bench";
  std::filesystem::create_directories(dir);
  std::string lang = (dir / "chs.lng").string(), cfg = (dir / "config.ini").string();

  // The language text is built as UTF-8 with CRLF line ends. It becomes UTF-16 LE only through
  // Encode, so the file holds the encoded bytes.
  std::string text = "[String]\r\n";
  for (int i = 0; i < 400; ++i) {
    text += "id_" + std::to_string(i) + "=\xE6\x96\x87\xE5\xAD\x97 text " + std::to_string(i) + "\r\n";
  }
  // Encode takes an encoding and text pair and returns the bytes to write. Their size is the file
  // size printed in the report.
  std::string langBytes = platform::ini::Encode({platform::ini::FileEncoding::Utf16Le, text});
  Must(platform::WriteFileBytes(lang, langBytes));
  std::string settings = "[Setting]\r\n";
  for (const char* k : {"username", "password", "auto_login", "rember_pw", "reconn", "hide",
                        "autorun", "language", "defaultdns", "use_dns"}) {
    settings += std::string(k) + "=1\r\n";
  }
  Must(platform::WriteFileBytes(cfg, settings));

  // Each profile measure is divided by a whole-file read of the same file. A ratio of 1 means the
  // profile call costs one plain read.
  double readWhole = Seconds(n, [&] { (void)platform::ReadFileBytes(lang); });
  double section = Seconds(n, [&] { (void)platform::IniReadSection(lang, "String", 40960); });
  // id_399 is the last of the 400 keys written, the entry farthest into the section.
  double lastKey = Seconds(n, [&] { (void)platform::IniReadString(lang, "String", "id_399", ""); });
  double cfgWhole = Seconds(n, [&] { (void)platform::ReadFileBytes(cfg); });
  double cfgKey = Seconds(n, [&] {
    (void)platform::IniReadString(cfg, "Setting", "use_dns", "", 1024, platform::IniEncoding::Ansi);
  });
  // Writes are timed over n / 10 rounds. The per-call figure below divides by the same n / 10.
  double writeWhole = Seconds(n / 10, [&] { Must(platform::WriteFileBytes(cfg, settings)); });
  bool flip = false;
  // flip alternates the value between "0" and "1", so every timed call changes the stored value.
  double writeKey = Seconds(n / 10, [&] {
    flip = !flip;  // a write of the value already there writes nothing
    Must(platform::IniWriteString(cfg, "Setting", "hide", flip ? "0" : "1",
                                  platform::IniEncoding::Ansi));
  });

  std::printf("language file (%zu bytes), %d rounds:\n", langBytes.size(), n);
  std::printf("  read whole section / read file bytes : %.2f\n", section / readWhole);
  std::printf("  read last key      / read file bytes : %.2f\n", lastKey / readWhole);
  std::printf("settings file (%zu bytes):\n", settings.size());
  std::printf("  read one key       / read file bytes : %.2f\n", cfgKey / cfgWhole);
  std::printf("  write one key      / write file bytes: %.2f\n", writeKey / writeWhole);
  std::printf("(per call: section %.1f us, settings key %.1f us, settings write %.1f us)\n",
              section / n * 1e6, cfgKey / n * 1e6, writeKey / (n / 10) * 1e6);
  // Removes the temporary directory and both files in it, so a later run writes them afresh.
  std::filesystem::remove_all(dir);
  return 0;
}
