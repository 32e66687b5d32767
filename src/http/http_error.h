#pragma once
// The one exception of the HTTP layer and its messages. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

// HTTP error codes.
enum : int {
  HTTP_OK = 0,
  HTTP_CLOSEHANDLE_ERROR = 1001,
  HTTP_SETOPTION_ERROR = 1002,
  HTTP_OPEN_ERROR = 1003,
  HTTP_CONNECT_ERROR = 1004,
  HTTP_OPENREQUEST_ERROR = 1005,
  HTTP_ADDHEADER_ERROR = 1006,
  HTTP_SENDREQUEST_ERROR = 1007,
  HTTP_REGEDIT_ERROR = 1008,
  HTTP_SETTIMEOUT_ERROR = 1009,
  HTTP_CRACKURL_ERROR = 1010,
  HTTP_READDATA_ERROR = 1011,
};

// Thrown by value, caught by reference.
struct CHttpException {
  int code = 0;
  uint32_t systemError = 0;  // the OS error of the failed call, 0 when none
  std::string message;       // formed by ErrorText
};

// "HTTP <text> 错误码：<systemError>\n", or "HTTP <text>\n" when systemError is 0.
std::string ErrorText(int code, uint32_t systemError);

// Logs `logLine` (when not empty) and throws. Callers take systemError from
// the failed call before anything else can change it.
[[noreturn]] void RaiseHttpError(int code, uint32_t systemError, std::string_view logLine = {});
