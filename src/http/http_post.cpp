/*
 * Posts a form body over a caller-owned session. EnsureSession creates and configures the session
 * once. HttpPost then stamps the URL, cracks it, opens a connection and a POST request, sends the
 * body and reads the reply. Any HTTP error thrown along the way becomes its code.
 */
#include <chrono>

#include "http/http_ops.h"
#include "shell/log.h"

std::string TimeStampText() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

namespace {

// The slot's session, made on first use with `agent`.
void EnsureSession(SessionSlot& slot, const char* agent) {
  // A later call on the same slot skips proxy detection and the timeout setup.
  if (slot) return;
  auto session = std::make_unique<WinHttpSession>(agent);
  session->DetectProxy();
  session->Open();
  session->SetTimeouts();
  slot = std::move(session);
}

}  // namespace

int HttpPost(std::string& reply, SessionSlot& slot, const std::string& url,
             std::string_view body) {
  try {
    EnsureSession(slot, kPostAgent);
    if (slot->handle == 0) {
      WriteLog("建立会话出错");
      return -1;
    }
    // Always "?": the service reads the stamp as a query of its own.
    std::string full = url + "?" + TimeStampText();
    UrlParts parts;
    parts.Crack(full);
    WinHttpConnection connection(slot->handle, parts);
    if (!connection.Open()) {
      WriteLog("连接服务器失败");
      return -1;
    }
    if (connection.handle == 0) {
      WriteLog("获取连接句柄失败");
      return -1;
    }
    WinHttpRequest request(connection.handle, "POST", parts);
    if (!request.Open()) {
      WriteLog("发送post请求失败");
      return -1;
    }
    if (!request.SetFormBody(body.data(), static_cast<uint32_t>(body.size())) || !request.Send()) {
      return -1;
    }
    // A status other than 200 is only logged. The call still returns 0 and reply keeps its value,
    // so callers judge success by reply.
    if (request.statusCode == 200) {
      if (request.ReadText()) reply = request.responseText;
    } else {
      WriteLog("http返回代码：" + std::to_string(static_cast<int>(request.statusCode)));
    }
    // Request before connection, by declaration order.
    return 0;
  } catch (const CHttpException& e) {
    WriteLog(e.message);
    // Codes 1001..1011 reach the caller unchanged, after their message has been logged.
    return e.code;
  } catch (...) {
    return -2;
  }
}
