// Edits of profile text: the line that changes changes, every other line
// stays byte for byte, and new lines follow the text's own line endings.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_text.h"

namespace ini = platform::ini;

namespace {

// One edit: a name, the text before, the edit to run on it and the exact text expected after.
struct EditCase {
  const char* name;
  std::string before;
  std::function<std::string(const std::string&)> edit;
  std::string after;
};

// Passing nullopt asks for deletion, as in the equivalence table's Put.
std::function<std::string(const std::string&)> Set(std::string s, std::string k,
                                                   std::optional<std::string> v) {
  return [=](const std::string& t) {
    std::optional<std::string_view> value;
    if (v) value = *v;
    return ini::SetValue(t, s, k, value);
  };
}

// Line-feed-only lines with a comment, blank-padded and tab-indented keys, a commented-out key,
// blank lines and a quoted value, all of which must pass through every edit untouched.
const std::string kMessy =
    "; settings\n"
    "[Setting]\n"
    "  username = bob  \n"
    "\n"
    ";password=old\n"
    "\tauto_login=1\n"
    "\n"
    "[Other]\n"
    "x = \"quoted\"\n";

// A changed line keeps its leading blanks but is rewritten as "key=value"; a new key goes after
// the section's last key, before the blank line, and new lines take the text's own line feeds.
TEST(IniText, EditsKeepOtherLinesByteForByte) {
  const std::vector<EditCase> cases = {
      {"change a value", kMessy, Set("setting", "USERNAME", "al"),
       "; settings\n[Setting]\n  username=al\n\n;password=old\n\tauto_login=1\n\n[Other]\n"
       "x = \"quoted\"\n"},
      {"add a key after the last one of its section", kMessy, Set("Setting", "password", "p"),
       "; settings\n[Setting]\n  username = bob  \n\n;password=old\n\tauto_login=1\npassword=p\n"
       "\n[Other]\nx = \"quoted\"\n"},
      {"delete a key", kMessy, Set("Setting", "auto_login", std::nullopt),
       "; settings\n[Setting]\n  username = bob  \n\n;password=old\n\n[Other]\nx = \"quoted\"\n"},
      {"add a section at the end", kMessy, Set("New", "a", "1"), kMessy + "[New]\na=1\n"},
      {"end an unterminated last line first", "[S]\r\nk=1", Set("T", "a", "1"),
       "[S]\r\nk=1\r\n[T]\r\na=1\r\n"},
      {"empty text gets CR LF lines", "", Set("S", "k", "v"), "[S]\r\nk=v\r\n"},
      {"replace a section body", kMessy,
       [](const std::string& t) { return ini::ReplaceSection(t, "setting", {"a=1", "b=2"}); },
       "; settings\n[Setting]\na=1\nb=2\n\n[Other]\nx = \"quoted\"\n"},
      {"remove a section", kMessy,
       [](const std::string& t) { return ini::RemoveSection(t, "Setting"); },
       "; settings\n[Other]\nx = \"quoted\"\n"},
      {"remove a missing section", kMessy,
       [](const std::string& t) { return ini::RemoveSection(t, "Nope"); }, kMessy},
  };
  // Each result is compared whole, so any byte changed outside the edited line fails the case.
  for (const EditCase& c : cases) EXPECT_EQ(c.edit(c.before), c.after) << c.name;
}

TEST(IniText, EncodingsRoundTripAndAreKept) {
  // BMP and astral characters; the ANSI code page (1252 under wine) gets ASCII.
  const std::string wide = "[S]\r\nk=\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n";
  // The encodings are written and then detected again from the bytes alone, so each must come back
  // as itself.
  for (ini::FileEncoding enc : {ini::FileEncoding::Utf16Le, ini::FileEncoding::Utf16Be,
                                ini::FileEncoding::Utf8Bom, ini::FileEncoding::Ansi}) {
    // ANSI gets a plain ASCII text, as the code page cannot hold the wide characters.
    const std::string text = enc == ini::FileEncoding::Ansi ? "[S]\r\nk=v\r\n" : wide;
    std::string bytes = ini::Encode({enc, text});
    ini::Document back = ini::Decode(bytes);
    EXPECT_EQ(back.encoding, enc) << static_cast<int>(enc);
    EXPECT_EQ(back.text, text) << static_cast<int>(enc);
  }
  // Odd UTF-16 byte count: the dangling byte is dropped, the rest read.
  std::string odd = ini::Encode({ini::FileEncoding::Utf16Le, "[S]\r\nk=v"}) + "x";
  // The value is found even though the text was cut short by the dropped byte and has no final
  // line end.
  EXPECT_EQ(ini::FindValue(ini::Decode(odd).text, "S", "k"), "v");
}

// UTF-16 counts a BMP character as one unit and an astral one as two, while Byte counts UTF-8
// bytes; a cut keeps only whole characters, so four bytes of the six-byte text keep just the first
// three.
TEST(IniText, UnitsCountAsTheOsCounts) {
  struct Case {
    std::string text;
    ini::Unit unit;
    size_t length;
    size_t cutTo;
    std::string cut;
  };
  const std::vector<Case> cases = {
      {"abc", ini::Unit::Utf16, 3, 2, "ab"},
      {"\xE4\xB8\xAD\xE6\x96\x87", ini::Unit::Utf16, 2, 1, "\xE4\xB8\xAD"},
      {"\xE4\xB8\xAD\xE6\x96\x87", ini::Unit::Byte, 6, 4, "\xE4\xB8\xAD"},  // no half character
      {"a\xF0\x9F\x98\x80", ini::Unit::Utf16, 3, 2, "a"},  // no half surrogate pair
      {"a\xFF\xFE", ini::Unit::Utf16, 3, 2, "a\xFF"},      // broken bytes count one each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini::UnitLength(c.text, c.unit), c.length) << c.text;
    EXPECT_EQ(ini::CutToUnits(c.text, c.cutTo, c.unit), c.cut) << c.text;
  }
}

TEST(IniText, NulEndsNamesAndValues) {
  // An explicit length of 20 keeps the embedded NULs and covers all but the final line feed, so
  // the last line ends at its lone carriage return; the NUL cuts "k" to "ab" and the name to "j",
  // whose value "1" is still found.
  const std::string text = std::string("[S]\r\nk=ab\0cd\r\nj\0x=1\r\n", 20);
  EXPECT_EQ(ini::FindValue(text, "S", "k"), "ab");
  EXPECT_EQ(ini::FindValue(text, "S", "j"), "1");
  EXPECT_EQ(ini::SectionEntries(text, "S"), (std::vector<std::string>{"k=ab", "j"}));
}

}  // namespace
