// The language of the system's default locale, and its first write into
// config.ini.
#include "platform/ini.h"
#include "platform/system_info.h"
#include "shell/language.h"
#include "shell/paths.h"

std::string GetSystemLanguage() { return LanguageForLocale(platform::SystemDefaultLocaleId()); }

bool WriteDefaultLanguage() {
  return platform::IniWriteString(ConfigDir() + "config.ini", "Setting", "language",
                                  GetSystemLanguage());
}
