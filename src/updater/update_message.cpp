// The update program's message box: the skin's "ok" layout, one button.
#include "ui/core/control.h"
#include "updater/update_frame.h"
#include "updater/update_window.h"

namespace {

// Modal box that owns itself. ShowUpdateMessage creates it with new and deletes it only when
// Create fails; after that, OnFinalMessage deletes it, so the box is not used once ShowModal
// returns.
class UpdateMessage : public ui::WindowWnd, public ui::INotifyUI {
 public:
  UpdateMessage(std::string text, std::string title)
      : text_(std::move(text)), title_(std::move(title)) {}

  std::string GetWindowClassName() const override { return "UpdateMessage"; }
  uint32_t GetClassStyle() const override { return ui::UICS_DBLCLKS; }

  void Notify(ui::NotifyMsg& msg) override {
    // The texts are filled on windowinit, once the layout built on UIMSG_CREATE exists; a layout
    // that lacks one of the named controls simply keeps that control's own text.
    if (msg.type == "windowinit") {
      if (ui::Control* c = m_pm.FindControl("title")) c->SetText(title_);
      if (ui::Control* c = m_pm.FindControl("text")) c->SetText(text_);
      if (ui::Control* c = m_pm.FindControl("ok")) c->SetText("确定");
    } else if (msg.type == "click" && msg.sender) {
      const std::string& name = msg.sender->GetName();
      if (name == "ok" || name == "closebtn") Close(1);
    }
  }

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    ui::MsgResult result = 0;
    switch (msg) {
      case ui::UIMSG_CREATE:
        updater::BuildFrame(*this, m_pm, "ok.xml", this);
        return 0;
      case ui::UIMSG_KEYDOWN:
        // Escape and Enter end the box like the OK button, with the same code 1; other keys go on
        // to the paint manager.
        if (w == ui::UIVK_ESCAPE || w == ui::UIVK_RETURN) {
          Close(1);
          return 0;
        }
        break;
      default:
        if (updater::HandleFrameMessage(*this, m_pm, msg, w, l, result)) return result;
    }
    if (m_pm.MessageHandler(msg, w, l, result)) return result;
    return ui::WindowWnd::HandleMessage(msg, w, l);
  }
  void OnFinalMessage() override { delete this; }

 private:
  ui::PaintManager m_pm;
  std::string text_, title_;
};

}  // namespace

bool ShowUpdateMessage(ui::WindowWnd* owner, const std::string& text, const std::string& title) {
  auto* box = new UpdateMessage(text, title);
  if (!box->Create(owner, title, ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW)) {
    delete box;
    return false;
  }
  box->CenterWindow();
  // Any non-negative modal result counts as shown, including the 1 that every close path here
  // gives.
  return box->ShowModal() >= 0;
}
