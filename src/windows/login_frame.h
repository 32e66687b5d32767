#pragma once
// CLoginFrame: the sign-in window. The user types the account name and
// password, chooses whether the password is remembered and whether the
// client signs in by itself next time, and signs in; the sign-in runs on a
// worker of the process-wide LoginClient, whose notifications come back as
// the sent message WM_LOGIN_EVENT. On success the window hands the account
// reply to the main window's opener and closes. It also opens the service's
// register and lost-password pages.
//
// Threads: everything on the window's (UI) thread, except Update, which the
// sign-in worker calls and which only sends WM_LOGIN_EVENT.
// Lifetime: the window deletes itself on its final message, after it left
// the sign-in client's observers (the client is process-wide and never
// freed, so a sign-in still running then finds it alive; its send to the
// gone window is dropped).
#include <functional>
#include <string>

#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/ui_base.h"

class LoginClient;

// Opens the main window with the account reply of a successful sign-in;
// false when it could not be made. UI thread.
using MainWindowOpener = std::function<bool(const std::string& accountReply)>;
// Opens a web page in the user's browser. UI thread.
using PageOpener = std::function<bool(const std::string& url)>;

// Sent by the sign-in worker: the client's latest notification is ready to read.
inline constexpr uint32_t WM_LOGIN_EVENT = 0x2250;

class CLoginFrame : public CUIBase, public ui::WindowWnd, public ui::INotifyUI {
 public:
  CLoginFrame(MainWindowOpener openMain, LoginClient& client, PageOpener openPage);

  // Creates the window (titled with "volanacc", 800 x 572), centres and
  // shows it, and keeps it in LoginFrameInstance. nullptr when no window
  // could be made.
  static CLoginFrame* Open(MainWindowOpener openMain, LoginClient& client,
                           PageOpener openPage);

  std::string GetWindowClassName() const override { return "LoginFrame"; }
  uint32_t GetClassStyle() const override;
  void Notify(ui::NotifyMsg& msg) override;
  // Sign-in worker: forwards the notification to the window's thread.
  void Update(StateSubject* subject) override;

  // Checks the fields and starts the sign-in on a worker.
  void StartSignIn();

  // The message id for a name and password that may not be sent, or ""
  // when both are fine: letters and digits only, name at least 5 and
  // password at least 6 characters.
  static std::string ValidateCredentials(const std::string& name, const std::string& password);

  // The plain "site" value the links are built on.
  const std::string& Site() const { return site_; }

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override;

 private:
  void InitControls();
  void OnLoginEvent();
  void OnClick(ui::NotifyMsg& msg);
  void ShowTips(const std::string& text);
  void EnableLogin(bool on);
  void ShowPlaceholder();
  bool ShowsPlaceholder() const;
  void SetChecked(const char* name, bool on);
  bool IsChecked(const char* name);

  ui::PaintManager m_pm;
  MainWindowOpener openMain_;
  LoginClient& client_;
  PageOpener openPage_;
  std::string site_;
  std::string loginUrl_;
  bool attached_ = false;
};

// The open sign-in window, or nullptr. UI thread.
extern CLoginFrame* LoginFrameInstance;
