#include "settings/setting_store.h"

#include <cctype>
#include <filesystem>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/ini_text.h"
#include "platform/secret_protect.h"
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

std::string KeyringSlot(const std::string& file) {
  try {
    const std::filesystem::path p = std::filesystem::absolute(platform::U8Path(file));
    return platform::PathToUtf8(p.lexically_normal()) + "|password";
  } catch (const std::exception&) {
    return file + "|password";
  }
}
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

SettingStore::SettingStore(std::string file)
    : slot_(KeyringSlot(file)), file_(std::move(file)) {}

std::string SettingStore::ReadSetting(const std::string& key) const {
  std::string v = platform::IniReadString(file_, kSection, key, kNotFound, kValueBuffer,
                                          platform::IniEncoding::Ansi);
  if (v == kNotFound) return {};
  return v;
}

void SettingStore::Load() {
  LoadWith([this](const std::string& key) { return ReadSetting(key); });
}

void SettingStore::LoadFromText(std::string_view fileBytes) {
  const std::optional<std::string> text = platform::ini::Decode(fileBytes).text;
  LoadWith([&text](const std::string& key) {
    std::string v = platform::ini::ReadString(text, kSection, key, kNotFound, kValueBuffer,
                                              platform::ini::Unit::Byte);
    return v == kNotFound ? std::string() : v;
  });
}

void SettingStore::LoadWith(const std::function<std::string(const std::string& key)>& read) {
  source_ = read("source");
  refer_ = read("refer");
  username_ = read("username");
  const std::string stored = read("password");  // opened below
  autoLogin_ = read("auto_login");
  remberPw_ = read("rember_pw");
  reconn_ = read("reconn");
  hide_ = read("hide");
  autorun_ = read("autorun");
  proxyMode_ = read("proxy_mode");
  proxyAddr_ = read("proxy_addr");
  proxyPort_ = read("proxy_port");
  language_ = read("language");
  defaultDns_ = read("defaultdns");
  useDns_ = read("use_dns");
  adsNotifyDate_ = read("ads_notify_date");
  freeNotifyDate_ = read("free_notify_date");
  vipNotifyDate_ = read("vip_notify_date");
  l2tpPsk_ = read("l2tp_psk");
  dnsServerList_ = SplitDnsList(defaultDns_);

  // A protected password that does not open here (another user's, or its
  // keyring out of reach or silent) is written back as it was until a new
  // password replaces it. An old plain-Base64 one is protected now when it
  // is remembered, so the next save writes it protected.
  (void)sealer_.Wait();
  sealingCurrent_ = false;
  StoredForm form = StoredForm::Empty;
  bool silent = false;
  password_ = UnsealPassword(stored, codec_, &form, &silent);
  sealedPassword_.clear();
  loadNote_.clear();
  switch (form) {
    case StoredForm::Opened:
      sealedPassword_ = stored;
      break;
    case StoredForm::Unopened:
      sealedPassword_ = stored;
      loadNote_ = silent ? "The keyring did not answer in time; the remembered password is kept "
                           "but not filled in"
                         : "The remembered password cannot be opened here; it is kept as stored";
      break;
    case StoredForm::Legacy:
      if (Remembered()) {
        sealedPassword_ = SealPassword(password_, slot_, codec_, &silent);
        if (silent) {
          loadNote_ = "The keyring did not answer in time; the password is kept in the key file "
                      "instead";
        }
      }
      break;
    case StoredForm::Empty:
      break;
  }
}

std::string SettingStore::StoredPassword() {
  // A protection still running must end before the keyring item is either
  // kept or removed.
  if (sealer_.Running()) {
    std::string sealed = sealer_.Wait();
    if (sealingCurrent_) sealedPassword_ = std::move(sealed);
    sealingCurrent_ = false;
  }
  // Only exactly "1" remembers the password.
  // No log line from here: the process-wide store saves after the log is
  // gone. A silent keyring leaves its item (removed at a later save) or
  // sends the password to the key file.
  if (!Remembered()) {
    platform::ForgetSecret(slot_);
    return {};
  }
  if (sealedPassword_.empty() && !password_.empty()) {
    sealedPassword_ = SealPassword(password_, slot_, codec_);
  }
  return sealedPassword_;
}

void SettingStore::Save() {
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
  // The same password keeps its protected form, also one that does not
  // open here.
  if (v == password_) return;
  password_ = v;
  sealedPassword_.clear();
  sealingCurrent_ = false;
  if (Remembered()) StartSealing();
}

void SettingStore::StartSealing() {
  if (password_.empty()) return;
  sealer_.Start(password_, slot_);
  sealingCurrent_ = true;
}

std::string SettingStore::L2tpPsk() const {
  return l2tpPsk_.empty() ? std::string(kDefaultL2tpPsk) : l2tpPsk_;
}

bool SettingStore::AutoLogin() const { return LeadingIntNonZero(autoLogin_); }
bool SettingStore::RememberPw() const { return LeadingIntNonZero(remberPw_); }
bool SettingStore::Reconn() const { return LeadingIntNonZero(reconn_); }
bool SettingStore::Hide() const { return LeadingIntNonZero(hide_); }
bool SettingStore::Autorun() const { return LeadingIntNonZero(autorun_); }

void SettingStore::SetAutoLogin(bool on) { autoLogin_ = FlagText(on); }
void SettingStore::SetRememberPw(bool on) {
  remberPw_ = FlagText(on);
  // The password set before is protected now, unless that is done or under
  // way.
  if (on && sealedPassword_.empty() && !sealingCurrent_) StartSealing();
}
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
  (void)sealer_.Wait();
  sealingCurrent_ = false;
  for (std::string* f : {&source_, &refer_, &username_, &password_, &autoLogin_, &remberPw_,
                         &reconn_, &hide_, &autorun_, &proxyMode_, &proxyAddr_, &proxyPort_,
                         &language_, &defaultDns_, &useDns_, &adsNotifyDate_, &freeNotifyDate_,
                         &vipNotifyDate_, &l2tpPsk_, &sealedPassword_, &loadNote_}) {
    f->clear();
  }
  dnsServerList_.clear();
}
