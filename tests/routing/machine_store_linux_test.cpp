// The Linux stand-in for the registry: one INI file of typed values. What
// happens with values a person (or a crash) left broken in it.
#include <gtest/gtest.h>

#include "fakes/fake_machine_store.h"
#include "platform/linux/machine_store_file.h"
#include "platform/machine_store.h"
#include "routing/ipsec_policy.h"
#include "temp_tree.h"

namespace {

const char* kRasMan = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\";
const char* kLinkage = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage\\";

// A dword text must be a whole decimal that fits in 32 bits, so 4294967296 (2^32), an empty number
// or "12x" fails, as do a text with no type and the two multi_sz texts. "dword:256" reads but has
// a zero low byte, so IPsec stays allowed.
TEST(MachineStoreLinux, BrokenOrOversizedValuesReadAsFailures) {
  TempTree t;
  ScopedMachineStore store(platform::MakeMachineStoreFile(t.Path("state/machine.ini")));
  struct Case {
    const char* stored;  // the value text in the file
    platform::MachineStatus status;
    bool ipsecAllowed;
  } cases[] = {
      {"dword:1", platform::MachineStatus::Ok, false},
      {"dword:256", platform::MachineStatus::Ok, true},
      {"dword:", platform::MachineStatus::Failed, true},
      {"dword:12x", platform::MachineStatus::Failed, true},
      {"dword:4294967296", platform::MachineStatus::Failed, true},
      {"multi_sz:0", platform::MachineStatus::Failed, true},
      {"multi_sz:zz", platform::MachineStatus::Failed, true},
      {"1", platform::MachineStatus::Failed, true},
  };
  for (const Case& c : cases) {
    t.Write("state/machine.ini", std::string("[") + kRasMan + "]\nProhibitIpSec=" + c.stored + "\n");
    EXPECT_EQ(platform::ReadMachineValue(kRasMan, "ProhibitIpSec", 1024).status, c.status)
        << c.stored;
    // A failed read counts as allowed, just like an absent value.
    EXPECT_EQ(IsIpSecAllowed(), c.ipsecAllowed) << c.stored;
  }

  // A binding list longer than the 1024 bytes read is left alone.
  std::string big;
  // Each entry takes at least 16 bytes with its NUL, so 120 of them pass 1024 bytes. The 1024-byte
  // read then fails rather than returning a cut list, RepairBindingOrder leaves the value alone,
  // and the 4096-byte read shows it unchanged.
  for (int i = 0; i < 120; ++i) big += "\\Device\\Tcpip_" + std::to_string(i) + '\0';
  big += std::string("\\Device\\NdisWanIp") + '\0' + '\0';
  ASSERT_GT(big.size(), 1024u);
  ASSERT_TRUE(platform::WriteMachineMultiString(kLinkage, "Bind", big));
  EXPECT_EQ(platform::ReadMachineValue(kLinkage, "Bind", 1024).status,
            platform::MachineStatus::Failed);
  RepairBindingOrder();
  platform::MachineValue v = platform::ReadMachineValue(kLinkage, "Bind", 4096);
  ASSERT_EQ(v.status, platform::MachineStatus::Ok);
  EXPECT_EQ(v.bytes, big);
}

// A store whose folders do not exist reads as NoValue, and InitIpsecPolicy then has nothing to
// reset, so no file appears. The first real write creates both the folders and the file.
TEST(MachineStoreLinux, AMissingStoreReadsAsAbsentValuesAndIsMadeOnWrite) {
  TempTree t;
  ScopedMachineStore store(platform::MakeMachineStoreFile(t.Path("deep/er/machine.ini")));
  EXPECT_EQ(platform::ReadMachineValue(kRasMan, "ProhibitIpSec", 1024).status,
            platform::MachineStatus::NoValue);
  EXPECT_TRUE(IsIpSecAllowed());
  InitIpsecPolicy();
  EXPECT_EQ(t.Read("deep/er/machine.ini"), "<missing>");  // nothing to reset, nothing written
  IpsecAllowed = false;
  WriteProhibitIpSec();
  // Put back, so later tests start from the allowed state.
  IpsecAllowed = true;
  EXPECT_NE(t.Read("deep/er/machine.ini").find("ProhibitIpSec=dword:1"), std::string::npos);
}

}  // namespace
