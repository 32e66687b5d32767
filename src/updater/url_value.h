#pragma once
// The download base URL as update.ini carries it: the same stored form the
// version files use (letters and digits, two per byte, scrambled), decoded
// here by the update program's own copy of the rule. Any thread.
#include <string>
#include <string_view>

// Stored form (UTF-8 of the ANSI text read from the file) -> plain URL.
std::string DecodeStoredUrl(std::string_view stored);
