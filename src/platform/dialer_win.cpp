// The dialer on Windows: the remote-access API, the service control manager
// and the certificate import wizard.
#include <windows.h>
// After windows.h.
#include <prsht.h>
#include <cryptuiapi.h>
#include <ras.h>
#include <wincrypt.h>

#include <algorithm>
#include <atomic>

#include "platform/dialer.h"
#include "platform/win/ras_records.h"
#include "platform/win/wide.h"

namespace platform {

namespace win {

namespace {

// Copies UTF-8 text into a fixed wide field, cut to N-1 characters so the terminator always fits;
// a 300-character name in a 257-element field keeps its first 256.
template <size_t N>
void Put(WCHAR (&field)[N], const std::string& utf8) {
  std::wstring w = Widen(utf8);
  const size_t n = std::min(w.size(), N - 1);
  std::copy(w.begin(), w.begin() + n, field);
  field[n] = L'\0';
}

}  // namespace

RasDialParams MakeDialParams(const DialRequest& r) {
  // Zero-initialized so that unset fields are empty, and dwSize carries the struct's own size for
  // RAS to check.
  RasDialParams p{};
  p.dwSize = sizeof p;
  Put(p.szEntryName, r.entryName);
  Put(p.szPhoneNumber, r.phoneNumber);
  Put(p.szUserName, r.userName);
  Put(p.szPassword, r.password);
  return p;
}

RasCredentials MakeCredentials(const EntryCredentials& c) {
  RasCredentials k{};
  k.dwSize = sizeof k;
  k.dwMask = c.mask;
  Put(k.szUserName, c.userName);
  Put(k.szPassword, c.password);
  return k;
}

}  // namespace win

namespace {

using win::Widen;

// The dialer's notifier carries no context: one dial at a time reports
// through this routine (the connectors share one current dialer connector).
std::atomic<DialProgress> g_progress{nullptr};

// Forwards each RAS state change and its error to the current progress routine, and does nothing
// once the dialer is gone, because the destructor clears g_progress.
VOID WINAPI DialNotifier(UINT, RASCONNSTATE state, DWORD error) {
  if (DialProgress p = g_progress.load()) p(static_cast<int>(state), error);
}

// Owns an auto-reset event handle; Wait returns true only when the event was signalled, false on a
// timeout or a failure, and a negative timeout waits forever.
class WinEvent : public DialEvent {
 public:
  explicit WinEvent(HANDLE h) : h_(h) {}
  ~WinEvent() override { CloseHandle(h_); }
  void Set() override { SetEvent(h_); }
  bool Wait(int timeoutMs) override {
    return WaitForSingleObject(h_, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) ==
           WAIT_OBJECT_0;
  }
  HANDLE Handle() const { return h_; }

 private:
  HANDLE h_;
};

// Owns both handles and closes the service before its manager; Running gives nullopt when the
// status query fails.
class WinService : public SystemService {
 public:
  WinService(SC_HANDLE manager, SC_HANDLE service) : manager_(manager), service_(service) {}
  ~WinService() override {
    CloseServiceHandle(service_);
    CloseServiceHandle(manager_);
  }
  std::optional<bool> Running() override {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service_, &status)) return std::nullopt;
    return status.dwCurrentState == SERVICE_RUNNING;
  }
  bool SetAutoStart() override {
    return ChangeServiceConfigW(service_, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
  }
  bool Start() override { return StartServiceW(service_, 0, nullptr) != 0; }

 private:
  SC_HANDLE manager_;
  SC_HANDLE service_;
};

// cryptui.dll has no import library for 32-bit mingw: looked up at run time.
using CryptUIWizImportFn = BOOL(WINAPI*)(DWORD, HWND, LPCWSTR, PCCRYPTUI_WIZ_IMPORT_SRC_INFO,
                                         HCERTSTORE);

class WinDialer : public Dialer {
 public:
  ~WinDialer() override { g_progress = nullptr; }

  std::uint32_t Dial(const DialRequest& r, DialProgress progress,
                     std::atomic<std::uintptr_t>* connection) override {
    win::RasDialParams params = win::MakeDialParams(r);
    // The progress routine is global, so a second dial replaces the first one's; with a notifier
    // RasDialW returns at once and reports states through DialNotifier.
    g_progress = progress;
    HRASCONN handle = nullptr;
    const std::wstring book = Widen(r.phonebook);
    DWORD rc = RasDialW(nullptr, book.c_str(), reinterpret_cast<RASDIALPARAMSW*>(&params), 0,
                        reinterpret_cast<LPVOID>(&DialNotifier), &handle);
    // The parameter copy holds the password, so it is wiped as soon as the call returns, whatever
    // the result.
    SecureZeroMemory(&params, sizeof params);
    // The handle is published only when RAS gave one; the return code is passed back as it is.
    if (handle) connection->store(reinterpret_cast<std::uintptr_t>(handle));
    return rc;
  }

  void HangUp(std::uintptr_t connection) override {
    RasHangUpW(reinterpret_cast<HRASCONN>(connection));
  }

  std::uint32_t SetEntryCredentials(const std::string& phonebook, const std::string& entry,
                                    const EntryCredentials& c, bool clear) override {
    win::RasCredentials record = win::MakeCredentials(c);
    DWORD rc = RasSetCredentialsW(Widen(phonebook).c_str(), Widen(entry).c_str(),
                                  reinterpret_cast<RASCREDENTIALSW*>(&record), clear ? TRUE : FALSE);
    // The record holds the password, so it is wiped after the call whatever the result.
    SecureZeroMemory(&record, sizeof record);
    return rc;
  }

  std::string ErrorText(std::uint32_t error) override {
    WCHAR text[256] = {};
    // An empty string means Windows has no text for the code.
    if (RasGetErrorStringW(error, text, 256) != 0) return {};
    return win::Narrow(text);
  }

  std::unique_ptr<DialEvent> NewEvent() override {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!h) return nullptr;
    return std::make_unique<WinEvent>(h);
  }

  bool NotifyOnEnd(std::uintptr_t connection, DialEvent* event) override {
    // Only events made by NewEvent can be registered, because RAS needs the event's handle.
    auto* e = dynamic_cast<WinEvent*>(event);
    if (!e) return false;
    return RasConnectionNotificationW(reinterpret_cast<HRASCONN>(connection), e->Handle(),
                                      RASCN_Disconnection) == ERROR_SUCCESS;
  }

  std::unique_ptr<SystemService> OpenSystemService(const std::string& name) override {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE);
    if (!manager) return nullptr;
    // The service is opened with the rights Running, SetAutoStart and Start use, and with stop as
    // well; if that fails the manager is closed too.
    SC_HANDLE service =
        OpenServiceW(manager, Widen(name).c_str(),
                     SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP);
    if (!service) {
      CloseServiceHandle(manager);
      return nullptr;
    }
    return std::make_unique<WinService>(manager, service);
  }

  bool ImportRootCertificate(const std::string& file) override {
    // The library is loaded only for this call; without it, without the import function, or
    // without the machine's ROOT store, the result is false and nothing is imported.
    HMODULE ui = LoadLibraryW(L"cryptui.dll");
    if (!ui) return false;
    auto import = reinterpret_cast<CryptUIWizImportFn>(
        reinterpret_cast<void*>(GetProcAddress(ui, "CryptUIWizImport")));
    bool ok = false;
    HCERTSTORE store =
        import ? CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                               CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG,
                               L"ROOT")
               : nullptr;
    if (store) {
      const std::wstring path = Widen(file);
      CRYPTUI_WIZ_IMPORT_SRC_INFO source{};
      source.dwSize = sizeof source;
      source.dwSubjectChoice = CRYPTUI_WIZ_IMPORT_SUBJECT_FILE;
      source.pwszFileName = path.c_str();
      // No wizard pages: the import runs silently into the given store.
      ok = import(CRYPTUI_WIZ_NO_UI | 0x2, nullptr, nullptr, &source, store) != 0;
      CertCloseStore(store, 0);
    }
    FreeLibrary(ui);
    return ok;
  }

  void ShowMessage(const std::string& text) override {
    MessageBoxW(nullptr, Widen(text).c_str(), nullptr, MB_OK);
  }

  void Pause(int ms) override { Sleep(static_cast<DWORD>(ms)); }
};

}  // namespace

// The program directory is not needed here.
std::unique_ptr<Dialer> MakeDialer(const std::string&) { return std::make_unique<WinDialer>(); }

// Windows dials all four; the old systems' gap is the caller's (IsVistaOrLater).
std::string UndialableProtocols() { return {}; }

}  // namespace platform
