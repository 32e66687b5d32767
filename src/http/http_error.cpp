/*
 * Maps the HTTP layer's error codes to log text and throws them as CHttpException. RaiseHttpError
 * logs the caller's line first, then throws with the message that ErrorText builds.
 */
#include "http/http_error.h"

#include "shell/log.h"

namespace {

// Codes outside the enum, such as an HTTP status, read "Unknown Error".
const char* CodeText(int code) {
  switch (code) {
    case HTTP_OK: return "Ok";
    case HTTP_CLOSEHANDLE_ERROR: return "CloseHandle Error";
    case HTTP_SETOPTION_ERROR: return "Setopntion Error";
    case HTTP_OPEN_ERROR: return "Open Error";
    case HTTP_CONNECT_ERROR: return "Connect Error";
    case HTTP_OPENREQUEST_ERROR: return "Openrequest Error";
    case HTTP_ADDHEADER_ERROR: return "Addheader Error";
    case HTTP_SENDREQUEST_ERROR: return "Sendrequest Error";
    case HTTP_REGEDIT_ERROR: return "Regedit Error";
    case HTTP_SETTIMEOUT_ERROR: return "SetTimeout Error";
    case HTTP_CRACKURL_ERROR: return "Crackurl Error";
    case HTTP_READDATA_ERROR: return "Read Web Data Error";
    default: return "Unknown Error";
  }
}

}  // namespace

std::string ErrorText(int code, uint32_t systemError) {
  std::string text = "HTTP ";
  text += CodeText(code);
  // A zero system error adds nothing, so (1004, 0) gives "HTTP Connect Error\n".
  if (systemError != 0) {
    text += " 错误码：";
    text += std::to_string(systemError);
  }
  text += "\n";
  return text;
}

void RaiseHttpError(int code, uint32_t systemError, std::string_view logLine) {
  if (!logLine.empty()) WriteLog(logLine);
  throw CHttpException{code, systemError, ErrorText(code, systemError)};
}
