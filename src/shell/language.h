#pragma once
// UI texts by text id, from language/<code>.lng section [String].
// Threads: loaded and read on the UI thread.
#include <string>
#include <string_view>

// "cht" for locale 1028, "chs" for 2052, otherwise "eng".
std::string LanguageForLocale(unsigned long lcid);
// LanguageForLocale of the system default locale.
std::string GetSystemLanguage();
// Writes [Setting] language=<system language> to ConfigDir()/config.ini.
bool WriteDefaultLanguage();
// Replaces the text table with the file of `code` (missing file: empty table).
void LoadLanguage(const std::string& code);
// The same with the bytes of the file given instead of read (tests, fuzzing).
void LoadLanguageFromText(const std::string& code, std::string_view fileBytes);
// The text of `id`, or `id` itself when the table has none.
std::string GetLangText(std::string_view id);
// The current language code and its file (LanguageDir() + code + ".lng").
std::string CurrentLanguage();
std::string CurrentLanguageFile();
