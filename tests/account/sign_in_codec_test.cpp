// The client's encoder against the service's decoder, written apart: every
// request text survives the trip, whatever its length and bytes.
#include <gtest/gtest.h>

#include <random>

#include "account/sign_in_request.h"
#include "settings/setting_store.h"
#include "sign_in_codec.h"

namespace {

// The fixed seed makes every run send the same random bytes, and lengths 0 to 299 cover texts both
// shorter and longer than the nine scrambled places. A failure is traced by its length through
// SCOPED_TRACE.
TEST(SignInCodec, ServiceReadsWhatTheClientSends) {
  std::mt19937 rng(7);
  for (size_t len = 0; len < 300; ++len) {
    std::string text(len, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    SCOPED_TRACE(len);
    std::string body = kSignInBodyPrefix + EncodeSignInText(text);
    auto back = devservice::DecodeSignInBody(body);
    if (len == 0) {
      EXPECT_FALSE(back.has_value());  // nothing to sign in with
    } else {
      // Any non-empty text, including NUL and high bytes, must come back byte for byte.
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, text);
    }
  }
}

TEST(SignInCodec, ServiceRefusesMangledBodies) {
  const std::string good = kSignInBodyPrefix + EncodeSignInText("username=a;password=b");
  ASSERT_TRUE(devservice::DecodeSignInBody(good).has_value());
  // good.substr(20) is the payload after the 20-character prefix. Body index 21 is the payload's
  // second character, which the scrambling fills with a key character, so replacing it with "Z"
  // must be refused. The other bodies have no payload, the wrong "m=" value, one character cut,
  // trailing padding or a stray "!".
  const std::string bad[] = {
      "", "m=windows&a=login&p=", "m=other&a=login&p=" + good.substr(20),
      good.substr(0, good.size() - 1), good.substr(0, 21) + "Z" + good.substr(22),
      good + "LGLGL", good + "!",
  };
  for (const std::string& b : bad) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(devservice::DecodeSignInBody(b).has_value());
  }
  // Each field is split at its first "=", so "b=c" stays the password, and a field with no "="
  // still appears as a key.
  auto fields = devservice::SplitFields("username=a;password=b=c;;flag");
  EXPECT_EQ(fields["username"], "a");
  EXPECT_EQ(fields["password"], "b=c");
  EXPECT_EQ(fields.count("flag"), 1u);
}

TEST(SignInCodec, AccountTokenCarriesNameAndPasswordOnly) {
  Settings().SetUsername("alice");
  Settings().SetPassword("s3cret+/=pw");
  // AccountToken reads the name and password from Settings(), which is why both are set just
  // above.
  const std::optional<std::string> token = AccountToken();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->find('='), std::string::npos);  // fit for "&p=" in a page URL
  auto back = devservice::DecodeSignInBody(kSignInBodyPrefix + *token);
  ASSERT_TRUE(back.has_value());
  // Only the two fields come back, as in SignInText's Token kind. "+", "/" and "=" in the password
  // pass through unchanged.
  EXPECT_EQ(*back, "username=alice;password=s3cret+/=pw");
}

}  // namespace
