// The main window's connection side: the connection control, with the
// window as its view; and the choosers the connect controls open.
#include "mainwnd/connection_control.h"
#include "mainwnd/volan_frame.h"
#include "shell/language.h"
#include "shell/log.h"
#include "ui/core/control.h"
#include "windows/control_names.h"
#include "windows/pop_box.h"
#include "windows/protocol_wnd.h"
#include "windows/route_wnd.h"

// layouts: main.xml

namespace {

// Owns the connection control and its system seams; shows what the control
// asks for in the frame's controls. Destroyed with the frame: the control
// (declared last) leaves its connectors before the rest goes.
class ControlConnection : public FrameConnection, public ConnectionView {
 public:
  // Members are built in declaration order, so system_ (from the frame's makeSystem hook when set,
  // else the default) exists before control_ receives it along with this object as its view.
  // Destruction runs in the reverse order, so control_ goes before system_.
  explicit ControlConnection(CVolanFrame& frame)
      : frame_(frame),
        system_(frame.Hooks().makeSystem ? frame.Hooks().makeSystem() : MakeConnectionSystem()),
        control_(std::make_unique<ConnectionControl>(*this, *system_, frame.Model())) {}
  // The control leaves its connectors while the frame and system are still alive. Only after that
  // body runs are control_ and then system_ destroyed.
  ~ControlConnection() override { control_->DetachFromConnectors(); }

  // FrameConnection
  bool Busy() const override { return control_->Busy(); }
  bool Connected() const override { return control_->IsConnected(); }
  void OnConnectClick() override { control_->OnConnectClick(); }
  // Reads the frame's SelectedRowIndex. When RecordAt finds no record for that index (no row, or
  // past the current area's group), the control is not told at all.
  void OnNodeSelected() override {
    const int index = frame_.SelectedRowIndex;
    if (const std::string* record = frame_.RecordAt(index))
      control_->SelectNode(index, ReadNodeRow(*record));
  }
  // A row with no record (for example -1 from ShowArea) reaches the control as (-1, null).
  // Otherwise the pointer is to a local NodeRow, valid only for the duration of the call.
  void SelectionChanged(int rowIndex) override {
    const std::string* record = frame_.RecordAt(rowIndex);
    if (!record) {
      control_->SetSelectedRow(-1, nullptr);
      return;
    }
    const NodeRow row = ReadNodeRow(*record);
    control_->SetSelectedRow(rowIndex, &row);
  }
  // Timer notifications count only when their sender is btn_connect, the control SetTimer below
  // registers them on, and wParam carries the timer id. Any other notification goes to the
  // protocol handler first, and to the route handler only when that returns false.
  bool OnNotify(ui::NotifyMsg& msg) override {
    const std::string name = msg.sender ? msg.sender->GetName() : std::string();
    if (msg.type == "timer") {
      if (!IsControl(msg, "btn_connect")) return false;
      control_->OnTimer(static_cast<int>(msg.wParam));
      return true;
    }
    // The sender kind stays Chooser unless the notification came from the settings or menu button.
    ProtocolSender sender = ProtocolSender::Chooser;
    if (IsControl(msg, "settingBtn")) sender = ProtocolSender::SettingsButton;
    if (IsControl(msg, "menubtn")) sender = ProtocolSender::MenuButton;
    return control_->OnProtocolNotify(msg.type, sender) || control_->OnRouteNotify(msg.type);
  }
  void OnVpnEvent() override { control_->DeliverVpnEvents(); }
  bool BeginExit() override { return control_->PrepareExit(); }
  void ClearChoice() override { control_->ClearChoices(); }
  // Showing the choice and showing the status again both just have the control rewrite its texts.
  void ShowChoice() override { control_->RefreshTexts(); }
  void ShowStatusAgain() override { control_->RefreshTexts(); }
  void SetExpiryReminderFlag(bool on) override { control_->SetExpiryReminder(on); }
  std::string CurrentProtocolName() const override { return control_->CurrentProtocolName(); }
  std::vector<std::string> OfferedProtocols() const override {
    return control_->OfferedProtocols();
  }
  int RouteMode() const override { return control_->RouteMode(); }

  // ConnectionView
  void ShowStatus(const std::string& text) override { Text("vpnstate", text); }
  void ShowProtocolLabel(const std::string& text) override { Text("curtype", text); }
  void ShowRouteLabel(const std::string& text) override { Text("curmode", text); }
  // Empty text hides both the padding and the strip layout, and any other text shows them. The
  // label text is set in either case.
  void ShowErrorStrip(const std::string& text) override {
    for (ui::Control* c : {frame_.Named("error_padding"), frame_.Named("error_layout")})
      if (c) c->SetVisible(!text.empty());
    Text("err_lab", text);
  }
  void EnableButton(ConnButton button, bool enabled) override {
    if (ui::Control* c = frame_.Named(ConnButtonName(button)))
      c->SetEnabled(enabled);
  }
  void SetConnectButtonText(const std::string& text) override { Text("btn_connect", text); }
  // A pass counts as running while any probe is still pending.
  bool LatencyPassRunning() override { return frame_.Latency().PendingProbes() > 0; }
  void SetTrayIcon(int resourceId) override { frame_.SetTrayIcon(resourceId); }
  void ShowBalloon(const std::string& text, bool hide) override { frame_.ShowBalloon(text, hide); }
  void ShowMessageBox(const std::string& text) override { ShowPopBox(&frame_, "ok", text); }
  // Without the frame's showNotice hook, the notice is only written to the log.
  void ShowNotice(const std::string& pageKey, const std::string& title) override {
    if (frame_.Hooks().showNotice)
      frame_.Hooks().showNotice(frame_, pageKey, title);
    else
      WriteLog("notice " + pageKey);
  }
  void LockNodeList(bool lock) override { frame_.LockNodeList(lock); }
  void SetConnectedRowIndex(int rowIndex) override { frame_.ConnectedRowIndex = rowIndex; }
  void SetConnectedNodeName(const std::string& name) override { frame_.ConnectedNodeName = name; }
  // Timers hang on btn_connect so that their notifications carry that sender, which OnNotify
  // requires. Without the control, no timer is set or killed.
  void SetTimer(int timerId, int elapseMs) override {
    if (ui::Control* c = frame_.Named("btn_connect"))
      frame_.Manager().SetTimer(c, static_cast<unsigned>(timerId), static_cast<unsigned>(elapseMs));
  }
  void KillTimer(int timerId) override {
    if (ui::Control* c = frame_.Named("btn_connect"))
      frame_.Manager().KillTimer(c, static_cast<unsigned>(timerId));
  }
  // Queues WM_VPN_EVENT to the frame instead of delivering events from the current call.
  void PostVpnEvent() override { frame_.PostMessage(WM_VPN_EVENT); }

 private:
  // A control missing from the layout is skipped.
  void Text(const char* name, const std::string& text) {
    if (ui::Control* c = frame_.Named(name)) c->SetText(text);
  }

  CVolanFrame& frame_;
  std::unique_ptr<ConnectionSystem> system_;
  std::unique_ptr<ConnectionControl> control_;
};

}  // namespace

std::unique_ptr<FrameConnection> MakeFrameConnection(CVolanFrame& frame) {
  return std::make_unique<ControlConnection>(frame);
}

// Any name other than "btnProtocol" opens the route chooser. The chooser is allocated here and
// deleted here only when attaching gave it no window. It opens at the button's top-left corner,
// converted to screen coordinates.
void CVolanFrame::OpenChooser(const std::string& which, ui::Control* button) {
  if (!connection_ || !button) return;
  CDropDownWnd* chooser = nullptr;
  if (which == "btnProtocol")
    chooser = new CProtocolWnd(connection_->CurrentProtocolName(), connection_->OfferedProtocols());
  else
    chooser = new CRouteWnd(connection_->RouteMode());
  chooser->AttachToOwner(button);
  if (!chooser->IsWindow()) {
    delete chooser;
    return;
  }
  const ui::Point at = ClientToScreen({button->GetPos().left, button->GetPos().top});
  chooser->ShowAt(at.x, at.y);
}

// False when there is no shaped window or its background window does not exist, so callers such as
// Minimise can act on this window themselves.
bool CVolanFrame::ShowShaped(int cmd) {
  ui::WindowWnd* background = shaped_ ? shaped_->BackgroundWindow() : nullptr;
  if (!background || !background->IsWindow()) return false;
  background->ShowWindowCmd(cmd);
  return true;
}
