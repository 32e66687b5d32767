/*
 * Reads a client sign-in strictly and reports the first thing that does not match. CheckSignInHead
 * checks the HTTP version, user agent, content type and a time stamp query against the current
 * time; an empty string means it passed. ReadSignInBody checks the body prefix and unscrambles the
 * body. ReadSignInText turns the GBK text into UTF-8 and splits it into either the four refresh
 * fields or the five full sign-in fields. Each failure returns nullopt with the reason in `why`.
 */
#include "sign_in_check.h"

#include <iconv.h>

#include <cerrno>

#include "sign_in_codec.h"

namespace devservice {
namespace {

bool IsLocale(std::string_view s) { return s == "eng" || s == "chs" || s == "cht"; }

}  // namespace

// The first field with that key wins; a missing key and an empty value both give an empty string.
std::string SignInRequest::Field(std::string_view key) const {
  for (const auto& [k, v] : fields) {
    if (k == key) return v;
  }
  return {};
}

std::string CheckSignInHead(std::string_view version, std::string_view agent,
                            std::string_view contentType, std::string_view target, int64_t now) {
  if (version != "HTTP/1.1") return "not HTTP/1.1";
  if (agent != kClientAgent) return "user agent is not " + std::string(kClientAgent);
  if (contentType != kFormType) return "content type is not " + std::string(kFormType);
  // The stamp is whatever follows the last '?', e.g. "/login?12a" fails as not a number.
  size_t q = target.rfind('?');
  if (q == std::string_view::npos) return "no time stamp";
  std::string_view stamp = target.substr(q + 1);
  // Eighteen digits at most keep the value inside int64_t.
  if (stamp.empty() || stamp.size() > 18) return "time stamp is not a number";
  int64_t value = 0;
  for (char c : stamp) {
    if (c < '0' || c > '9') return "time stamp is not a number";
    value = value * 10 + (c - '0');
  }
  // The stamp must lie within kStampSlackSeconds of `now` either way, bounds included.
  if (value < now - kStampSlackSeconds || value > now + kStampSlackSeconds) {
    return "time stamp is not the current time";
  }
  return {};
}

std::optional<std::string> Cp936ToUtf8(std::string_view text) {
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Four output bytes per input byte plus four is the room the conversion gets; the string is
  // trimmed to the bytes written.
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  // An invalid or incomplete GBK sequence either makes iconv fail or leaves input unread; both
  // reject the text.
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<SignInRequest> ReadSignInText(std::string_view gbkText, std::string& why) {
  auto decoded = Cp936ToUtf8(gbkText);
  if (!decoded) {
    why = "request text is not GBK";
    return std::nullopt;
  }
  std::string_view text = *decoded;
  constexpr std::string_view kUser = "username=", kPass = ";password=";
  if (text.substr(0, kUser.size()) != kUser) {
    why = "request does not begin with username=";
    return std::nullopt;
  }
  text.remove_prefix(kUser.size());
  // Values go in unescaped: the name ends at the first ";password=", and
  // the password runs up to the fixed fields at the end, so it may hold ";".
  size_t p = text.find(kPass);
  if (p == std::string_view::npos) {
    why = "no password field";
    return std::nullopt;
  }
  SignInRequest req;
  std::string name(text.substr(0, p));
  std::string_view after = text.substr(p + kPass.size());

  constexpr std::string_view kRefresh = ";loginLog=0;locale=";
  // The refresh form is tried first and matched from the end: "pw;x;loginLog=0;locale=eng" gives
  // password "pw;x" and locale "eng".
  size_t r = after.rfind(kRefresh);
  if (r != std::string_view::npos && IsLocale(after.substr(r + kRefresh.size()))) {
    req.refresh = true;
    req.fields = {{"username", name},
                  {"password", std::string(after.substr(0, r))},
                  {"loginLog", "0"},
                  {"locale", std::string(after.substr(r + kRefresh.size()))}};
    return req;
  }
  constexpr std::string_view kVersion = ";version=", kLocale = ";locale=", kSource = ";source=";
  // The last ";version=" marks where the password ends, so a password may itself contain
  // ";version=".
  size_t v = after.rfind(kVersion);
  if (v == std::string_view::npos) {
    why = "no version field";
    return std::nullopt;
  }
  std::string_view tail = after.substr(v + kVersion.size());
  size_t l = tail.find(kLocale);
  if (l == std::string_view::npos) {
    why = "no locale field after the version";
    return std::nullopt;
  }
  std::string_view version = tail.substr(0, l);
  tail.remove_prefix(l + kLocale.size());
  size_t s = tail.find(kSource);
  if (s == std::string_view::npos) {
    why = "no source field after the locale";
    return std::nullopt;
  }
  std::string_view locale = tail.substr(0, s);
  // Version and locale are checked only once the layout has parsed, so a layout error is reported
  // first.
  if (version != kClientVersion) {
    why = "unknown version " + std::string(version);
    return std::nullopt;
  }
  if (!IsLocale(locale)) {
    why = "unknown locale " + std::string(locale);
    return std::nullopt;
  }
  req.fields = {{"username", name},
                {"password", std::string(after.substr(0, v))},
                {"version", std::string(version)},
                {"locale", std::string(locale)},
                {"source", std::string(tail.substr(s + kSource.size()))}};
  return req;
}

std::optional<SignInRequest> ReadSignInBody(std::string_view body, std::string& why) {
  // The raw body is checked for its prefix before any decoding is tried.
  if (body.substr(0, kBodyPrefix.size()) != kBodyPrefix) {
    why = "body does not begin with " + std::string(kBodyPrefix);
    return std::nullopt;
  }
  auto text = DecodeSignInBody(body);
  if (!text) {
    why = "parameter is not scrambled Base64 in lines of 76";
    return std::nullopt;
  }
  return ReadSignInText(*text, why);
}

}  // namespace devservice
