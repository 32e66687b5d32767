#include "http/transport_choice.h"
#include "http/winhttp.h"

WinHttpHandle::WinHttpHandle() : transport_(ActiveHttpTransport()) {}

WinHttpHandle::~WinHttpHandle() {
  try {
    Close();
  } catch (const CHttpException&) {
    // Unwinding or not, destruction must not end the program.
  }
}

void WinHttpHandle::Close() {
  if (handle == 0) return;
  if (!transport_.CloseHandle(handle)) {
    uint32_t err = transport_.LastError();
    handle = 0;  // never retried: the OS may have freed it anyway
    RaiseHttpError(HTTP_CLOSEHANDLE_ERROR, err);
  }
  handle = 0;
}
