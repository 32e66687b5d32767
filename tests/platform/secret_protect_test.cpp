// Protected secrets: round trips, fresh output each time, and any change to
// the stored bytes or a foreign value refused. Runs against DPAPI under
// wine and against the key file on Linux.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/secret_protect.h"
#include "platform/system_info.h"
#include "fakes/fake_secret_places.h"
#include "temp_dir.h"

namespace {

class SecretProtect : public ::testing::Test {
 protected:
  void SetUp() override { places_->UseKeyFile(dir_.File("cfg/volan/secret.key")); }
  TempDir dir_;
  ScopedSecretPlaces places_;
};

TEST_F(SecretProtect, RoundTrips) {
  const std::vector<std::string> secrets = {"", "pw", "\xE5\xAF\x86\xE7\xA0\x81",
                                            std::string(1000, 'x'), std::string("a\0b", 3)};
  for (const std::string& s : secrets) {
    std::optional<std::string> stored = platform::ProtectSecret(s, "test");
    ASSERT_TRUE(stored) << s.size();
    if (s.size() >= 6) {
      EXPECT_EQ(stored->find(s), std::string::npos) << "stored in clear";
    }
    EXPECT_EQ(platform::UnprotectSecret(*stored), s) << s.size();
  }
  // The same secret never gives the same bytes twice.
  EXPECT_NE(platform::ProtectSecret("pw", "test"), platform::ProtectSecret("pw", "test"));
}

TEST_F(SecretProtect, AlteredOrForeignValuesRefused) {
  std::optional<std::string> stored = platform::ProtectSecret("password", "test");
  ASSERT_TRUE(stored);
  std::string lastFlipped = *stored;
  lastFlipped.back() = static_cast<char>(lastFlipped.back() ^ 0x01);
  const std::vector<std::string> bad = {"", "password", "cGFzc3dvcmQ=",
                                        stored->substr(0, stored->size() - 1), lastFlipped};
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(platform::UnprotectSecret(bad[i])) << i;

  // What we made keeps its shape even when it no longer opens; plain or
  // Base64 text never has it.
  EXPECT_TRUE(platform::LooksProtected(*stored));
  EXPECT_TRUE(platform::LooksProtected(lastFlipped));
  for (const char* legacy : {"", "password", "cGFzc3dvcmQ=", "\x01"}) {
    EXPECT_FALSE(platform::LooksProtected(legacy)) << legacy;
  }
}

TEST_F(SecretProtect, EveryAlteredByteRefused) {
  if (platform::RunningUnderWine()) {
    GTEST_SKIP() << "wine's CryptUnprotectData does not authenticate the whole blob";
  }
  std::optional<std::string> stored = platform::ProtectSecret("password", "test");
  ASSERT_TRUE(stored);
  for (size_t i = 0; i < stored->size(); ++i) {
    std::string t = *stored;
    t[i] = static_cast<char>(t[i] ^ 0x80);
    EXPECT_FALSE(platform::UnprotectSecret(t)) << "byte " << i;
  }
  EXPECT_FALSE(platform::UnprotectSecret(*stored + "x"));
}

}  // namespace
