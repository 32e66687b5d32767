// Reply handling under arbitrary bytes: the body arrives in chunks whose
// sizes come from the input, with an announced length or none; the reply is
// read as text, checked as a sign-in reply and written as a download. The
// same bytes are also split as a URL. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "account/sign_in_reply.h"
#include "fake_transport.h"
#include "http/http_ops.h"
#include "http/transport_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  FakeTransport fake;
  size_t pos = 0;
  if (size >= 2) {
    uint8_t mode = data[0];
    pos = 1;
    if (mode & 1) fake.contentLength = static_cast<uint32_t>(data[1]) * 7;
    fake.status = (mode & 2) ? 200 : 404 + (mode >> 4);
    pos = 2;
  }
  while (pos < size) {
    size_t n = 1 + data[pos] % 97;
    ++pos;
    fake.chunks.push_back(in.substr(pos, n));
    pos += n;
  }
  ScopedHttpTransport use(fake);
  std::string reply;
  SessionSlot slot;
  int r = HttpPost(reply, slot, "127.0.0.1/login.php", "m=windows&a=login&p=x");
  if (r != 0 && r != 1011) __builtin_trap();
  CheckedReply checked = CheckReply(reply);
  if (checked.accepted && !checked.hasBar) __builtin_trap();

  FakeTransport get = fake;
  ScopedHttpTransport useGet(get);
  std::string target =
      (std::filesystem::temp_directory_path() / "volan-reply-fuzz.bin").string();
  SessionSlot slot2;
  HttpDownload(slot2, "127.0.0.1/v.ini", target);

  platform::CrackedUrl parts;
  (void)platform::SplitHttpUrl(in, 1024, 3072, parts);
  return 0;
}
