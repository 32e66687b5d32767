/*
 * Runs the sign-in window. The layout comes from "LoginFrame.xml" when the window is created, and
 * "windowinit" fills the controls with language texts, saved settings and addresses from
 * version.ini. Focus, tab, return and click notifications move between the fields, keep the name
 * field's placeholder and update the option boxes. StartSignIn checks the fields, saves them and
 * runs LoginClient::RunLogin on a detached thread. The worker's Update sends WM_LOGIN_EVENT, and
 * OnLoginEvent reads the client's event on the UI thread. A success hands the reply to the main
 * window's opener and closes the frame, and OnFinalMessage detaches the frame from the client and
 * deletes it.
 */
#include "windows/login_frame.h"

#include <thread>
#include <utility>

#include "account/endpoints.h"
#include "account/login_client.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/core/control.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

// Set by Open only after Create succeeded, and cleared in OnFinalMessage only while it still names
// the closing frame.
CLoginFrame* LoginFrameInstance = nullptr;

namespace {

// Every control the window drives, for the build's check against "LoginFrame.xml".
[[maybe_unused]] constexpr ControlNames kControls = {
    "closebtn", "minbtn",      "username_edit", "pwd_edit", "login_btn",   "remeberbox",
    "remepwd_lab", "autologbox", "auto_lab",    "register_lab", "getpwd_lab", "tips"};

// Buffer size given to LoadUrlInto for each version.ini value read in InitControls.
constexpr size_t kUrlBufferChars = 2048;

// ASCII ranges only, so any byte of a multibyte character fails and rejects the whole name or
// password.
bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool AllAlnum(const std::string& s) {
  for (char c : s) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

}  // namespace

// Starts from the shared endpoint values; InitControls may replace site_ and loginUrl_ with the
// values in version.ini.
CLoginFrame::CLoginFrame(MainWindowOpener openMain, LoginClient& client, PageOpener openPage)
    : openMain_(std::move(openMain)), client_(client), openPage_(std::move(openPage)) {
  // The update check filled the endpoint state just before.
  site_ = ServiceEndpoints().siteUrl;
  loginUrl_ = ServiceEndpoints().localLoginUrl;
}

// Deletes the frame itself when Create fails, so callers get either nullptr or a live, registered
// frame; the 0,0 position is replaced by CenterWindow.
CLoginFrame* CLoginFrame::Open(MainWindowOpener openMain, LoginClient& client,
                               PageOpener openPage) {
  auto* frame = new CLoginFrame(std::move(openMain), client, std::move(openPage));
  if (!frame->Create(nullptr, GetLangText("volanacc"), ui::UIWS_OVERLAPPEDWINDOW | ui::UIWS_VISIBLE,
                     0, 0, 0, 800, 572)) {
    delete frame;
    return nullptr;
  }
  LoginFrameInstance = frame;
  frame->CenterWindow();
  frame->ShowWindow(true, true);
  return frame;
}

// Lets the window class receive double-click messages.
uint32_t CLoginFrame::GetClassStyle() const { return ui::UICS_DBLCLKS; }

// The frame's own messages come first, then the dialog-frame handling, then the paint manager, and
// the base window last.
ui::MsgResult CLoginFrame::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::BuildLayout(*this, m_pm, "LoginFrame.xml", this);
      return 0;
    // Arrives through SendMessage from the worker, which stays blocked until OnLoginEvent has
    // returned.
    case WM_LOGIN_EVENT:
      OnLoginEvent();
      return 0;
    default:
      // The layout draws the whole frame: caption band, size box, no
      // system frame.
      if (windows::HandleDialogFrame(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}

void CLoginFrame::OnFinalMessage() {
  // Waits for an Update running on the worker; its send to this gone
  // window returns at once.
  if (attached_) client_.Detach(this);
  // A different frame that is registered later keeps its entry.
  if (LoginFrameInstance == this) LoginFrameInstance = nullptr;
  // Nothing may touch members after this line.
  delete this;
}

// Because this is a blocking send, the worker cannot change the client's fields until the UI
// thread has handled the event.
void CLoginFrame::Update(StateSubject*) { SendMessage(WM_LOGIN_EVENT); }

void CLoginFrame::InitControls() {
  if (ui::Control* login = m_pm.FindControl("login_btn")) login->SetFocus();

  const std::string versionIni = ConfigDir() + "version.ini";
  Endpoints& endpoints = ServiceEndpoints();
  // The shared endpoints' siteUrl is overwritten only when LoadUrlInto reports success.
  if (LoadUrlInto(versionIni, "site", "site未知", kUrlBufferChars, site_)) {
    endpoints.siteUrl = site_;
  }
  LoadUrlInto(versionIni, "loginURL", "loginURL未知", kUrlBufferChars, loginUrl_);
  // Writes straight into the shared endpoints; the notice check later takes its notifyUrl from
  // there.
  LoadUrlInto(versionIni, "notifyURL", "notfound", kUrlBufferChars, endpoints.notifyUrl);

  if (ui::Control* c = m_pm.FindControl("username_edit")) c->SetToolTip(GetLangText("username_tip"));
  if (ui::Control* c = m_pm.FindControl("pwd_edit")) c->SetToolTip(GetLangText("password_tip"));
  // Each of these shows the text whose id is its own name.
  for (const char* name :
       ControlNames{"register_lab", "getpwd_lab", "remepwd_lab", "auto_lab", "login_btn", "volanacc",
                    "login_title", "login_slogan"}) {
    if (ui::Control* c = m_pm.FindControl(name)) c->SetText(GetLangText(name));
  }

  SettingStore& settings = Settings();
  const std::string name = settings.Username();
  const std::string password = settings.Password();
  if (ui::Control* c = m_pm.FindControl("username_edit")) c->SetText(name);
  if (ui::Control* c = m_pm.FindControl("pwd_edit")) c->SetText(password);
  // The placeholder is shown only when both saved values are empty; a saved password with an empty
  // name leaves the name field blank.
  if (name.empty() && password.empty()) ShowPlaceholder();

  SetChecked("autologbox", settings.AutoLogin());
  SetChecked("remeberbox", settings.RememberPw());
  // Reads the box that was just set from settings, so a saved auto-login starts a sign-in as soon
  // as the window initialises.
  if (IsChecked("autologbox")) StartSignIn();
}

void CLoginFrame::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    InitControls();
  } else if (msg.type == "setfocus") {
    if (IsControl(msg, "username_edit")) {
      // Entering the name field removes the placeholder text; text the user typed stays.
      if (ShowsPlaceholder()) msg.sender->SetText("");
    } else if (IsControl(msg, "pwd_edit")) {
      ui::Control* name = m_pm.FindControl("username_edit");
      // Leaving an empty name field for the password field puts the placeholder back.
      if (name && name->GetText().empty()) ShowPlaceholder();
    }
  } else if (msg.type == "killfocus") {
    if (IsControl(msg, "username_edit") && msg.sender->GetText().empty()) ShowPlaceholder();
  } else if (msg.type == "textchanged") {
    // Emptying the name also empties the password field.
    if (IsControl(msg, "username_edit") && msg.sender->GetText().empty()) {
      if (ui::Control* pwd = m_pm.FindControl("pwd_edit")) pwd->SetText("");
    }
  } else if (msg.type == "tab") {
    if (IsControl(msg, "username_edit")) {
      if (auto* pwd = m_pm.FindControlAs<ui::Edit>("pwd_edit")) {
        pwd->SetFocus();
        pwd->SetSelAll();
      }
    } else if (IsControl(msg, "pwd_edit")) {
      if (ui::Control* login = m_pm.FindControl("login_btn")) login->SetFocus();
    }
  } else if (msg.type == "return") {
    if (IsControl(msg, "username_edit")) {
      if (ui::Control* pwd = m_pm.FindControl("pwd_edit")) pwd->SetFocus();
    } else if (IsControl(msg, "pwd_edit")) {
      StartSignIn();
    }
  } else if (msg.type == "click") {
    OnClick(msg);
  }
}

void CLoginFrame::OnClick(ui::NotifyMsg& msg) {
  SettingStore& settings = Settings();
  // A click arrives before an option changes its own state: "checked" is
  // the state before the click.
  if (IsControl(msg, "login_btn")) {
    StartSignIn();
  } else if (IsControl(msg, "remeberbox")) {
    // Unticking remember (the box was checked before the click) also unticks auto-login and turns
    // it off in the settings.
    settings.SetRememberPw(!settings.RememberPw());
    if (IsChecked("remeberbox")) {
      SetChecked("autologbox", false);
      settings.SetAutoLogin(false);
    }
  } else if (IsControl(msg, "remepwd_lab")) {
    // A click on the label does not toggle the box, so the box is set here by hand.
    settings.SetRememberPw(!settings.RememberPw());
    if (IsChecked("remeberbox")) {
      SetChecked("remeberbox", false);
      SetChecked("autologbox", false);
      settings.SetAutoLogin(false);
    } else {
      SetChecked("remeberbox", true);
    }
  } else if (IsControl(msg, "autologbox")) {
    settings.SetAutoLogin(!settings.AutoLogin());
    // Ticking auto-login also ticks remember and saves it. For example, with both boxes off, a
    // click turns AutoLogin on and RememberPw on.
    if (!IsChecked("autologbox")) {
      SetChecked("remeberbox", true);
      settings.SetRememberPw(true);
    }
  } else if (IsControl(msg, "auto_lab")) {
    // The setting is flipped from its stored value, not from the box.
    settings.SetAutoLogin(!settings.AutoLogin());
    if (IsChecked("autologbox")) {
      SetChecked("autologbox", false);
    } else {
      SetChecked("autologbox", true);
      SetChecked("remeberbox", true);
      settings.SetRememberPw(true);
    }
  } else if (IsControl(msg, "register_lab")) {
    // The Refer value from the settings is appended without encoding.
    if (openPage_) openPage_(site_ + "/member.php?mod=register" + "&fromuid=" + settings.Refer());
  } else if (IsControl(msg, "getpwd_lab")) {
    if (openPage_) openPage_(site_ + "/member.php?mod=logging&action=login&viewlostpw=1");
  } else if (IsControl(msg, "closebtn")) {
    // Ends the whole message loop, not only this frame.
    ui::PostQuitMessage(0);
  } else if (IsControl(msg, "minbtn")) {
    SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MINIMIZE, 0);
  }
}

// Characters are checked before lengths. For example, "ab" with "abc!" gives "illegal_password",
// and "alice" with "12345" gives "password_short". Empty strings pass the character check and give
// "username_pw_short"; StartSignIn reports empty fields itself before calling this.
std::string CLoginFrame::ValidateCredentials(const std::string& name, const std::string& password) {
  const bool badName = !AllAlnum(name);
  const bool badPassword = !AllAlnum(password);
  if (badName && badPassword) return "illegal_username_pwd";
  if (badName) return "illegal_username";
  if (badPassword) return "illegal_password";
  const bool nameOk = name.size() >= 5;
  const bool passwordOk = password.size() >= 6;
  if (nameOk && passwordOk) return "";
  if (nameOk) return "password_short";
  if (passwordOk) return "username_short";
  return "username_pw_short";
}

void CLoginFrame::StartSignIn() {
  // The button stays disabled while a sign-in runs. It is enabled again on a failed check, an OK
  // event or a FAILED event.
  EnableLogin(false);
  ui::Control* nameEdit = m_pm.FindControl("username_edit");
  ui::Control* pwdEdit = m_pm.FindControl("pwd_edit");
  std::string name = nameEdit ? nameEdit->GetText() : std::string();
  // Placeholder text counts as an empty name.
  if (ShowsPlaceholder()) name.clear();
  const std::string password = pwdEdit ? pwdEdit->GetText() : std::string();
  std::string problem;
  if (name.empty()) {
    problem = "msg_username_null";
  } else if (password.empty()) {
    problem = "msg_pwd_null";
  } else {
    problem = ValidateCredentials(name, password);
  }
  if (!problem.empty()) {
    ShowTips(GetLangText(problem));
    EnableLogin(true);
    return;
  }

  SettingStore& settings = Settings();
  settings.SetUsername(name);
  settings.SetPassword(password);
  settings.SetAutoLogin(IsChecked("autologbox"));
  settings.SetRememberPw(IsChecked("remeberbox"));

  // Attaches once per frame; attached_ tells OnFinalMessage to detach.
  if (!attached_) {
    client_.Attach(this);
    attached_ = true;
  }
  // Made here: the worker reads neither settings nor texts.
  SignInRequest request = MakeSignInRequest();
  LoginClient& client = client_;
  // The thread holds the client by reference and owns its request; it is detached, so closing the
  // frame never waits for it.
  std::thread([&client, request = std::move(request)] { client.RunLogin(request); }).detach();
}

void CLoginFrame::OnLoginEvent() {
  // The worker waits in its send, so the client's fields hold still.
  switch (client_.event) {
    case EV_LOGIN_PROGRESS:
      ShowTips(GetLangText("str_loging"));
      break;
    case EV_LOGIN_OK: {
      // The reply is copied before the opener runs.
      const std::string reply = client_.replyText;
      EnableLogin(true);
      // The frame closes only when the opener reports success; otherwise it stays open with the
      // button enabled.
      if (openMain_ && openMain_(reply)) {
        Close(1);
      }
      break;
    }
    case EV_LOGIN_FAILED:
      // The failure text is followed by the client's own message.
      ShowTips(GetLangText("str_logfailed") + ":" + client_.text);
      EnableLogin(true);
      break;
    default:
      break;
  }
}

void CLoginFrame::ShowTips(const std::string& text) {
  if (ui::Control* tips = m_pm.FindControl("tips")) tips->SetText(text);
}

void CLoginFrame::EnableLogin(bool on) {
  if (ui::Control* login = m_pm.FindControl("login_btn")) login->SetEnabled(on);
}

void CLoginFrame::ShowPlaceholder() {
  if (ui::Control* c = m_pm.FindControl("username_edit")) c->SetText(GetLangText("username"));
}

// A name field whose text equals the "username" language text counts as showing the placeholder.
bool CLoginFrame::ShowsPlaceholder() const {
  // FindControl is called through a non-const reference.
  auto& pm = const_cast<ui::PaintManager&>(m_pm);
  ui::Control* c = pm.FindControl("username_edit");
  return c && c->GetText() == GetLangText("username");
}

// Missing controls are ignored, and IsChecked gives false for them.
void CLoginFrame::SetChecked(const char* name, bool on) {
  if (auto* option = m_pm.FindControlAs<ui::Option>(name)) option->Selected(on);
}

bool CLoginFrame::IsChecked(const char* name) {
  auto* option = m_pm.FindControlAs<ui::Option>(name);
  return option && option->IsSelected();
}
