#include <errno.h>
#include <iconv.h>

#include "platform/text.h"
#include "platform/text_gbk.h"

namespace platform {

std::string AnsiToUtf8(std::string_view ansi) { return std::string(ansi); }
std::string Utf8ToAnsi(std::string_view utf8) { return std::string(utf8); }

namespace gbk {
namespace {

// One conversion descriptor per call: a descriptor keeps shift state and
// may not be shared between threads.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// glibc's "CP936" is Windows' table apart from the private-use area, which
// the caller refuses before it gets here.
constexpr char kGbk[] = "CP936";

}  // namespace

std::optional<std::string> FromUtf16(std::u16string_view text) {
  if (text.empty()) return std::string();
  Iconv cd(kGbk, "UTF-16LE");
  if (!cd.ok()) return std::nullopt;
  std::string in;
  in.reserve(text.size() * 2);
  for (char16_t c : text) {
    in += static_cast<char>(c & 0xFF);
    in += static_cast<char>(c >> 8);
  }
  std::string out(text.size() * 2, '\0');
  char* ip = in.data();
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  if (iconv(cd.get(), &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
    return std::nullopt;
  }
  out.resize(out.size() - ol);
  return out;
}

std::u16string ToUtf16(std::string_view bytes) {
  std::u16string out;
  Iconv cd("UTF-16LE", kGbk);
  if (!cd.ok()) return std::u16string(bytes.size(), u'\uFFFD');
  std::string in(bytes);
  char* ip = in.data();
  size_t il = in.size();
  char buf[256];
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    const size_t r = iconv(cd.get(), &ip, &il, &op, &ol);
    const int err = errno;
    for (char* p = buf; p + 1 < op; p += 2) {
      out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                   (static_cast<unsigned char>(p[1]) << 8));
    }
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // A byte that starts no GBK character, or a character cut short.
    out += u'\uFFFD';
    ++ip;
    --il;
  }
  return out;
}

}  // namespace gbk
}  // namespace platform
