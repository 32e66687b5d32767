// urlcodec URL        prints the stored form of URL
// urlcodec -d STORED  prints the plain URL of a stored value
// Arguments arrive in the system's code page and output leaves in it.
#include <cstdio>
#include <cstring>
#include <string>

#include "account/endpoints.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  const bool decode = argc == 3 && std::strcmp(argv[1], "-d") == 0;
  if (!(argc == 2 && std::strcmp(argv[1], "-d") != 0) && !decode) {
    std::fprintf(stderr, "usage: urlcodec URL | urlcodec -d STORED\n");
    return 2;
  }
  const std::string arg = platform::AnsiToUtf8(argv[argc - 1]);
  const std::string out = decode ? DecodeUrlValue(arg) : EncodeUrlValue(arg);
  const std::string bytes = platform::Utf8ToAnsi(out);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
