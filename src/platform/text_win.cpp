#include "platform/text.h"
#include "platform/text_gbk.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {

std::string AnsiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
  return win::Narrow(w);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::wstring w = win::Widen(utf8);
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

namespace gbk {

// Named explicitly, not CP_ACP: the request is GBK whatever the system's
// own code page is.
constexpr UINT kGbk = 936;

std::optional<std::string> FromUtf16(std::u16string_view text) {
  if (text.empty()) return std::string();
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  const int len = static_cast<int>(text.size());
  // No best-fit guesses: a character without a GBK form is refused, not
  // sent as a look-alike or a "?".
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, w, len, nullptr, 0, nullptr,
                              &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  usedDefault = FALSE;
  n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, w, len, out.data(), n, nullptr,
                          &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string ToUtf16(std::string_view bytes) {
  std::u16string out;
  size_t i = 0;
  while (i < bytes.size()) {
    // One character at a time, so a broken byte costs one U+FFFD and the
    // rest still reads (the system's own default character varies).
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t take = (lead >= 0x81 && lead <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
    wchar_t w[2];
    int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data() + i,
                                static_cast<int>(take), w, 2);
    if (n == 1) {
      out += static_cast<char16_t>(w[0]);
      i += take;
    } else {
      out += u'\uFFFD';
      i += 1;
    }
  }
  return out;
}

}  // namespace gbk
}  // namespace platform
