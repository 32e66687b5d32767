/*
 * Builds and runs the program's message box. kBoxTexts maps each kind to the language keys of its
 * title and buttons, and SetTexts fills the layout's controls from the matching row when the
 * window initialises. Notify turns the button clicks into the box's result. ShowPopBox creates the
 * box over a parent and blocks in ShowModal until it closes.
 */
#include "windows/pop_box.h"

#include "shell/language.h"
#include "ui/core/control.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

// layouts: ok.xml okcancel.xml update_now.xml restart.xml

namespace {

// One row per box kind. Its title, ok and cancel fields are language keys looked up with
// GetLangText, not texts to show.
struct BoxTexts {
  const char* kind;
  const char* title;
  const char* ok;
  const char* cancel;  // nullptr: the kind has no second button
};

constexpr BoxTexts kBoxTexts[] = {
    {"ok", "msg_title", "ok", nullptr},
    {"okcancel", "msg_title", "ok", "cancel"},
    {"update_now", "update_tip", "update_now", nullptr},
    {"restart", "msg_title", "restart", "notrestart"},
};

// A layout that lacks one of the named controls just leaves that text unset.
void SetControlText(ui::Control* c, const std::string& text) {
  if (c) c->SetText(text);
}

}  // namespace

CPopBox::CPopBox(std::string kind, std::string message)
    : CDialogFrame(kind + ".xml", 2), BoxKind(std::move(kind)), message_(std::move(message)) {}

bool CPopBox::ShowBox(ui::WindowWnd* parent) {
  if (!windows::CreateDialogOver(*this, parent)) return false;
  ShowWindow(true, true);
  return true;
}

void CPopBox::SetTexts() {
  ui::Control* title = m_pm.FindControl("title");
  for (const BoxTexts& t : kBoxTexts) {
    if (BoxKind != t.kind) continue;
    SetControlText(title, GetLangText(t.title));
    SetControlText(m_pm.FindControl("text"), message_);
    SetControlText(m_pm.FindControl("ok"), GetLangText(t.ok));
    if (t.cancel) SetControlText(m_pm.FindControl("cancel"), GetLangText(t.cancel));
    break;
  }
  // Another kind only picks its layout.
}

void CPopBox::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    SetTexts();
  } else if (msg.type == "click") {
    if (IsControl(msg, "ok"))
      Close(1);
    else if (IsControl(msg, "cancel") || IsControl(msg, "closebtn"))
      Close(2);
  }
}

int ShowPopBox(ui::WindowWnd* parent, const std::string& kind, const std::string& message) {
  auto* box = new CPopBox(kind, message);
  if (!box->ShowBox(parent)) {
    delete box;
    return -1;
  }
  return box->ShowModal();
}
