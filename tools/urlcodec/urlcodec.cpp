// urlcodec URL        prints the stored form of URL
// urlcodec -d STORED  prints the plain URL of a stored value
// Arguments arrive in the system's code page and output leaves in it.
#include <cstdio>
#include <cstring>
#include <string>

#include "account/endpoints.h"
#include "platform/text.h"

namespace {

const char kUsage[] = "usage: urlcodec URL | urlcodec -d STORED\n";

}  // namespace

int main(int argc, char** argv) {
  // Asked for help: the usage, not the stored form of "--help".
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool decode = argc == 3 && std::strcmp(argv[1], "-d") == 0;
  if (!(argc == 2 && std::strcmp(argv[1], "-d") != 0) && !decode) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string arg = platform::AnsiToUtf8(argv[argc - 1]);
  const std::string out = decode ? DecodeUrlValue(arg) : EncodeUrlValue(arg);
  const std::string bytes = platform::Utf8ToAnsi(out);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
