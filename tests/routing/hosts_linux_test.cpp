// A hosts file that is there but cannot be read is never replaced by the one
// entry: the user's lines would be lost.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fs.h"
#include "routing/hosts_entry.h"
#include "temp_tree.h"

namespace {

// Takes the calling thread's power to ignore file modes away for its
// lifetime (root only; capabilities are per thread), so that root, too,
// cannot read a file without read access.
class NoFileModeOverride {
 public:
  NoFileModeOverride() {
    if (geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    ok_ = syscall(SYS_capget, &header_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoFileModeOverride() {
    if (ok_ && geteuid() == 0) syscall(SYS_capset, &header_, saved_);
  }
  bool ok() const { return ok_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

TEST(HostsEntryLinux, AFileThatCannotBeReadIsLeftAlone) {
  TempTree t;
  const std::string kept = "127.0.0.1 localhost\n10.1.1.1 intranet.example\n";

  // Write access without read access.
  t.Write("hosts", kept);
  const std::string path = t.Path("hosts");
  ASSERT_EQ(chmod(path.c_str(), S_IWUSR), 0);
  {
    NoFileModeOverride lowered;
    ASSERT_TRUE(lowered.ok()) << "cannot drop the file-mode override";
    ASSERT_FALSE(platform::ReadFileBytes(path)) << "the file is still readable";
    EXPECT_FALSE(RewriteHostsFile(path, "1.2.3.4", "vpn.volan.example"));
  }
  ASSERT_EQ(chmod(path.c_str(), S_IRUSR | S_IWUSR), 0);
  EXPECT_EQ(t.Read("hosts"), kept);

  // Something that is no plain file where the hosts file should be.
  std::filesystem::create_directories(platform::U8Path(t.Path("hosts_dir/sub")));
  EXPECT_FALSE(RewriteHostsFile(t.Path("hosts_dir"), "1.2.3.4", "vpn.volan.example"));
  EXPECT_TRUE(std::filesystem::is_directory(platform::U8Path(t.Path("hosts_dir/sub"))));
}

}  // namespace
