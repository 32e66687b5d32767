#include "settings/setting_store.h"

#include <cctype>

#include "platform/ini.h"
#include "settings/password_form.h"

namespace {
constexpr char kSection[] = "Setting";
constexpr char kNotFound[] = "not found";
constexpr size_t kValueBuffer = 1024;
constexpr char kDefaultL2tpPsk[] = "quorv";

// The leading decimal integer of `text` is non-zero. Reads digits only, so
// an overlong number cannot overflow into zero.
bool LeadingIntNonZero(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (text[i] != '0') return true;
  }
  return false;
}

const char* FlagText(bool on) { return on ? "1" : "0"; }
}  // namespace

std::vector<std::string> SplitDnsList(const std::string& text) {
  std::vector<std::string> list;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string::npos;
       comma = text.find(',', start)) {
    list.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  list.push_back(text.substr(start));
  return list;
}

SettingStore::SettingStore(std::string file) : file_(std::move(file)) {}

std::string SettingStore::ReadSetting(const std::string& key) const {
  std::string v = platform::IniReadString(file_, kSection, key, kNotFound, kValueBuffer,
                                          platform::IniEncoding::Ansi);
  if (v == kNotFound) return {};
  return v;
}

void SettingStore::Load() {
  source_ = ReadSetting("source");
  refer_ = ReadSetting("refer");
  username_ = ReadSetting("username");
  // An old plain-Base64 password is read too and protected at once, so the
  // next save writes it protected.
  const std::string stored = ReadSetting("password");
  bool wasProtected = false;
  password_ = UnsealPassword(stored, codec_, &wasProtected);
  sealedPassword_ = wasProtected ? stored : SealPassword(password_, PasswordSlot(), codec_);
  autoLogin_ = ReadSetting("auto_login");
  remberPw_ = ReadSetting("rember_pw");
  reconn_ = ReadSetting("reconn");
  hide_ = ReadSetting("hide");
  autorun_ = ReadSetting("autorun");
  proxyMode_ = ReadSetting("proxy_mode");
  proxyAddr_ = ReadSetting("proxy_addr");
  proxyPort_ = ReadSetting("proxy_port");
  language_ = ReadSetting("language");
  defaultDns_ = ReadSetting("defaultdns");
  useDns_ = ReadSetting("use_dns");
  adsNotifyDate_ = ReadSetting("ads_notify_date");
  freeNotifyDate_ = ReadSetting("free_notify_date");
  vipNotifyDate_ = ReadSetting("vip_notify_date");
  l2tpPsk_ = ReadSetting("l2tp_psk");
  dnsServerList_ = SplitDnsList(defaultDns_);
}

std::string SettingStore::StoredPassword() const {
  // Only exactly "1" remembers the password.
  if (remberPw_ != "1") return {};
  return sealedPassword_;
}

void SettingStore::Save() const {
  const std::pair<const char*, std::string> keys[] = {
      {"username", username_},
      {"password", StoredPassword()},
      {"auto_login", autoLogin_},
      {"rember_pw", remberPw_},
      {"reconn", reconn_},
      {"hide", hide_},
      {"autorun", autorun_},
      {"proxy_mode", proxyMode_},
      {"proxy_addr", proxyAddr_},
      {"proxy_port", proxyPort_},
      {"language", language_},
      {"defaultdns", defaultDns_},
      {"use_dns", useDns_},
      {"ads_notify_date", adsNotifyDate_},
      {"free_notify_date", freeNotifyDate_},
      {"vip_notify_date", vipNotifyDate_},
  };
  for (const auto& [key, value] : keys) {
    // A failed write leaves the old value on disk; the store keeps the new one.
    (void)platform::IniWriteString(file_, kSection, key, value, platform::IniEncoding::Ansi);
  }
}

void SettingStore::SetPassword(const std::string& v) {
  if (v == password_ && !sealedPassword_.empty()) return;
  password_ = v;
  sealedPassword_ = SealPassword(password_, PasswordSlot(), codec_);
}

std::string SettingStore::PasswordSlot() const { return file_ + "|password"; }

std::string SettingStore::L2tpPsk() const {
  return l2tpPsk_.empty() ? std::string(kDefaultL2tpPsk) : l2tpPsk_;
}

bool SettingStore::AutoLogin() const { return LeadingIntNonZero(autoLogin_); }
bool SettingStore::RememberPw() const { return LeadingIntNonZero(remberPw_); }
bool SettingStore::Reconn() const { return LeadingIntNonZero(reconn_); }
bool SettingStore::Hide() const { return LeadingIntNonZero(hide_); }
bool SettingStore::Autorun() const { return LeadingIntNonZero(autorun_); }

void SettingStore::SetAutoLogin(bool on) { autoLogin_ = FlagText(on); }
void SettingStore::SetRememberPw(bool on) { remberPw_ = FlagText(on); }
void SettingStore::SetReconn(bool on) { reconn_ = FlagText(on); }
void SettingStore::SetHide(bool on) { hide_ = FlagText(on); }
void SettingStore::SetAutorun(bool on) { autorun_ = FlagText(on); }

void SettingStore::SaveNoticeStamp(NoticeKind kind, const std::string& text) {
  const char* key = nullptr;
  switch (kind) {
    case NoticeKind::Advertisement:
      adsNotifyDate_ = text;
      key = "ads_notify_date";
      break;
    case NoticeKind::Upgrade:
      freeNotifyDate_ = text;
      key = "free_notify_date";
      break;
    case NoticeKind::Expiry:
      vipNotifyDate_ = text;
      key = "vip_notify_date";
      break;
  }
  if (key) (void)platform::IniWriteString(file_, kSection, key, text, platform::IniEncoding::Ansi);
}

void SettingStore::Clear() {
  for (std::string* f : {&source_, &refer_, &username_, &password_, &autoLogin_, &remberPw_,
                         &reconn_, &hide_, &autorun_, &proxyMode_, &proxyAddr_, &proxyPort_,
                         &language_, &defaultDns_, &useDns_, &adsNotifyDate_, &freeNotifyDate_,
                         &vipNotifyDate_, &l2tpPsk_, &sealedPassword_}) {
    f->clear();
  }
  dnsServerList_.clear();
}
