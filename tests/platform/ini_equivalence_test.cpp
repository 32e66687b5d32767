// One table of profile-file cases, built into the Linux tests and the
// Windows tests alike: on Windows (wine) the system's own profile functions
// must produce what our Linux reader and writer produce.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "temp_dir.h"

using platform::IniEncoding;

namespace {

using Act = std::function<std::string(const std::string& path)>;

// Puts "|" between items and none before the first, so {"a=1","b=2"} gives "a=1|b=2" and an empty
// list gives "", which makes a missing section and an empty one compare alike.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
  return out;
}

// How the file is stored now, then the entries of each named section.
std::string Dump(const std::string& path, const std::vector<std::string>& sections) {
  // Names the stored encoding by the leading bytes: no file gives "nofile", the UTF-16LE byte
  // order mark "utf16", the UTF-8 byte order mark "utf8bom", anything else "ansi". Each asked-for
  // section is then read back through the Linux reader, so write cases check both how the file is
  // stored and what it now holds.
  std::optional<std::string> bytes = platform::ReadFileBytes(path);
  std::string out;
  if (!bytes) {
    out = "nofile";
  } else if (bytes->rfind("\xFF\xFE", 0) == 0) {
    out = "utf16";
  } else if (bytes->rfind("\xEF\xBB\xBF", 0) == 0) {
    out = "utf8bom";
  } else {
    out = "ansi";
  }
  // An empty or missing section still leaves its bracketed name, as in "ok|nofile|[S]", so the
  // expected strings show every section that was asked for.
  for (const std::string& s : sections) out += "|[" + s + "]" + Join(platform::IniReadSection(path, s));
  return out;
}

// Every argument is captured by value, so the action outlives the temporaries of the table row;
// the defaults are a "DEF" fallback, a 1024-unit buffer and wide reading, which single cases
// override to test cutting and ANSI reads.
Act Get(std::string sec, std::string key, std::string def = "DEF", size_t buf = 1024,
        IniEncoding enc = IniEncoding::Wide) {
  return [=](const std::string& p) { return platform::IniReadString(p, sec, key, def, buf, enc); };
}

// The entries come back joined with "|"; a buffer smaller than 32767 is what the cutting cases use
// to shorten the section.
Act Sec(std::string sec, size_t buf = 32767, IniEncoding enc = IniEncoding::Wide) {
  return [=](const std::string& p) { return Join(platform::IniReadSection(p, sec, buf, enc)); };
}

// A nullopt value goes through as an empty optional view, which asks for the key to be deleted;
// the "ok|" or "fail|" prefix comes before the dump, so a refused write also shows that the file
// stayed as it was.
Act Put(std::string sec, std::string key, std::optional<std::string> value,
        std::vector<std::string> dump, IniEncoding enc = IniEncoding::Wide) {
  return [=](const std::string& p) {
    // The view points into the lambda's own captured copy of value, which lives as long as the
    // call.
    std::optional<std::string_view> v;
    if (value) v = *value;
    bool ok = platform::IniWriteString(p, sec, key, v, enc);
    return std::string(ok ? "ok|" : "fail|") + Dump(p, dump);
  };
}

// Same shape as Put: the outcome of the whole-section write, then the dump of the listed sections.
Act PutSec(std::string sec, std::vector<std::string> entries, std::vector<std::string> dump) {
  return [=](const std::string& p) {
    bool ok = platform::IniWriteSection(p, sec, entries);
    return std::string(ok ? "ok|" : "fail|") + Dump(p, dump);
  };
}

// Deleting reports its outcome the same way; the cases with no file expect "ok", not a failure.
Act DelSec(std::string sec, std::vector<std::string> dump) {
  return [=](const std::string& p) {
    bool ok = platform::IniDeleteSection(p, sec);
    return std::string(ok ? "ok|" : "fail|") + Dump(p, dump);
  };
}

// Writes the FF FE mark and then each UTF-16 unit low byte first, so u"k" becomes FF FE 6B 00; a
// character outside the BMP already arrives as two units in a char16_t string.
std::string Utf16File(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// One row of the table: a name for failure messages, the starting bytes of the file, the action to
// run on its path and the exact string that action must return.
struct IniCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file
  Act act;
  std::string expected;
};

// Two sections with CR LF line ends and a blank line between them; the write cases use it to show
// that other keys and the other section survive.
const std::string kTwo = "[S]\r\na=1\r\nk=old\r\nz=3\r\n\r\n[T]\r\nt=1\r\n";
// Mixes a commented-out key, a key with blanks around the equals sign and a bare line, so the
// section read can show the comment dropped, "a = 1" trimmed to "a=1" and "bare" kept.
const std::string kSect = "[S]\r\nb=2\r\n;c=3\r\na = 1\r\nbare\r\n\r\n[T]\r\nx=9\r\n";
// Three four-character entries for the cutting cases; the expected cuts keep entries, each
// followed by one terminator, within the buffer less two units: 8 leaves 6, room for "aa=1", a
// terminator and "b"; 12 leaves 10, exactly the first two entries; 13 adds "c".
const std::string kThree = "[S]\r\naa=1\r\nbb=2\r\ncc=3\r\n";

// A fresh table on each call, grouped into single-key reads, section reads and writes; the
// expected strings are the Linux reader's and writer's results, which the Windows profile
// functions under wine must match row for row.
std::vector<IniCase> Cases() {
  return {
      // Reading one key.
      {"missing file gives default", std::nullopt, Get("S", "k", "dflt"), "dflt"},
      {"missing section gives default", "[T]\r\nk=1\r\n", Get("S", "k", "dflt"), "dflt"},
      {"missing key gives default", "[S]\r\nj=1\r\n", Get("S", "k", "dflt"), "dflt"},
      {"names ignore case", "[Setting]\r\nLanguage=chs\r\n", Get("setting", "LANGUAGE"), "chs"},
      {"blanks around names and values trimmed", "  [S]  \r\n  key  =  two  words  \r\n",
       Get("S", "key"), "two  words"},
      {"tabs trimmed", "[S]\r\n\tk\t=\tv\t\r\n", Get("S", "k"), "v"},
      {"double quotes removed", "[S]\r\nk=\"quoted\"\r\n", Get("S", "k"), "quoted"},
      {"single quotes removed", "[S]\r\nk='q'\r\n", Get("S", "k"), "q"},
      {"quotes keep inner blanks", "[S]\r\nk=\"  x  \"\r\n", Get("S", "k"), "  x  "},
      {"mismatched quotes kept", "[S]\r\nk=\"abc'\r\n", Get("S", "k"), "\"abc'"},
      {"lone quote kept", "[S]\r\nk=\"\r\n", Get("S", "k"), "\""},
      {"empty quotes give empty", "[S]\r\nk=\"\"\r\n", Get("S", "k"), ""},
      {"inner quotes kept", "[S]\r\nk=a\"b\"c\r\n", Get("S", "k"), "a\"b\"c"},
      {"first duplicate key wins", "[S]\r\nk=1\r\nk=2\r\n", Get("S", "k"), "1"},
      {"first duplicate section wins", "[S]\r\nk=1\r\n[T]\r\n[S]\r\nk=2\r\n", Get("S", "k"), "1"},
      {"comment line is no key", "[S]\r\n;k=1\r\nk=2\r\n", Get("S", "k"), "2"},
      {"empty value is not the default", "[S]\r\nk=\r\n", Get("S", "k"), ""},
      {"value keeps later equals signs", "[S]\r\nk=a=b\r\n", Get("S", "k"), "a=b"},
      {"line feeds alone end lines", "[S]\nj=0\nk=v\n", Get("S", "k"), "v"},
      {"last line without line end", "[S]\r\nk=v", Get("S", "k"), "v"},
      {"keys before the first section are not in it", "k=0\r\n[S]\r\nk=1\r\n", Get("S", "k"),
       "1"},
      {"UTF-16LE file", Utf16File(u"[S]\r\nk=\u4E2D\u6587\r\n"), Get("S", "k"),
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {"UTF-8 file with byte order mark", "\xEF\xBB\xBF[S]\r\nk=\xE4\xB8\xAD\r\n", Get("S", "k"),
       "\xE4\xB8\xAD"},
      {"value cut to buffer minus one", "[S]\r\nk=abcdef\r\n", Get("S", "k", "DEF", 4), "abc"},
      {"wide value cut in UTF-16 units", Utf16File(u"[S]\r\nk=\u4E2D\u6587\u5B57\r\n"),
       Get("S", "k", "DEF", 3), "\xE4\xB8\xAD\xE6\x96\x87"},
      {"default loses trailing blanks", std::nullopt, Get("S", "k", "dflt  "), "dflt"},
      {"default cut to buffer", std::nullopt, Get("S", "k", "abcdef", 3), "ab"},
      {"ANSI read", "[S]\r\nk=v\r\n", Get("S", "k", "DEF", 1024, IniEncoding::Ansi), "v"},
      {"blanks inside brackets trimmed", "[ S ]\r\nk=v\r\n", Get("S", "k"), "v"},
      {"header without closing bracket", "[S\r\nk=v\r\n", Get("S", "k"), "DEF"},
      {"bare line hides a later key", "[S]\r\nk\r\nk=2\r\n", Get("S", "k"), "DEF"},
      {"last closing bracket ends the name", "[a]b]\r\nk=v\r\n", Get("a]b", "k"), "v"},
      {"bare line reads as the default", "[S]\r\nbare\r\n", Get("S", "bare"), "DEF"},
      {"indented comment", "[S]\r\n  ;k=1\r\nk=2\r\n", Get("S", "k"), "2"},
      {"carriage return alone ends a line", "[S]\rk=v\n\rj=2", Get("S", "j"), "2"},
      {"looked-up names trimmed", "[S]\r\nk=v\r\n", Get(" S ", " k "), "v"},
      {"second duplicate section unseen", "[S]\r\nk=1\r\n[S]\r\nj=2\r\n", Get("S", "j"),
       "DEF"},
      {"ANSI read of a UTF-16LE file", Utf16File(u"[S]\r\nk=v\r\n"),
       Get("S", "k", "DEF", 1024, IniEncoding::Ansi), "v"},
      {"ANSI value cut in bytes", "[S]\r\nk=abcdef\r\n",
       Get("S", "k", "DEF", 3, IniEncoding::Ansi), "ab"},

      // Reading a section.
      {"section in file order without comments", kSect, Sec("S"), "b=2|a=1|bare"},
      {"section keeps quotes", "[S]\r\nk=\"q\"\r\n", Sec("S"), "k=\"q\""},
      {"section keeps duplicate keys", "[S]\r\nk=1\r\nk=2\r\n", Sec("S"), "k=1|k=2"},
      {"section missing", kSect, Sec("U"), ""},
      {"section of missing file", std::nullopt, Sec("S"), ""},
      {"section of UTF-16LE file", Utf16File(u"[S]\r\nk=\u4E2D\r\n"), Sec("s"),
       "k=\xE4\xB8\xAD"},
      {"section cut between entries", kThree, Sec("S", 12), "aa=1|bb=2"},
      {"section cut inside an entry", kThree, Sec("S", 13), "aa=1|bb=2|c"},
      {"section cut early", kThree, Sec("S", 8), "aa=1|b"},
      {"section of duplicate sections", "[S]\r\nk=1\r\n[S]\r\nj=2\r\n", Sec("S"), "k=1"},
      {"section with empty key", "[S]\r\n=v\r\nk=1\r\n", Sec("S"), "=v|k=1"},
      {"bracket line without close is an entry", "[T]\r\n[S\r\nk=v\r\n", Sec("T"), "[S|k=v"},
      {"section split at lone carriage returns", "[S]\rk=v\r\nj=2\n\rm=3", Sec("S"),
       "k=v|j=2|m=3"},
      {"section with indented comment", "[S]\r\n  ;c\r\nk=1\r\n", Sec("S"), "k=1"},
      {"ANSI section", kThree, Sec("S", 32767, IniEncoding::Ansi), "aa=1|bb=2|cc=3"},

      // Writing.
      {"write keeps the other keys", kTwo, Put("S", "k", "new", {"S", "T"}),
       "ok|ansi|[S]a=1|k=new|z=3|[T]t=1"},
      {"write adds a key to its section", kTwo, Put("S", "n", "5", {"S", "T"}),
       "ok|ansi|[S]a=1|k=old|z=3|n=5|[T]t=1"},
      {"write finds names in any case", "[S]\r\nk=old\r\n", Put("s", "K", "new", {"S"}),
       "ok|ansi|[S]k=new"},
      {"write changes the first duplicate", "[S]\r\nk=1\r\nk=2\r\n", Put("S", "k", "9", {"S"}),
       "ok|ansi|[S]k=9|k=2"},
      {"write creates the file", std::nullopt, Put("S", "k", "v", {"S"}), "ok|ansi|[S]k=v"},
      {"write creates the section", "[T]\r\nt=1\r\n", Put("S", "k", "v", {"T", "S"}),
       "ok|ansi|[T]t=1|[S]k=v"},
      {"write an empty value", kTwo, Put("S", "k", "", {"S"}), "ok|ansi|[S]a=1|k=|z=3"},
      {"write keeps UTF-16LE", Utf16File(u"[S]\r\nk=\u4E2D\r\n"),
       Put("S", "k", "\xE6\x96\x87", {"S"}), "ok|utf16|[S]k=\xE6\x96\x87"},
      {"ANSI write", kTwo, Put("S", "k", "A", {"S"}, IniEncoding::Ansi),
       "ok|ansi|[S]a=1|k=A|z=3"},
      {"ANSI write keeps UTF-16LE", Utf16File(u"[S]\r\nk=1\r\n"),
       Put("S", "k", "2", {"S"}, IniEncoding::Ansi), "ok|utf16|[S]k=2"},
      {"write refuses a line break", kTwo, Put("S", "k", "a\r\nb=c", {"S"}),
       "fail|ansi|[S]a=1|k=old|z=3"},
      {"write keeps UTF-8 byte order mark", "\xEF\xBB\xBF[S]\r\nk=1\r\n", Put("S", "k", "2", {"S"}),
       "ok|utf8bom|[S]k=2"},
      {"write after a last line without line end", "[S]\r\nk=1", Put("S", "j", "2", {"S"}),
       "ok|ansi|[S]k=1|j=2"},
      {"write under a last header without line end", "[S]", Put("S", "j", "2", {"S"}),
       "ok|ansi|[S]j=2"},
      {"write into the first duplicate section", "[S]\r\nk=1\r\n[S]\r\nj=2\r\n",
       Put("S", "j", "3", {"S"}), "ok|ansi|[S]k=1|j=3"},
      {"delete a key of a missing file", std::nullopt, Put("S", "k", std::nullopt, {"S"}),
       "ok|nofile|[S]"},
      {"delete a section of a missing file", std::nullopt, DelSec("S", {"S"}), "ok|nofile|[S]"},
      {"write an empty section", kTwo, PutSec("S", {}, {"S", "T"}), "ok|ansi|[S]|[T]t=1"},
      {"write a section drops entries without equals", kTwo, PutSec("S", {"x=1", ";c", "y"}, {"S"}),
       "ok|ansi|[S]x=1"},
      {"write onto a bare line", "[S]\r\nk\r\nk=2\r\n", Put("S", "k", "3", {"S"}),
       "ok|ansi|[S]k=3|k=2"},
      {"delete a key", kTwo, Put("S", "k", std::nullopt, {"S", "T"}), "ok|ansi|[S]a=1|z=3|[T]t=1"},
      {"delete a missing key", kTwo, Put("S", "q", std::nullopt, {"S"}),
       "ok|ansi|[S]a=1|k=old|z=3"},
      {"delete a section", kTwo, DelSec("S", {"S", "T"}), "ok|ansi|[S]|[T]t=1"},
      {"write a section", kTwo, PutSec("S", {"x=1", "y=2"}, {"S", "T"}),
       "ok|ansi|[S]x=1|y=2|[T]t=1"},
      {"write a section creates the file", std::nullopt, PutSec("S", {"x=1", "y=2"}, {"S"}),
       "ok|ansi|[S]x=1|y=2"},
      {"write a new section", kTwo, PutSec("U", {"x=1"}, {"S", "U"}),
       "ok|ansi|[S]a=1|k=old|z=3|[U]x=1"},
  };
}

// The files share one temporary folder that is removed with everything in it when the test ends.
TEST(IniEquivalence, TableOfCases) {
  TempDir dir;
  int n = 0;
  for (const IniCase& c : Cases()) {
    // A file per case: the OS caches profile files by name.
    std::string path = dir.File("case" + std::to_string(n++) + ".ini");
    // A nullopt file writes nothing, so the action gets a path that does not exist, which the
    // "missing file" and "creates the file" rows depend on.
    if (c.file) {
      // ASSERT leaves the whole test body, so a failed setup write stops the remaining cases too.
      ASSERT_TRUE(platform::WriteFileBytes(path, *c.file)) << c.name;
    }
    // EXPECT lets the loop go on, so one run reports every mismatching row by its name.
    EXPECT_EQ(c.act(path), c.expected) << c.name;
  }
}

}  // namespace
