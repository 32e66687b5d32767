// Fuzz target: arbitrary bytes as config.ini and as a language file, parsed
// in memory; a sample also goes through the file layer and is saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "account/endpoints.h"
#include "fakes/fake_secret_places.h"
#include "platform/fs.h"
#include "platform/secret_protect.h"
#include "settings/date_helpers.h"
#include "settings/setting_store.h"
#include "shell/base64.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "temp_dir.h"

namespace {
// A fresh file each time: rewriting a truncated file makes some file systems
// flush it on close, which slows the run down a hundredfold.
void PutFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::remove(platform::U8Path(path), ec);
  if (!platform::WriteFileBytes(path, bytes)) std::abort();  // would fuzz nothing
}

const TempDir& Dir() {
  static const TempDir dir;
  static const bool ready = [] {
    auto places = std::make_unique<FakeSecretPlaces>();
    places->UseKeyFile(dir.File("secret.key"));
    platform::InstallSecretPlaces(std::move(places));
    InitPathsFrom(dir.File("volan"));
    if (!platform::CreateDir(dir.File("language"))) std::abort();
    return true;
  }();
  (void)ready;
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TempDir& dir = Dir();

  SettingStore store(dir.File("config.ini"));
  store.LoadFromText(bytes);
  (void)store.RememberPw();
  (void)store.DnsServerList().size();
  // Saving rewrites the file once per key: only for a sample of inputs, to
  // check that what the file layer writes reads back the same.
  if (size % 1024 == 3) {
    const std::string ini = dir.File("config.ini");
    PutFile(ini, bytes);
    SettingStore fromFile(ini);
    fromFile.Load();
    if (fromFile.DefaultDns() != store.DefaultDns() || fromFile.Username() != store.Username())
      __builtin_trap();
    fromFile.SaveNoticeStamp(NoticeKind::Upgrade, "2026-12-13");
    fromFile.Save();
    SettingStore again(ini);
    again.Load();
  }

  LoadLanguageFromText("eng", bytes);
  (void)GetLangText("btn_connect");

  (void)DecodeUrlValue(bytes);
  (void)ParseExpiry(bytes);
  const Base64 b64;
  (void)b64.Decode(bytes);
  return 0;
}
