#pragma once
// Reading the work list of update.ini. Any thread (pure, apart from the
// file read of getProfileSection).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The entries of `section` in `file` (ANSI), joined by ","; empty when the
// file does not exist or the section is empty.
std::string getProfileSection(const std::string& section, const std::string& file);

using ProfilePairs = std::vector<std::pair<std::string, std::string>>;

// Splits such a text at "," and each piece at its first "=" into (key,
// value). An empty text gives no pairs; any piece without "=" makes the
// whole result null.
std::optional<ProfilePairs> ProfileSectionToArray(std::string_view text);

// base + "/" + name with every "\" of name made "/", exactly one "/"
// between the two whatever either side brings.
std::string JoinUpdateUrl(std::string_view base, std::string_view name);

// The language codes the client passes as the only argument.
bool IsKnownLanguageCode(std::string_view code);
