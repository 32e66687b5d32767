#include "sign_in_codec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace devservice {
namespace {

constexpr std::string_view kPad = "LGLGL";

// The '=' padding is the last thing of the Base64 text, so the last
// `count` pad words of the parameter are padding; earlier ones are data.
std::optional<std::string> RestorePadding(std::string_view s, int count) {
  std::string out(s);
  size_t end = out.size();
  for (int i = 0; i < count; ++i) {
    if (end < kPad.size()) return std::nullopt;
    size_t at = out.rfind(kPad, end - kPad.size());
    if (at == std::string::npos) return std::nullopt;
    out = out.substr(0, at) + "=" + out.substr(at + kPad.size());
    end = at;
  }
  return out;
}

std::optional<std::string> RemoveKey(std::string_view s) {
  std::string rkey(kScrambleKey.rbegin(), kScrambleKey.rend());
  size_t total = s.size();
  size_t n;  // length before the key went in
  if (total >= 2 * rkey.size()) {
    n = total - rkey.size();
  } else {
    if (total % 2) return std::nullopt;
    n = total / 2;
  }
  size_t k = std::min(n, rkey.size());
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < k; ++i) {
    if (s[2 * i + 1] != rkey[i]) return std::nullopt;
    out += s[2 * i];
  }
  out.append(s.substr(2 * k));
  return out;
}

// The client's Base64 puts CR LF after every 76 characters, also after a
// full last line, but never after the padded group; line breaks anywhere
// else mean a broken client.
std::optional<std::string> StripLineBreaks(std::string_view text) {
  constexpr size_t kLine = 76;
  std::string clean;
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    if (count == kLine) {
      if (text.substr(i, 2) != "\r\n" || clean.back() == '=') return std::nullopt;
      i += 2;
      count = 0;
      continue;
    }
    if (text[i] == '\r' || text[i] == '\n') return std::nullopt;
    clean += text[i++];
    ++count;
  }
  if (count == kLine && clean.back() != '=') return std::nullopt;
  return clean;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  auto stripped = StripLineBreaks(text);
  if (!stripped) return std::nullopt;
  const std::string& clean = *stripped;
  if (clean.empty() || clean.size() % 4) return std::nullopt;
  size_t eq = clean.find('=');
  if (eq != std::string::npos && eq < clean.size() - 2) return std::nullopt;
  for (size_t i = 0; i < clean.size(); ++i) {
    char c = clean[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || (c == '=' && i >= eq);
    if (!ok) return std::nullopt;
  }
  std::vector<unsigned char> out(clean.size() / 4 * 3 + 1);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  size_t pads = std::count(clean.end() - 2, clean.end(), '=');
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n) - pads);
}

}  // namespace

std::optional<std::string> Unscramble(std::string_view scrambled) {
  // Most padding first: a pad word inside the data is far rarer than padding.
  for (int pads = 2; pads >= 0; --pads) {
    auto padded = RestorePadding(scrambled, pads);
    if (!padded) continue;
    auto b64 = RemoveKey(*padded);
    if (!b64) continue;
    if (DecodeBase64(*b64)) return b64;
  }
  return std::nullopt;
}

std::optional<std::string> DecodeSignInBody(std::string_view body) {
  if (body.substr(0, kBodyPrefix.size()) != kBodyPrefix) return std::nullopt;
  auto b64 = Unscramble(body.substr(kBodyPrefix.size()));
  if (!b64) return std::nullopt;
  return DecodeBase64(*b64);
}

std::map<std::string, std::string> SplitFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      std::string key(item.substr(0, eq));
      std::string value = eq == std::string_view::npos ? std::string() : std::string(item.substr(eq + 1));
      fields.emplace(std::move(key), std::move(value));
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace devservice
