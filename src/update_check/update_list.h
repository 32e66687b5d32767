#pragma once
// Reading the [FILES] section of a version file: name "=" version per
// entry. Pure text work, any thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

// File name -> version text, ordered by name (exact, case-sensitive).
using VersionFiles = std::map<std::string, std::string>;

// `buffer` is a profile section as the OS hands it over: entries separated
// by zero characters, ended by two (or by the end of the buffer). Each entry
// is cut to 1023 characters, then at its first "="; an entry without "=" or
// with an empty name is skipped. A later entry of the same name wins.
void ParseFilesSection(std::string_view buffer, VersionFiles& files);

// The entries of a section as ParseFilesSection takes them.
std::string SectionBuffer(const std::vector<std::string>& entries);

// The longest entry kept, in UTF-16 units as the wide profile calls count.
inline constexpr size_t kMaxFileEntryChars = 1023;
