#pragma once
// The process-wide sign-in client. The sign-in window starts RunLogin on a
// worker thread and hears back through the StateSubject notifications
// (EV_LOGIN_PROGRESS, EV_LOGIN_OK, EV_LOGIN_FAILED). Its fields are written
// by that worker and read by the window inside its handler for the
// synchronous notification, or after the worker ended.
#include <string>

#include "shell/state_subject.h"

class LoginClient : public StateSubject {
 public:
  LoginClient();

  // Worker thread: progress, CheckLoginUrls, outcome.
  void RunLogin();
  // Tries the remote login URLs, then the local ones; sets `result` (2 or 3)
  // and writes the login URL that worked back to version.ini.
  void CheckLoginUrls();
  // `list` is URLs joined by ";". 0 when one accepted; otherwise 1, or the
  // HTTP result of the last attempt when it failed in transport.
  int TryLoginUrls(const std::string& list);

  std::string loginUrlList;   // the list that was accepted
  int result = 0;             // 2 failed, 3 signed in
  std::string replyText;      // the last reply that had a "|"
  std::string serverMessage;  // after a refusal: the service's text
  int state = STATE_IDLE;     // the state sent with the last notification

 private:
  void Report(int newState, int event, const std::string& text);
};

// Made on first use, kept until the program ends.
LoginClient& TheLoginClient();
