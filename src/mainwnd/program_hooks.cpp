#include "mainwnd/program_hooks.h"

#include "account/endpoints.h"
#include "platform/web_page.h"
#include "settings/setting_store.h"
#include "shell/paths.h"
#include "windows/notice_choice.h"
#include "windows/pop_wnd.h"
#include "windows/setting_wnd.h"

namespace {

// The settings window's view of the main window. Lives on the stack of
// OpenSettingsOver, which outlasts the modal window; the refresh worker it
// starts (the default StartRelogin) holds nothing of it.
class FrameSettingOwner : public SettingFrameOwner {
 public:
  explicit FrameSettingOwner(CVolanFrame& frame) : frame_(frame) {}
  ui::WindowWnd* SettingParent() override { return &frame_; }
  void ApplyLanguage(const std::string& code) override { frame_.ApplyLanguage(code); }

 private:
  CVolanFrame& frame_;
};

NoticeAccount AccountOf(CVolanFrame& frame) {
  const AccountInfo& a = frame.Model().Account();
  return {a.srvtype, a.expiration, a.srvid};
}

}  // namespace

FrameHooks ProgramFrameHooks() {
  FrameHooks hooks;
  hooks.openUrl = [](const std::string& url) { platform::OpenWebPage(url); };
  hooks.openSettings = OpenSettingsOver;
  hooks.startNotices = [](CVolanFrame& frame) {
    StartNoticeCheck(frame, ProgramNoticeSeams(frame));
  };
  hooks.showNotice = ShowServiceNotice;
  return hooks;
}

NoticeSeams ProgramNoticeSeams(CVolanFrame& frame) {
  NoticeSeams seams;
  seams.mainWindow = &frame;
  // Runs on the notice worker, never after the check's Stop (the frame's
  // window going), and only sets an atomic flag.
  seams.setExpiryReminder = [&frame] { frame.SetExpiryReminderFlag(true); };
  seams.account = AccountOf(frame);
  seams.versionIni = ConfigDir() + "version.ini";
  seams.notifyUrl = ServiceEndpoints().notifyUrl;
  seams.settings = &Settings();
  return seams;
}

void StartNoticeCheck(CVolanFrame& frame, NoticeSeams seams) {
  auto check = std::make_unique<NoticeCheck>(std::move(seams));
  NoticeCheck& started = *check;
  frame.KeepNoticeCheck(std::move(check));
  started.Start();
}

void OpenSettingsOver(CVolanFrame& frame) {
  FrameSettingOwner owner(frame);
  CSettingFrame::Run(owner, Settings());
}

void ShowServiceNotice(CVolanFrame& frame, const std::string& pageKey, const std::string& title) {
  SettingStore& settings = Settings();
  const std::string& notifyUrl = ServiceEndpoints().notifyUrl;
  const bool secure = notifyUrl.rfind("https://", 0) == 0;
  const std::string url =
      BuildNoticeUrl(notifyUrl, pageKey,
                     NoticeParameters(AccountOf(frame), settings.Username(), settings.Password(), secure));
  ShowNotice(&frame, new CPopWnd(title, url));
}
