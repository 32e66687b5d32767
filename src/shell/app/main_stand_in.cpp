/*
 * Opens a plain window that shows what the sign-in handed over: the account reply is kept from
 * construction and parsed only when the window's windowinit notice arrives, which fills the title,
 * account and node labels of a layout built from the embedded text. OpenMainStandIn allocates the
 * window on the heap and creates it; from then on the window owns itself and is freed in
 * OnFinalMessage. Destroying the window posts the quit message, so closing it ends the message
 * loop and with it the program.
 */
#include "shell/app/main_stand_in.h"

#include <string>

#include "mainwnd/node_list_model.h"
#include "shell/language.h"
#include "ui/core/backend.h"
#include "ui/core/control.h"
#include "ui/core/dialog_builder.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

namespace {

// Built from this text, not from the skin: the stand-in leaves the skin
// untouched for the real main window.
constexpr const char kLayout[] = R"(<Window size="800,572" caption="0,0,0,40">
  <Font id="0" name="Microsoft YaHei" size="13"/>
  <Font id="1" name="Microsoft YaHei" size="18" bold="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" bordercolor="#FF2F6FD0" bordersize="1">
    <HorizontalLayout height="40" bkcolor="#FF3A86F0">
      <Label name="title" textpadding="16,0,0,0" textcolor="#FFFFFFFF" font="1"/>
      <Button name="closebtn" width="40" height="40" normalimage="file='images/close_normal.png' dest='4,4,36,36'" hotimage="file='images/close_hot.png' dest='4,4,36,36'"/>
    </HorizontalLayout>
    <VerticalLayout inset="40,40,40,40">
      <Label name="standin_note" height="30" textcolor="#FFD03A3F" font="0" text="Main window stand-in: signed in."/>
      <Label name="account" height="30" textcolor="#FF333333" font="0"/>
      <Label name="nodes" height="30" textcolor="#FF333333" font="0"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

class MainStandIn : public ui::WindowWnd, public ui::INotifyUI {
 public:
  explicit MainStandIn(std::string reply) : reply_(std::move(reply)) {}
  std::string GetWindowClassName() const override { return "VolanFrame"; }

  void Notify(ui::NotifyMsg& msg) override {
    if (msg.type == "windowinit") {
      // The reply is parsed here rather than in the constructor so that the labels it fills
      // already exist in the attached layout; the node count is the size of the first group.
      const ParsedReply parsed = ParseAccountReply(reply_);
      size_t nodes = parsed.groups[0].size();
      if (ui::Control* c = pm_.FindControl("title")) c->SetText(GetLangText("volanacc"));
      if (ui::Control* c = pm_.FindControl("account")) {
        c->SetText("Account: " + parsed.account.srvtype + ", paid until " +
                   parsed.account.expiration + ", service " + parsed.account.srvid);
      }
      if (ui::Control* c = pm_.FindControl("nodes")) c->SetText("Nodes: " + std::to_string(nodes));
    } else if (msg.type == "click" && IsControl(msg, "closebtn")) {
      // Closing this window is the way the program ends, the same as closing the main window.
      Close(1);
    }
  }

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    ui::MsgResult result = 0;
    if (msg == ui::UIMSG_CREATE) {
      // The paint manager is bound to this window before the layout is built into it, and this
      // object registers as notifier so windowinit and click notices reach Notify.
      pm_.Init(this);
      ui::DialogBuilder builder;
      pm_.AttachDialog(builder.Create(kLayout, nullptr, &pm_));
      pm_.AddNotifier(this);
      return 0;
    }
    // Destroy is not consumed here: it posts the quit message and still falls through to the
    // handlers below.
    if (msg == ui::UIMSG_DESTROY) ui::PostQuitMessage(0);
    // Frame handling gets the first chance, then the paint manager; only messages neither handles
    // reach the base window.
    if (windows::HandleDialogFrame(*this, pm_, msg, w, l, result)) return result;
    if (pm_.MessageHandler(msg, w, l, result)) return result;
    return ui::WindowWnd::HandleMessage(msg, w, l);
  }
  // The window frees itself on its final message, so after a successful Create nothing else may
  // delete it.
  void OnFinalMessage() override { delete this; }

 private:
  ui::PaintManager pm_;
  std::string reply_;
};

}  // namespace

bool OpenMainStandIn(const std::string& accountReply) {
  auto* wnd = new MainStandIn(accountReply);
  if (!wnd->Create(nullptr, GetLangText("volanacc"), ui::UIWS_OVERLAPPEDWINDOW | ui::UIWS_VISIBLE, 0,
                   0, 0, 800, 572)) {
    // On failure the object is freed here and the caller gets false.
    delete wnd;
    return false;
  }
  wnd->CenterWindow();
  wnd->ShowWindow(true, true);
  return true;
}
