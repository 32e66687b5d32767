#pragma once
// The process-wide sign-in client. The sign-in window makes a SignInRequest
// on its own thread, starts RunLogin with it on a worker thread and hears
// back through the StateSubject notifications (EV_LOGIN_PROGRESS,
// EV_LOGIN_OK, EV_LOGIN_FAILED). The worker reads neither the settings nor
// the language texts: everything it sends or shows is in the request. The
// fields below are written by that worker and read by the window inside its
// handler for the synchronous notification, or after the worker ended.
//
// Lifetime: TheLoginClient() is made on first use and never destroyed, so a
// sign-in still running at exit never loses it.
#include <optional>
#include <string>

#include "shell/state_subject.h"

// One sign-in attempt, made on the UI thread before the worker starts.
struct SignInRequest {
  // The POST body; nullopt when the account text holds a character GBK
  // cannot write: the attempt then fails without any traffic.
  std::optional<std::string> body;
  std::string progressText;  // "str_loging", looked up
  std::string refusalText;   // the failure text when there is no body
};

// UI thread: the request for the current account and language.
SignInRequest MakeSignInRequest();

class LoginClient : public StateSubject {
 public:
  LoginClient();

  // Worker thread: progress, CheckLoginUrls, outcome.
  void RunLogin(const SignInRequest& request);
  // Tries the remote login URLs, then the local ones; sets `result` (2 or 3)
  // and writes the login URL that worked back to version.ini.
  void CheckLoginUrls(const std::string& body);
  // `list` is URLs joined by ";". 0 when one accepted; otherwise 1, or the
  // HTTP result of the last attempt when it failed in transport.
  int TryLoginUrls(const std::string& list, const std::string& body);

  std::string loginUrlList;   // the list that was accepted
  int result = 0;             // 2 failed, 3 signed in
  std::string replyText;      // the last reply that had a "|"
  std::string serverMessage;  // after a refusal: the service's text
  int state = STATE_IDLE;     // the state sent with the last notification

 private:
  void Report(int newState, int event, const std::string& text);
};

// Made on first use, never destroyed.
LoginClient& TheLoginClient();
