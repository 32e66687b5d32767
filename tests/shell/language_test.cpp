/*
 * Tests the language loader. LoadLanguage reads the [String] section of LanguageDir()/<code>.lng,
 * a UTF-16 LE file, into a table that replaces the previous one. GetLangText returns the text for
 * an id, or the id itself when there is none. LanguageTest points the program folder at a temp
 * directory and creates the language folder, and WriteLng encodes text with Utf16LeFileBytes. The
 * cases cover entry parsing, missing files and odd codes, size cuts, and damaged files.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "temp_dir.h"

namespace {

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPathsFrom(dir_.File("volan.exe"));
    ASSERT_TRUE(platform::CreateDir(dir_.File("language")));
  }
  // An ASSERT inside a void helper only leaves the helper, so the test carries on after a failed
  // write.
  void WriteLng(const std::string& code, const std::string& text) {
    ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + code + ".lng", Utf16LeFileBytes(text)));
  }
  TempDir dir_;
};

TEST_F(LanguageTest, TextsComeFromTheStringSection) {
  WriteLng("chs",
           "[Other]\r\nbtn_ping=wrong section\r\n"
           "[String]\r\n"
           "; a comment\r\n"
           "btn_ping=测速\r\n"
           "btn_ping=second entry loses\r\n"
           "str_no=\r\n"
           "msg_title=a=b\r\n"
           "bare entry\r\n"
           "  main_title  =  沃澜加速器  \r\n"
           "[Tail]\r\nstr_no=wrong section\r\n");
  LoadLanguage("chs");
  EXPECT_EQ(CurrentLanguage(), "chs");
  EXPECT_EQ(CurrentLanguageFile(), LanguageDir() + "chs.lng");
  struct Case {
    const char* id;
    const char* text;
  };
  const Case cases[] = {
      {"btn_ping", "测速"},         // the first of two entries wins
      {"str_no", ""},               // an empty value is a text
      {"msg_title", "a=b"},         // split at the first "="
      {"bare entry", "bare entry"}, // no "=": id and text are the entry
      {"main_title", "沃澜加速器"}, // blanks around names and values trimmed
      {"BTN_PING", "BTN_PING"},     // ids compare exactly
      {"unknown_id", "unknown_id"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLangText(c.id), c.text) << c.id;
}

TEST_F(LanguageTest, MissingFilesAndOddCodesShowIds) {
  WriteLng("eng", "[String]\r\nbtn_ping=Ping\r\n");
  LoadLanguage("eng");
  EXPECT_EQ(GetLangText("btn_ping"), "Ping");
  // Loading replaces the whole table.
  for (const char* code : {"xyz", "", "../language/eng", "..", "sub/eng"}) {
    LoadLanguage(code);
    EXPECT_EQ(GetLangText("btn_ping"), "btn_ping") << code;
    EXPECT_EQ(CurrentLanguage(), code);
  }
  // A file without the section.
  WriteLng("cht", "[Strings]\r\nbtn_ping=x\r\n");
  LoadLanguage("cht");
  EXPECT_EQ(GetLangText("btn_ping"), "btn_ping");
}

TEST_F(LanguageTest, BigSectionsAndEntriesAreCut) {
  // About 60000 characters: the section is cut near 40960 and the entries
  // past the cut are lost.
  std::string text = "[String]\r\n";
  // Each line has about 31 to 33 characters, so a cut near 40960 falls after id1000 but well
  // before id1999 and the long entry at the end.
  for (int i = 0; i < 2000; ++i) {
    text += "id" + std::to_string(i) + "=" + std::string(24, 'x') + "\r\n";
  }
  text += "long=" + std::string(3000, 'y') + "\r\n";
  WriteLng("eng", text);
  LoadLanguage("eng");
  EXPECT_EQ(GetLangText("id0"), std::string(24, 'x'));
  EXPECT_EQ(GetLangText("id1000"), std::string(24, 'x'));
  EXPECT_EQ(GetLangText("id1999"), "id1999");
  EXPECT_EQ(GetLangText("long"), "long");

  // One entry is taken up to 1023 characters, counted in UTF-16 units (not
  // in UTF-8 bytes).
  std::string han400, han1100;
  for (int i = 0; i < 400; ++i) han400 += "字";
  for (int i = 0; i < 1100; ++i) han1100 += "字";
  WriteLng("eng", "[String]\r\nlong=" + std::string(3000, 'y') + "\r\nwide=" + han400 +
                      "\r\nwider=" + han1100 + "\r\n");
  LoadLanguage("eng");
  // The 1023 limit counts the whole entry, name and "=" included, so "long=" (5 units) leaves 1018
  // y characters.
  EXPECT_EQ(GetLangText("long"), std::string(1023 - 5, 'y'));
  EXPECT_EQ(GetLangText("wide"), han400);
  // "wider=" takes 6 units, which leaves 1017 characters. Each 字 is one UTF-16 unit but three
  // UTF-8 bytes, so 1017 * 3 bytes remain, while the 400-character entry fits whole.
  EXPECT_EQ(GetLangText("wider"), han1100.substr(0, (1023 - 6) * 3));
}

TEST_F(LanguageTest, BrokenFilesLoadWhatTheyCan) {
  std::string binary;
  // A fixed byte pattern that runs through all 256 values, so every run sees the same junk.
  for (int i = 0; i < 8192; ++i) binary += static_cast<char>((i * 97 + 13) & 0xFF);
  // None of these bodies may define btn_connect. They include junk with a BOM, junk without a BOM,
  // and a lone byte after a BOM.
  const std::string bodies[] = {
      "\xFF\xFE" + binary,
      binary,
      "\xFF\xFE[\0S\0t\0r\0i\0n\0g\0]\0\n\0a\0=\0",
      std::string("\xFF\xFE\x00", 3),
  };
  for (const std::string& body : bodies) {
    ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + "eng.lng", body));
    LoadLanguage("eng");
    EXPECT_EQ(GetLangText("btn_connect"), "btn_connect");
  }
  // Valid entries that come before broken lines and trailing junk must still load.
  ASSERT_TRUE(platform::WriteFileBytes(
      LanguageDir() + "eng.lng",
      Utf16LeFileBytes("[String]\r\nbtn_connect=Connect\r\n[broken\r\n==\r\n=x\r\n") + binary));
  LoadLanguage("eng");
  EXPECT_EQ(GetLangText("btn_connect"), "Connect");
}

}  // namespace
