// The main window's connection side: the connection control, seen through
// the frame's FrameConnection interface; and the windows the frame's
// connect controls open.
#include "mainwnd/volan_frame.h"
#include "shell/language.h"
#include "shell/log.h"

// layouts: main.xml

namespace {

// Until the connection control is in: nothing is ever connected; the
// labels show "no protocol" and "no route mode".
class NoConnection : public FrameConnection {
 public:
  explicit NoConnection(CVolanFrame& frame) : frame_(frame) {}
  bool Busy() const override { return false; }
  bool Connected() const override { return false; }
  void OnConnectClick() override {}
  void OnNodeSelected() override {}
  bool OnNotify(ui::NotifyMsg&) override { return false; }
  void OnVpnEvent(StateSubject*) override {}
  void BeginExit() override {}
  void ClearChoice() override { ShowChoice(); }
  void ShowChoice() override {
    if (ui::Control* c = frame_.Manager().FindControl("curtype")) c->SetText(GetLangText("NULL"));
    if (ui::Control* c = frame_.Manager().FindControl("curmode")) c->SetText(GetLangText("NULL"));
  }
  void ShowStatusAgain() override {
    if (ui::Control* c = frame_.Manager().FindControl("vpnstate"))
      c->SetText(GetLangText("str_un_connected"));
  }
  void SetExpiryReminderFlag(bool) override {}
  std::string CurrentProtocolName() const override { return {}; }
  std::vector<std::string> OfferedProtocols() const override { return {}; }
  int RouteMode() const override { return 4; }

 private:
  CVolanFrame& frame_;
};

}  // namespace

std::unique_ptr<FrameConnection> MakeFrameConnection(CVolanFrame& frame) {
  return std::make_unique<NoConnection>(frame);
}

void CVolanFrame::OpenChooser(const std::string& which, ui::Control* button) {
  (void)button;
  WriteLog("chooser " + which);
}

bool CVolanFrame::ShowShaped(int cmd) {
  (void)cmd;
  return false;
}
