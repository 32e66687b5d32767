#pragma once
// Dotted IPv4 address texts, checked before they reach a file or a command
// line. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "a.b.c.d": four decimal parts 0..255 of at most three digits, nothing else.
// The value in host order (a is the top byte).
std::optional<std::uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(std::uint32_t address);

// Host-name characters only: letters, digits, '-' and '.', 1..253 long, no
// empty label.
bool IsHostName(std::string_view text);
