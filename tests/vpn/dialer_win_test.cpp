// The Windows dialer against the real system calls (under wine64): the
// records' sizes and fields, the service check on the service manager, and
// the root-certificate import.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <memory>

#include "dialer_fixture.h"
#include "platform/win/ras_records.h"

namespace {

using platform::win::MakeCredentials;
using platform::win::MakeDialParams;
using platform::win::RasCredentials;
using platform::win::RasDialParams;

// The size of the dial record depends on the pointer width, so both builds are pinned. The
// static_asserts fail the build on a wrong layout; the dwSize check below confirms that
// MakeDialParams stamps that same size.
TEST(RasRecords, SizesAndFieldsAsTheDialerReadsThem) {
  static_assert(sizeof(RasDialParams) == (sizeof(void*) == 8 ? 2112 : 2104));
  static_assert(sizeof(RasCredentials) == 1068);
  platform::DialRequest r;
  r.entryName = "volanacc-ikev2";
  r.phoneNumber = "vpn.volan.example";
  r.userName = "用户";
  r.password = std::string(300, 'p');  // longer than the field: cut, still terminated
  RasDialParams p = MakeDialParams(r);
  EXPECT_EQ(p.dwSize, sizeof(void*) == 8 ? 2112u : 2104u);
  EXPECT_STREQ(p.szEntryName, L"volanacc-ikev2");
  EXPECT_STREQ(p.szPhoneNumber, L"vpn.volan.example");
  // The UTF-8 user name must arrive as its two UTF-16 code units, so the text is converted rather
  // than copied byte by byte.
  EXPECT_STREQ(p.szUserName, L"\x7528\x6237");
  // Comparing as std::wstring checks the length as well: the 300 characters must come out as
  // exactly 256.
  EXPECT_EQ(std::wstring(p.szPassword), std::wstring(256, L'p'));
  EXPECT_STREQ(p.szCallbackNumber, L"");
  EXPECT_STREQ(p.szDomain, L"");
  EXPECT_EQ(p.dwSubEntry, 0u);
  EXPECT_EQ(p.dwCallbackId, 0u);

  // A preshared-key entry. The mask expected below is the one MakeCredentials sets for this kind,
  // with the user name and key widened as in the dial record.
  platform::EntryCredentials c{platform::CRED_PRESHARED_KEY, "alice", "quorv"};
  RasCredentials k = MakeCredentials(c);
  EXPECT_EQ(k.dwSize, 1068u);
  EXPECT_EQ(k.dwMask, 0x10u);
  EXPECT_STREQ(k.szUserName, L"alice");
  EXPECT_STREQ(k.szPassword, L"quorv");
  EXPECT_STREQ(k.szDomain, L"");
}

// wine's service manager has no remote-access services: the check fails
// without a message box and the attempt ends as a service failure.
TEST(WinDialer, ServiceCheckOnTheServiceManager) {
  TempTree tree;
  // A real platform dialer rooted in a temporary folder, so the service check and the dial go to
  // wine's system calls and not to a FakeDialer.
  BaseVpner* c = new BaseVpner(platform::MakeDialer(tree.Dir()));
  EventLog log;
  c->Attach(&log);
  c->SetServer(2, VPN_PPTP, "10.0.0.7", "0");
  // A known name and an unknown one both fail, because the service manager lists neither.
  EXPECT_FALSE(c->EnsureServiceRunning("RasAuto"));
  EXPECT_FALSE(c->EnsureServiceRunning("NoSuchServiceHere"));
  c->DoConnect();
  // The attempt stops at the service check: connecting, then the service-failure report, with no
  // dial.
  EXPECT_EQ(log.Events(), (std::vector<Ev>{kConnecting, {2, 3, "str_rasservicefail"}}));
  c->Destroy();
}

TEST(WinDialer, ImportsACertificateFileIntoTheMachineRoots) {
  TempTree tree;
  tree.Write("cert/ca.crt",
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBkzCCATmgAwIBAgIUBP3N6V1bvYW+5JQ+IIFrtiBbrO0wCgYIKoZIzj0EAwIw\n"
    "HzEdMBsGA1UEAwwUdm9sYW4gZGlhbGVyIHRlc3QgQ0EwHhcNMjYxMjEzMDQ0MTQ0\n"
    "WhcNMzYxMjEwMDQ0MTQ0WjAfMR0wGwYDVQQDDBR2b2xhbiBkaWFsZXIgdGVzdCBD\n"
    "QTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABNorplhZJ0EbZL3N7fSWmUWlNZMu\n"
    "m9Q2fpNaWHlSfhb1QYh2QeYNDDNhlgBZp8Nb+p5QsCV8ssVQTPmSoz8+qE6jUzBR\n"
    "MB0GA1UdDgQWBBR+Jtkn2gURnBnijsgFf6v60xruVDAfBgNVHSMEGDAWgBR+Jtkn\n"
    "2gURnBnijsgFf6v60xruVDAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gA\n"
    "MEUCIG/pfp+S1Kwm3wE+sTZMoi+1D8wW+JJ42G4UueaEwUyTAiEA+h704NJ/2tX1\n"
    "Twug5gvkYsHfS4XzN93OhFHG87YphJ0=\n"
    "-----END CERTIFICATE-----\n"
  );
  auto dialer = platform::MakeDialer(tree.Dir());
  // A file that does not exist must fail before anything reaches the store.
  EXPECT_FALSE(dialer->ImportRootCertificate(tree.Path("cert\\missing.crt")));
  ASSERT_TRUE(dialer->ImportRootCertificate(tree.Path("cert\\ca.crt")));
  // The machine's ROOT store is opened only if it exists, so the import can be found there by its
  // subject string.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG, L"ROOT");
  ASSERT_NE(store, nullptr);
  PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W,
                                                    L"volan dialer test CA", nullptr);
  EXPECT_NE(found, nullptr);
  if (found) {
    // Leave the machine's roots as they were.
    CertDeleteCertificateFromStore(CertDuplicateCertificateContext(found));
    CertFreeCertificateContext(found);
  }
  CertCloseStore(store, 0);
}

}  // namespace
