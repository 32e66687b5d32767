// The IPsec policy value and the binding order, through the machine store:
// the fake, and the OS's own (Linux, the program's file; Windows under wine,
// the registry).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fakes/fake_machine_store.h"
#include "fakes/os_machine_store.h"
#include "platform/machine_store.h"
#include "routing/ipsec_policy.h"
#include "temp_tree.h"

namespace {

// Both key paths end with a backslash; the value name is always passed on its own.
const std::string kRasMan = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\";
const std::string kLinkage = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage\\";

// Builds the four bytes a DWORD is stored as, low byte first: Dword(0x100) is 00 01 00 00. Reads
// are compared against this.
std::string Dword(std::uint32_t v) {
  std::string b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 255));
  return b;
}

// Keeps the machine values the tests touch, and puts them back afterwards.
class MachineValues : public ::testing::TestWithParam<bool> {
 protected:
  // Param: true for the OS's store, false for the fake.
  void SetUp() override {
    // Each test runs against the OS's store rooted in the temp tree and against the fake. store_
    // is reset only at the end of TearDown, so the saved values go back into the same store they
    // came from.
    store_.emplace(GetParam() ? OsMachineStoreForTest(tree_.Dir())
                              : std::make_unique<FakeMachineStore>());
    ASSERT_TRUE(platform::CreateMachineKey(kRasMan));
    ASSERT_TRUE(platform::CreateMachineKey(kLinkage));
    // The values are saved before any test writes, and each is later written back if it was read
    // as Ok, or deleted otherwise.
    prohibit_ = platform::ReadMachineValue(kRasMan, "ProhibitIpSec", 1024);
    bind_ = platform::ReadMachineValue(kLinkage, "Bind", 1024);
  }
  void TearDown() override {
    if (prohibit_.status == platform::MachineStatus::Ok)
      (void)platform::WriteMachineDword(kRasMan, "ProhibitIpSec",
                                        static_cast<unsigned char>(prohibit_.bytes[0]));
    else
      (void)platform::DeleteMachineValue(kRasMan, "ProhibitIpSec");
    if (bind_.status == platform::MachineStatus::Ok)
      (void)platform::WriteMachineMultiString(kLinkage, "Bind", bind_.bytes);
    else
      (void)platform::DeleteMachineValue(kLinkage, "Bind");
    // IpsecAllowed is a global that the tests change; it is reset to true so the next test starts
    // from the allowed state.
    IpsecAllowed = true;
    store_.reset();
  }
  platform::MachineValue Prohibit() {
    return platform::ReadMachineValue(kRasMan, "ProhibitIpSec", 1024);
  }
  TempTree tree_;
  std::optional<ScopedMachineStore> store_;
  platform::MachineValue prohibit_, bind_;
};

// IsIpSecAllowed looks only at the low byte, so 0x100 counts as allowed and 7 as prohibited.
// InitIpsecPolicy rewrites a prohibiting value to 0 but leaves an absent value absent and an
// allowing one, even 0x100, unchanged.
TEST_P(MachineValues, StartUpAllowsIpsecAndResetsAProhibitingValue) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> before;
    bool allowedBefore;
    std::optional<std::uint32_t> after;  // nullopt: still absent
  } cases[] = {
      {"absent", std::nullopt, true, std::nullopt},
      {"prohibited", 1, false, 0},
      {"allowed", 0, true, 0},
      {"low byte zero", 0x100, true, 0x100},
      {"other non-zero", 7, false, 0},
  };
  for (const Case& c : cases) {
    if (c.before)
      ASSERT_TRUE(platform::WriteMachineDword(kRasMan, "ProhibitIpSec", *c.before)) << c.name;
    else
      ASSERT_TRUE(platform::DeleteMachineValue(kRasMan, "ProhibitIpSec")) << c.name;
    EXPECT_EQ(IsIpSecAllowed(), c.allowedBefore) << c.name;
    // Cleared first, so the check after InitIpsecPolicy shows that the call set the flag itself.
    IpsecAllowed = false;
    InitIpsecPolicy();
    EXPECT_TRUE(IpsecAllowed) << c.name;
    platform::MachineValue v = Prohibit();
    if (c.after) {
      ASSERT_EQ(v.status, platform::MachineStatus::Ok) << c.name;
      EXPECT_EQ(v.bytes, Dword(*c.after)) << c.name;
    } else {
      EXPECT_EQ(v.status, platform::MachineStatus::NoValue) << c.name;
    }
  }
}

// WriteProhibitIpSec stores the inverse of IpsecAllowed: false writes 1 and true writes 0.
TEST_P(MachineValues, TheSettingsWindowsChoiceIsWritten) {
  IpsecAllowed = false;
  WriteProhibitIpSec();
  EXPECT_EQ(Prohibit().bytes, Dword(1));
  EXPECT_FALSE(IsIpSecAllowed());
  IpsecAllowed = true;
  WriteProhibitIpSec();
  EXPECT_EQ(Prohibit().bytes, Dword(0));
  EXPECT_TRUE(IsIpSecAllowed());
}

// Builds a multi-string value: each item plus a NUL, then one more NUL ending the list, so
// List({"A", "B"}) is "A\0B\0\0", five bytes.
std::string List(std::initializer_list<const char*> items) {
  std::string b;
  for (const char* s : items) {
    b += s;
    b.push_back('\0');
  }
  b.push_back('\0');
  return b;
}

// "\\Device\\NdisWanIp" moves to the front and the others keep their order. The match is
// case-sensitive, so the lower-case name stays where it is, and a list without the name is left as
// it was.
TEST_P(MachineValues, WanBindingMovesToTheFront) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"second of three", List({"\\Device\\Tcpip_A", "\\Device\\NdisWanIp", "\\Device\\Tcpip_C"}),
       List({"\\Device\\NdisWanIp", "\\Device\\Tcpip_A", "\\Device\\Tcpip_C"})},
      {"last of four", List({"A", "B", "C", "\\Device\\NdisWanIp"}),
       List({"\\Device\\NdisWanIp", "A", "B", "C"})},
      {"already first", List({"\\Device\\NdisWanIp", "A"}), List({"\\Device\\NdisWanIp", "A"})},
      {"absent", List({"A", "B"}), List({"A", "B"})},
      {"other letter case", List({"A", "\\device\\ndiswanip"}), List({"A", "\\device\\ndiswanip"})},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteMachineMultiString(kLinkage, "Bind", c.before)) << c.name;
    RepairBindingOrder();
    platform::MachineValue v = platform::ReadMachineValue(kLinkage, "Bind", 1024);
    ASSERT_EQ(v.status, platform::MachineStatus::Ok) << c.name;
    EXPECT_EQ(v.bytes, c.after) << c.name;
  }
}

// The name function gives the instances the suffixes Fake and Os instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Store, MachineValues, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Os" : "Fake");
                         });

// An empty result means no change. The list ends at the first empty item: in the second case the
// name lies behind the double NUL, so it is not moved. Extra NULs at the end are kept, and a list
// with no closing NUL is still read to its last byte.
TEST(BindList, ReorderKeepsTheByteLengthAndStopsAtTheListEnd) {
  struct Case {
    std::string before, after;  // after empty: nothing to change
  } cases[] = {
      {std::string("A\0\\Device\\NdisWanIp\0\0\0\0", 23),
       std::string("\\Device\\NdisWanIp\0A\0\0\0\0", 23)},
      {std::string("A\0\0\\Device\\NdisWanIp\0\0", 22), ""},  // behind the list end
      {std::string("A\0\\Device\\NdisWanIp", 19), std::string("\\Device\\NdisWanIp\0A", 19)},
      {"", ""},
      {std::string("\0\0", 2), ""},
  };
  for (const Case& c : cases) {
    std::string got = ReorderBindList(c.before);
    EXPECT_EQ(got, c.after);
    if (!got.empty()) {
      EXPECT_EQ(got.size(), c.before.size());
    }
  }
}

// False gives the protocols to leave out, joined by '|'; true gives none.
TEST(UnsupportedProtocols, OldSystemsLeaveOutIkeAndSstp) {
  EXPECT_EQ(UnsupportedProtocolsFor(false), "IPSEC|SSTP");
  EXPECT_EQ(UnsupportedProtocolsFor(true), "");
}

}  // namespace
