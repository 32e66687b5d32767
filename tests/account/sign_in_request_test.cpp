// The sign-in request text, its scrambling and the reading of replies.
#include <gtest/gtest.h>

#include "account/sign_in_reply.h"
#include "account/sign_in_request.h"

namespace {

TEST(SignInText, ThreeKinds) {
  EXPECT_EQ(SignInText(SignInKind::SignIn, "al", "p;w", "chs", "site7"),
            "username=al;password=p;w;version=2.0.4.0706;locale=chs;source=site7");
  EXPECT_EQ(SignInText(SignInKind::Refresh, "al", "pw", "eng", "site7"),
            "username=al;password=pw;loginLog=0;locale=eng");
  EXPECT_EQ(SignInText(SignInKind::Token, "al", "pw", "eng", "site7"), "username=al;password=pw");
}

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
  EXPECT_EQ(std::string(kSignInBodyPrefix), "m=windows&a=login&p=");
}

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
