#pragma once
// INI ("profile") files with the semantics of the Windows profile functions.
// Windows: GetPrivateProfile*/WritePrivateProfile* themselves. Linux: our own
// reader and writer that behave the same (see ini_linux.cpp).
//
// All text is UTF-8. `Encoding` picks the Windows function family: Wide uses
// the "W" calls (language files, version files), Ansi the "A" calls whose
// bytes are in the ANSI code page (settings file); on Linux both read files
// with a UTF-16LE BOM, a UTF-8 BOM or none.
//
// Any thread. Writes within this process are serialised (the OS does it on
// Windows; a lock does it on Linux), so concurrent writers lose no change;
// another process writing the same file at the same moment still may.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class IniEncoding { Wide, Ansi };

// GetPrivateProfileString: the value of `key` in `section`, or `def` when the
// file, section or key is missing. The result holds at most buffer_chars - 1
// characters (UTF-16 units for Wide, bytes for Ansi), as the OS call would.
std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def, size_t buffer_chars = 1024,
                          IniEncoding enc = IniEncoding::Wide);

// GetPrivateProfileSection: the entries of `section` ("key=value" or a bare
// line), in file order; comment lines skipped. Entries past buffer_chars
// (counting each entry's NUL) are cut off as the OS call cuts them.
std::vector<std::string> IniReadSection(std::string_view file, std::string_view section,
                                        size_t buffer_chars = 32767,
                                        IniEncoding enc = IniEncoding::Wide);

// WritePrivateProfileString: set `key`; nullopt value deletes the key.
// Creates the file and the section when missing; keeps every other line.
[[nodiscard]] bool IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value, IniEncoding enc = IniEncoding::Wide);

// WritePrivateProfileSection: replace the whole section by `entries`.
[[nodiscard]] bool IniWriteSection(std::string_view file, std::string_view section,
                     const std::vector<std::string>& entries, IniEncoding enc = IniEncoding::Wide);

// WritePrivateProfileString with a null key: delete the whole section.
[[nodiscard]] bool IniDeleteSection(std::string_view file, std::string_view section,
                      IniEncoding enc = IniEncoding::Wide);

}  // namespace platform
