#pragma once
// The profile-file format on text already decoded to UTF-8: the reader and
// the line-preserving editor behind the Linux profile functions. Pure
// functions on strings (no files), so tests and the fuzz target drive them
// directly. Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

// How a profile file's bytes are stored; a write keeps what the file had.
enum class FileEncoding { Ansi, Utf8Bom, Utf16Le, Utf16Be };

struct Document {
  FileEncoding encoding = FileEncoding::Ansi;
  std::string text;  // UTF-8, without the byte order mark
};

// By byte order mark; no mark means the ANSI code page (UTF-8 on Linux).
// A UTF-16 file with an odd byte count loses its last byte.
Document Decode(std::string_view bytes);
std::string Encode(const Document& doc);

// Length of `s` in the units a buffer counts: UTF-16 units for the wide
// calls, bytes for the ANSI ones.
enum class Unit { Utf16, Byte };
[[nodiscard]] size_t UnitLength(std::string_view utf8, Unit unit);
// The longest prefix of `s` of at most `units` units that ends on a whole
// character.
std::string_view CutToUnits(std::string_view utf8, size_t units, Unit unit);

// The value of `key` in the first section named `section` (names compared
// without regard to ASCII case, blanks trimmed), one pair of matching
// quotes removed; nullopt when the section or key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The entries of the first section named `section`: "key=value" (both
// trimmed, quotes kept) or the bare line; comment lines left out.
std::vector<std::string> SectionEntries(std::string_view text, std::string_view section);

// GetPrivateProfileSection's buffer: entries that do not fit (each with its
// NUL, plus the closing NUL) are cut; the last one may come back shortened.
std::vector<std::string> CutSection(std::vector<std::string> entries, size_t buffer_units,
                                    Unit unit);

// Edits. Every line the edit does not concern stays byte for byte; new
// lines use the line ending the text already uses (CR LF for an empty text).
// Set or (value nullopt) delete the first `key` of the first `section`.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::optional<std::string_view> value);
// Replace the body of the first `section` by `entries` (created when missing).
std::string ReplaceSection(std::string_view text, std::string_view section,
                           const std::vector<std::string>& entries);
// Remove the first `section`, its header and every line up to the next one.
std::string RemoveSection(std::string_view text, std::string_view section);

// GetPrivateProfileString and GetPrivateProfileSection on a file's text
// (nullopt: no file): what the profile functions answer, without the file.
std::string ReadString(const std::optional<std::string>& text, std::string_view section,
                       std::string_view key, std::string_view def, size_t buffer_units,
                       Unit unit);
std::vector<std::string> ReadSection(const std::optional<std::string>& text,
                                     std::string_view section, size_t buffer_units, Unit unit);

// A name or value that would split a line (CR, LF or NUL) cannot be written
// without changing other keys.
[[nodiscard]] bool WritableText(std::string_view s);

}  // namespace platform::ini
