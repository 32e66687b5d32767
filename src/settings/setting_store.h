#pragma once
// The one process-wide record of the "Setting" section of config.ini.
//
// Threads: loaded before any thread starts and saved after the message loop.
// At run time fields are changed on the UI thread only, except the notice
// stamps (notice worker) and username/password (sign-in window, before the
// main window exists). Getters return copies.
//
// The remembered password is protected by the platform (DPAPI; on Linux the
// keyring or a key file). A keyring call never runs on the window thread,
// and none waits longer than the platform's time limit.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/password_sealer.h"
#include "shell/base64.h"

enum class NoticeKind { Advertisement, Upgrade, Expiry };

class SettingStore {
 public:
  // `file` is the settings file; the process-wide store uses the relative
  // path config/config.ini (config\config.ini on Windows), taken against
  // the working folder of this moment.
  explicit SettingStore(std::string file);

  // Reads every key (a missing one gives an empty field), recovers the
  // password and splits defaultdns into DnsServerList(). A remembered
  // password that does not open here reads empty and stays stored as it is.
  void Load();
  // Load from the bytes of a settings file instead of the file itself (the
  // same reader the profile functions use; for tests and fuzzing).
  void LoadFromText(std::string_view fileBytes);
  // Writes the keys back in their fixed order; source, refer and l2tp_psk
  // are never written. Write failures are ignored. Waits for a password
  // protection still running; when the password is not remembered, its
  // keyring item (if any) is removed.
  void Save();
  const std::string& File() const { return file_; }
  // A line for the log about the password found at load ("" when all was
  // well); the store is loaded before the log starts.
  std::string LoadNote() const { return loadNote_; }

  // One key of [Setting]; empty when missing or when it reads "not found".
  // Values longer than 1023 bytes are cut there, as the OS call cuts them.
  std::string ReadSetting(const std::string& key) const;

  std::string Source() const { return source_; }
  std::string Refer() const { return refer_; }
  std::string Username() const { return username_; }
  std::string Password() const { return password_; }
  std::string UseDns() const { return useDns_; }
  std::string Language() const { return language_; }
  std::string DefaultDns() const { return defaultDns_; }
  std::string ProxyMode() const { return proxyMode_; }
  std::string ProxyAddr() const { return proxyAddr_; }
  std::string ProxyPort() const { return proxyPort_; }
  std::string AdsNotifyDate() const { return adsNotifyDate_; }
  std::string FreeNotifyDate() const { return freeNotifyDate_; }
  std::string VipNotifyDate() const { return vipNotifyDate_; }
  // The L2TP pre-shared key ("l2tp_psk"; "quorv" when missing or empty).
  std::string L2tpPsk() const;

  // Flags: the field's leading decimal integer is non-zero ("1", "2" on;
  // "0", "", "x" off).
  bool AutoLogin() const;
  bool RememberPw() const;
  bool Reconn() const;
  bool Hide() const;
  bool Autorun() const;

  // Memory only; "1" / "0". Turning "remember" on starts protecting the
  // password (see SetPassword).
  void SetAutoLogin(bool on);
  void SetRememberPw(bool on);
  void SetReconn(bool on);
  void SetHide(bool on);
  void SetAutorun(bool on);
  void SetUsername(const std::string& v) { username_ = v; }
  // When the password is remembered, starts protecting it at once on a
  // worker, so that saving at exit needs no protection service that may
  // already be shut down by then; returns without waiting for it.
  void SetPassword(const std::string& v);
  void SetUseDns(const std::string& v) { useDns_ = v; }
  void SetLanguage(const std::string& v) { language_ = v; }

  // Sets the stamp and writes that one key to the file at once.
  void SaveNoticeStamp(NoticeKind kind, const std::string& text);

  const std::vector<std::string>& DnsServerList() const { return dnsServerList_; }

  // Empties every field and the DNS list (the process-wide store does this
  // after its final save).
  void Clear();

 private:
  // The stored form of the password: Base64 of the protected bytes, or
  // empty when the password is not to be remembered.
  std::string StoredPassword();
  void LoadWith(const std::function<std::string(const std::string& key)>& read);
  bool Remembered() const { return remberPw_ == "1"; }
  void StartSealing();
  // Base64 of the protected password, as loaded or as last protected; empty
  // when there is none, it could not be protected, or its protection is
  // still with the sealer.
  std::string sealedPassword_;
  PasswordSealer sealer_;
  // The sealer's last protection is of the current password.
  bool sealingCurrent_ = false;
  // Names this installation's keyring item: the settings file's absolute
  // path, so that two installations of one user keep apart.
  std::string slot_;
  std::string loadNote_;

  std::string file_;
  std::string source_, refer_, username_, password_, autoLogin_, remberPw_, reconn_, hide_,
      autorun_, proxyMode_, proxyAddr_, proxyPort_, language_, defaultDns_, useDns_,
      adsNotifyDate_, freeNotifyDate_, vipNotifyDate_, l2tpPsk_;
  std::vector<std::string> dnsServerList_;
  Base64 codec_;
};

// Splits a comma-separated list: every comma ends an entry and the rest
// after the last comma is always a last entry ("" gives one empty entry).
std::vector<std::string> SplitDnsList(const std::string& text);

// The process-wide store: loaded from the relative path config/config.ini
// before main runs, saved back after main returns.
SettingStore& Settings();
// Saves the process-wide store now, for a program that ends without
// returning from main; the save after main then does nothing. Main thread.
void SaveProcessSettings();
