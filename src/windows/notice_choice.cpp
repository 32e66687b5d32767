/*
 * Decides which notice a run shows and builds its page address. ChooseNotice tries an
 * advertisement enabled in [NOTIFY] of version.ini first. Next comes an upgrade notice for a free
 * account, and last an expiry reminder for a vip account within 72 hours of expiry. Each choice is
 * paced by a stamp of the form user_middle_date, compared with the stored stamp. A choice with an
 * empty title means no pop-up.
 */
#include "windows/notice_choice.h"

#include "platform/ini.h"
#include "settings/date_helpers.h"

namespace {

// A [NOTIFY] value as the wide profile call with a 256-character buffer
// gives it.
std::string ReadNotify(const std::string& file, const char* key) {
  return platform::IniReadString(file, "NOTIFY", key, "", 256, platform::IniEncoding::Wide);
}

// Cuts at the last '_', so "bob_k1_D" becomes "bob_k1"; a stamp without '_' stays whole.
std::string_view WithoutDate(std::string_view stamp) {
  const size_t cut = stamp.rfind('_');
  return cut == std::string_view::npos ? stamp : stamp.substr(0, cut);
}

std::string PercentEncode(std::string_view v) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v) {
    // Unreserved characters and ':' pass through; every other byte becomes %XX in upper-case hex,
    // e.g. ' ' gives "%20".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == ':';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string NoticeStamp(std::string_view user, std::string_view middle, std::string_view date) {
  std::string s(user);
  s += '_';
  s += middle;
  s += '_';
  s += date;
  return s;
}

bool NoticeFrequencyAllows(std::string_view frequency, std::string_view current,
                           std::string_view stored) {
  // "day" shows again whenever any part of the stamp differs, including the date; "once" shows
  // again only when the user or the key changes; any other frequency never shows.
  if (frequency == "day") return current != stored;
  if (frequency == "once") return stored.empty() || WithoutDate(current) != WithoutDate(stored);
  return false;
}

NoticeChoice ChooseNotice(const std::string& versionIni, const NoticeAccount& account,
                          const std::string& username, const NoticeStamps& stamps,
                          const std::string& today, int64_t now) {
  NoticeChoice choice;
  if (ReadNotify(versionIni, "display") == "1") {
    const std::string key = ReadNotify(versionIni, "key");
    const std::string stamp = NoticeStamp(username, key, today);
    if (NoticeFrequencyAllows(ReadNotify(versionIni, "frequency"), stamp, stamps.ads)) {
      // A due advertisement decides this run, even with an empty title.
      choice.title = ReadNotify(versionIni, "title");
      choice.key = key;
      choice.kind = "ads";
      choice.stamp = stamp;
      return choice;
    }
  }
  if (account.srvtype == "free") {
    const std::string stamp = NoticeStamp(username, "free", today);
    // At most once per user per day.
    if (stamp == stamps.free) return choice;
    return {kUpgradeTitle, "become_vip", "free", stamp, false};
  }
  if (account.srvtype == "vip") {
    const std::string stamp = NoticeStamp(username, "vip", today);
    if (stamp == stamps.vip) return choice;
    const int64_t expiry = ParseExpiry(account.expiration);
    // An expiration that cannot be parsed gives no reminder.
    if (expiry == -1) return choice;
    if (HoursBetween(expiry, now) < 72) return {kExpiryTitle, "expire", "vip", stamp, true};
  }
  return choice;
}

std::string BuildNoticeUrl(const std::string& notifyUrl, const std::string& key,
                           const std::string& parameters) {
  if (notifyUrl.empty()) return "";
  // The key follows the notify address after '_'.
  std::string url = notifyUrl + "_" + key;
  if (!parameters.empty()) url += "&p=" + parameters;
  return url;
}

std::string NoticeParameters(const NoticeAccount& account, const std::string& username,
                             const std::string& password, bool secureAddress) {
  // The password is included only for an https address; otherwise the field stays present but
  // empty.
  return "srvid=" + PercentEncode(account.srvid) + ";username=" + PercentEncode(username) +
         ";password=" + (secureAddress ? PercentEncode(password) : std::string()) +
         ";expire=" + PercentEncode(account.expiration);
}
