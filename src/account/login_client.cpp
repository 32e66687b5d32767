/*
 * Signs the account in on the sign-in window's worker. MakeSignInRequest builds the encoded body
 * and texts on the UI thread, and RunLogin reports progress and then calls CheckLoginUrls.
 * CheckLoginUrls chooses between the remote and local URL lists in the endpoint state, and
 * TryLoginUrls posts to each server of one list in turn. The outcome is stored in result,
 * replyText and serverMessage before the final notification. A success records the accepted list,
 * makes the server's URL signInUrl, and writes a stored login address to version.ini.
 */
#include "account/login_client.h"

#include "account/endpoints.h"
#include "account/sign_in_reply.h"
#include "account/sign_in_request.h"
#include "http/http_ops.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

namespace {

void WriteLoginUrl(const std::string& stored) {
  // Best effort: a failed write keeps the old address on disk.
  (void)platform::IniWriteString(ConfigDir() + "version.ini", "URL", "loginURL", stored);
}

}  // namespace

// This runs on the UI thread because CurrentAccountFields reads the settings. A nullopt body means
// RunLogin sends nothing and fails with refusalText.
SignInRequest MakeSignInRequest() {
  SignInRequest r;
  r.body = SignInBody(SignInKind::SignIn, CurrentAccountFields());
  r.progressText = GetLangText("str_loging");
  // Only the name and password can carry such characters in practice.
  if (!r.body) r.refusalText = GetLangText("illegal_username_pwd");
  return r;
}

LoginClient::LoginClient() : loginUrlList(ServiceEndpoints().signInUrl) {}

void LoginClient::Report(int newState, int event, const std::string& text) {
  state = newState;
  Notify(event, text, 0, std::string());
}

void LoginClient::RunLogin(const SignInRequest& request) {
  Report(STATE_CONNECTING, EV_LOGIN_PROGRESS, request.progressText);
  if (request.body) {
    CheckLoginUrls(*request.body);
  } else {
    replyText.clear();
    serverMessage = request.refusalText;
    result = 2;
    WriteLog("登录请求含有GBK无法表示的字符,未发送");
  }
  if (result == 3) {
    Report(STATE_CONNECTED, EV_LOGIN_OK, std::string());
  } else {
    Report(STATE_FAILED, EV_LOGIN_FAILED, serverMessage);
  }
}

void LoginClient::CheckLoginUrls(const std::string& body) {
  // Each attempt starts clean: a message of an earlier attempt is no answer.
  replyText.clear();
  serverMessage.clear();
  // This is a copy. TryLoginUrls rewrites signInUrl in the shared state, but the lists read here
  // stay as they were when the attempt started.
  const Endpoints ep = ServiceEndpoints();
  if (ep.remoteLoginUrl.empty() && ep.localLoginUrl.empty()) {
    WriteLog("无法获取任何loginUrl信息");
    result = 2;
    return;
  }
  std::string writeBack;
  // The remote list is tried first, and only when it differs from the local one, so the same
  // servers are not asked twice.
  if (!ep.remoteLoginUrl.empty() && ep.remoteLoginUrl != ep.localLoginUrl) {
    writeBack = ep.remoteLoginUrlStored;
    if (TryLoginUrls(ep.remoteLoginUrl, body) == 0) {
      result = 3;
      WriteLoginUrl(writeBack);
      return;
    }
  }
  if (ep.localLoginUrl.empty()) {
    WriteLog("无法获取本地LoginUrl信息");
    result = 2;
    return;
  }
  if (TryLoginUrls(ep.localLoginUrl, body) == 0) {
    writeBack = ep.localLoginUrlStored;
    result = 3;
  } else {
    result = 2;
  }
  // writeBack is empty here only when the remote list was skipped, so the local stored form is
  // written even when the local attempt failed.
  if (writeBack.empty()) writeBack = ep.localLoginUrlStored;
  if (!writeBack.empty()) WriteLoginUrl(writeBack);
}

int LoginClient::TryLoginUrls(const std::string& list, const std::string& body) {
  int ret = 1;
  bool lastHadBar = false;
  std::string lastMessage;
  size_t start = 0;
  // "<=" lets the last entry run when no ";" follows it. For "a;b" the entries are "a" then "b"
  // (start ends at 4). For "a;" they are "a" and then an empty entry.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string url = list.substr(start, end - start);
    start = end + 1;
    // An empty entry (a trailing ";") names no server.
    if (url.empty()) continue;
    WriteLog("登录服务器 " + url);
    std::string reply;
    SessionSlot slot;
    int r = HttpPost(reply, slot, url, body);
    WriteLog("dwRet:" + std::to_string(static_cast<uint32_t>(r)));
    slot.reset();
    lastHadBar = false;
    if (r != 0 || reply.empty()) {
      ret = r != 0 ? r : 1;
      continue;
    }
    CheckedReply checked = CheckReply(reply);
    if (!checked.hasBar) {
      ret = 1;
      continue;
    }
    replyText = reply;
    lastHadBar = true;
    lastMessage = checked.message;
    if (checked.accepted) {
      loginUrlList = list;
      ServiceEndpoints().signInUrl = url;
      return 0;
    }
    // A refusal is the service's answer: other servers would say the same.
    ret = 1;
    break;
  }
  // lastHadBar is reset for each attempt, so the service's message is kept only when the last
  // server asked replied with a "|". After the loop, that reply can only be a refusal.
  if (lastHadBar) serverMessage = lastMessage;
  return ret;
}

LoginClient& TheLoginClient() {
  // The client is created on the heap and never deleted, so no destructor runs for it at exit.
  static LoginClient& client = *new LoginClient;
  return client;
}
