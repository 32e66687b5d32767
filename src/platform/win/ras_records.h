#pragma once
// The remote-access records we hand to the dialer, defined here rather than
// taken from mingw's ras.h: that header is the XP-era one and, with our
// _WIN32_WINNT, adds the interface index to the dial parameters. The dialer
// checks each record's size field against the sizes it knows, so the layout
// and size are pinned down here for both builds.
//
// Windows only; included by *_win.cpp files and their tests. Any thread.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dialer.h"

namespace platform::win {

// RASDIALPARAMSW without the trailing interface index.
struct RasDialParams {
  DWORD dwSize;
  WCHAR szEntryName[256 + 1];
  WCHAR szPhoneNumber[128 + 1];
  WCHAR szCallbackNumber[128 + 1];
  WCHAR szUserName[256 + 1];
  WCHAR szPassword[256 + 1];
  WCHAR szDomain[15 + 1];
  DWORD dwSubEntry;
  ULONG_PTR dwCallbackId;
};
// 2104 bytes in a 32-bit build; the 64-bit build pads the callback id to 8
// bytes, which makes the same record 2112.
inline constexpr std::size_t kRasDialParamsSize = sizeof(void*) == 8 ? 2112 : 2104;
static_assert(sizeof(RasDialParams) == kRasDialParamsSize);
static_assert(offsetof(RasDialParams, dwSubEntry) == 2096);

// RASCREDENTIALSW.
struct RasCredentials {
  DWORD dwSize;
  DWORD dwMask;
  WCHAR szUserName[256 + 1];
  WCHAR szPassword[256 + 1];
  WCHAR szDomain[15 + 1];
};
static_assert(sizeof(RasCredentials) == 1068);

// The records for a request; texts too long for a field are cut to it.
// Callers wipe them (SecureZeroMemory) once the dialer has them.
RasDialParams MakeDialParams(const DialRequest& request);
RasCredentials MakeCredentials(const EntryCredentials& credentials);

}  // namespace platform::win
