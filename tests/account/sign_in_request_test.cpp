// The sign-in request text, its scrambling and the reading of replies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/sign_in_reply.h"
#include "account/sign_in_request.h"
#include "platform/text.h"
#include "shell/base64.h"

namespace {

// Undoes the scrambling by hand: "LGLGL" back to "=", the key characters
// out of the first odd places; then Base64. Returns the request's bytes.
std::string Unscramble(std::string p) {
  for (size_t at; (at = p.find("LGLGL")) != std::string::npos;) p.replace(at, 5, "=");
  std::string b64;
  size_t i = 0;
  // Trace "AkA_LGLGLeLGLGLn": the replace loop first turns it into "AkA_=e=n". Picking indices 0,
  // 2, 4 and 6 then gives "AA==". The replacing must come first, or the five-letter pads would
  // shift the positions.
  for (size_t k = 0; k < 9 && i < p.size(); ++k, i += 2) b64 += p[i];
  // An odd-length p can leave i past its end; for length 3, i stops at 4. std::min keeps substr
  // from throwing.
  b64 += p.substr(std::min(i, p.size()));
  return Base64().Decode(b64);
}

TEST(SignInText, ThreeKinds) {
  // The password's ";" is put in unchanged, so the text does no escaping. Locale and source only
  // appear in the kinds that carry them.
  EXPECT_EQ(SignInText(SignInKind::SignIn, "al", "p;w", "chs", "site7"),
            "username=al;password=p;w;version=2.0.4.0706;locale=chs;source=site7");
  EXPECT_EQ(SignInText(SignInKind::Refresh, "al", "pw", "eng", "site7"),
            "username=al;password=pw;loginLog=0;locale=eng");
  EXPECT_EQ(SignInText(SignInKind::Token, "al", "pw", "eng", "site7"), "username=al;password=pw");
}

// The service reads the request in GBK whatever system sent it; what GBK
// cannot write is refused, not sent as "?".
TEST(SignInBody, IsGbkOnEverySystem) {
  // AccountFields are given in the order name, password, locale, source.
  const AccountFields zhang{"\xE5\xBC\xA0\xE4\xB8\x89", "\xE5\xAF\x86\xE7\xA0\x81pw", "chs",
                            "\xE7\xBD\x91\xE7\xAB\x99"};
  const std::optional<std::string> body = SignInBody(SignInKind::SignIn, zhang);
  ASSERT_TRUE(body.has_value());
  // The body must start with the 20-character prefix, so substr(20) is the scrambled payload.
  ASSERT_EQ(body->substr(0, 20), kSignInBodyPrefix);
  const std::string bytes = Unscramble(body->substr(20));
  EXPECT_EQ(bytes,
            "username=\xD5\xC5\xC8\xFD;password=\xC3\xDC\xC2\xEBpw;version=2.0.4.0706;"
            "locale=chs;source=\xCD\xF8\xD5\xBE");
  // Converting the bytes back gives exactly the UTF-8 SignInText, so the GBK conversion is the
  // only change the body makes.
  EXPECT_EQ(platform::GbkToUtf8(bytes),
            SignInText(SignInKind::SignIn, zhang.name, zhang.password, "chs", zhang.source));

  const std::optional<std::string> refresh = SignInBody(SignInKind::Refresh, zhang);
  ASSERT_TRUE(refresh.has_value());
  EXPECT_EQ(Unscramble(refresh->substr(20)),
            "username=\xD5\xC5\xC8\xFD;password=\xC3\xDC\xC2\xEBpw;loginLog=0;locale=chs");

  // Each case puts one character GBK cannot write into a different field (name, password, source).
  // Any one of them makes the whole body nullopt.
  struct Case {
    const char* name;
    AccountFields fields;
  } refused[] = {
      {"hangul name", {"\xEA\xB9\x80", "pw", "chs", ""}},
      {"emoji password", {"al", "\xF0\x9F\x98\x80", "chs", ""}},
      {"private-use source", {"al", "pw", "chs", "\xEE\x80\x80"}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SignInBody(SignInKind::SignIn, c.fields), std::nullopt);
  }
  // EncodeRequestText refuses the same way. For pure ASCII its result equals EncodeSignInText,
  // because ASCII bytes are unchanged in GBK.
  EXPECT_EQ(EncodeRequestText("username=\xEA\xB9\x80;password=pw"), std::nullopt);
  EXPECT_EQ(EncodeRequestText("username=al;password=pw"),
            EncodeSignInText("username=al;password=pw"));
}

// Each of the first nine input characters is followed by one key character, and the rest is copied
// as is. Interleaving happens before each "=" becomes "LGLGL", so "AA==" yields pads between key
// characters.
TEST(ScrambleRequest, KeyCharactersAndPadding) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"empty", "", ""},
      {"shorter than the key gets as many key characters", "TWFu", "TkW_Feun"},
      {"two pads, interleaved with the key", "AA==", "AkA_LGLGLeLGLGLn"},
      {"exactly the key's length", "abcdefghi", "akb_cedneifvgrhoic"},
      {"longer: the rest unchanged", "abcdefghijKL", "akb_cedneifvgrhoicjKL"},
      {"ends in == gets LGLGL twice", "dXNlcm5hbWU9YQ==", "dkX_Nelncimv5rhobcWU9YQLGLGLLGLGL"},
      {"line breaks kept", "abcdefghij\r\nk=", "akb_cedneifvgrhoicj\r\nkLGLGL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrambleRequest(c.in, kScrambleKey), c.out);
  }
  // The other tests cut the body at 20, which is this prefix's length.
  EXPECT_EQ(std::string(kSignInBodyPrefix), "m=windows&a=login&p=");
}

// A reply is accepted only when the text before its first "|" is exactly "yes", case included. The
// message is everything after that first bar. With no bar at all, hasBar is false and the message
// is empty.
TEST(CheckReply, HeadDecides) {
  struct Case {
    std::string reply;
    bool hasBar, accepted;
    std::string message;
  } cases[] = {
      {"yes|srvtype,vip_", true, true, "srvtype,vip_"},
      {"no|账号已过期", true, false, "账号已过期"},
      {"no|a|b", true, false, "a|b"},
      {"maybe|text", true, false, "text"},
      {"Yes|x", true, false, "x"},
      {"|yes", true, false, "yes"},
      {"yes", false, false, ""},
      {"", false, false, ""},
      {"<html>error</html>", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    CheckedReply r = CheckReply(c.reply);
    EXPECT_EQ(r.hasBar, c.hasBar);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.message, c.message);
  }
}

}  // namespace
