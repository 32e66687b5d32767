#pragma once
// Which service notice, if any, a signed-in user sees after the main window
// is up: the service's advertisement from the [NOTIFY] section of
// version.ini, else an upgrade reminder for "free" accounts or an expiry
// reminder for "vip" accounts whose paid time ends within 72 hours. The
// stored stamps (user, key, date) pace them: "day" at most once a day,
// "once" once per user and key. Any thread (pure, apart from the file read
// of ChooseNotice).
#include <cstdint>
#include <string>
#include <string_view>

// The signed-in account as the sign-in reported it.
struct NoticeAccount {
  std::string srvtype;     // "free" or "vip"
  std::string expiration;  // "Y-M-D" or "Y-M-D h"
  std::string srvid;
};

// The stamps of the notices shown last (settings keys ads_notify_date,
// free_notify_date, vip_notify_date).
struct NoticeStamps {
  std::string ads, free, vip;
};

// The chosen notice; an empty title means none. kind: "ads", "free", "vip".
struct NoticeChoice {
  std::string title, key, kind;
  std::string stamp;            // to store once the notice was seen
  bool expiryReminder = false;  // the main window's ExpiryReminderFlag is to be set
};

inline constexpr const char kUpgradeTitle[] = "升级VIP提醒";
inline constexpr const char kExpiryTitle[] = "VIP到期提醒";

// user + "_" + middle + "_" + date.
std::string NoticeStamp(std::string_view user, std::string_view middle, std::string_view date);

// "day": the stamps differ at all. "once": the user and key part (all but
// the date after the last "_") differs, so names with "_" still compare
// whole; an empty stored stamp always differs. Any other frequency: never.
bool NoticeFrequencyAllows(std::string_view frequency, std::string_view current,
                           std::string_view stored);

// The decision, with `versionIni` the client's config/version.ini, `today`
// as "%Y-%m-%d" and `now` in seconds since 1970.
NoticeChoice ChooseNotice(const std::string& versionIni, const NoticeAccount& account,
                          const std::string& username, const NoticeStamps& stamps,
                          const std::string& today, int64_t now);

// notifyUrl + "_" + key, then "&p=" + parameters when there are any; empty
// when notifyUrl is empty.
std::string BuildNoticeUrl(const std::string& notifyUrl, const std::string& key,
                           const std::string& parameters);

// The parameters of the notice page: "srvid=…;username=…;password=…;expire=…",
// each value percent-encoded so that no value can end its field or add
// another. The password goes only to an https page address.
std::string NoticeParameters(const NoticeAccount& account, const std::string& username,
                             const std::string& password, bool secureAddress);
