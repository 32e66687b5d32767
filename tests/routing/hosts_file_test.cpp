// The hosts entry on a real file: a read-only file is rewritten, a missing
// one made, and bad texts leave it as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "routing/hosts_entry.h"
#include "temp_tree.h"

namespace {

const std::string kHost = "vpn.volan.example";

TEST(HostsEntry, RewritesReadOnlyAndMissingFilesButRefusesBadTexts) {
  TempTree t;
  const std::string path = t.Path("hosts");
  t.Write("hosts", "127.0.0.1 localhost\n10.0.0.1 vpn.volan.example");
  namespace fs = std::filesystem;
  fs::permissions(platform::U8Path(path), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_TRUE(RewriteHostsFile(path, "192.168.7.9", kHost));
  EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example");
  EXPECT_NE(fs::status(platform::U8Path(path)).permissions() & fs::perms::owner_write,
            fs::perms::none);

  ASSERT_TRUE(RewriteHostsFile(t.Path("new_hosts"), "10.9.8.7", kHost));
  EXPECT_EQ(t.Read("new_hosts"), "10.9.8.7 vpn.volan.example");

  // Text from the service never steers what goes into the file.
  const char* badIps[] = {"", "1.2.3", "256.1.1.1", "1.2.3.4 evil.example", "1.2.3.4\n6.6.6.6 x",
                          "01234.1.1.1", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4"};
  for (const char* ip : badIps) {
    EXPECT_FALSE(RewriteHostsFile(path, ip, kHost)) << ip;
    EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example") << ip;
  }
  for (const char* host : {"", "host name", "evil\nhost", "a..b", "x/y", "h#"})
    EXPECT_FALSE(RewriteHostsFile(path, "1.2.3.4", host)) << host;
  EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example");
}

}  // namespace
