/*
 * Fills and sizes the protocol drop-down. When the drop-down handling creates the window from
 * protocol.xml, FitHeight shrinks it to fit the offered rows. At window init, FillList adds one
 * row holding one button for each protocol; both are named after the protocol, the button is
 * labelled with its translation, and the current protocol is marked. A click on any row or button
 * posts that name to the owner and hides the chooser.
 */
#include "windows/protocol_wnd.h"

#include <utility>

#include "shell/language.h"
#include "ui/controls/button.h"
#include "ui/controls/list.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

namespace {

constexpr const char* kRowAttributes = R"(name="%s" height="25" align="center")";
// FitHeight counts every row at this height, so it must match the height in kRowAttributes.
constexpr int kRowHeight = 25;  // the height in kRowAttributes
constexpr const char* kButtonAttributes =
    R"(name="%s" align="left"  height="15" textpadding="20,5,0,0" text="%s" font="0" textcolor="#FF666666" hottextcolor="#FFFFFFFF" pushedtextcolor="#FFFFFFFF" )";
constexpr ui::Color kCurrentTextColor = 0xFFFFFFFF;

}  // namespace

CProtocolWnd::CProtocolWnd(std::string currentProtocol, std::vector<std::string> protocols)
    : currentProtocol_(std::move(currentProtocol)), protocols_(std::move(protocols)) {}

// For example, h = 150 gives (6, -87): the chooser's top sits 87 px above the anchor and 6 px to
// its right.
ui::Point CProtocolWnd::PlacementOffset(int, int h) const { return {6, -(h / 2) - 12}; }

void CProtocolWnd::FitHeight() {
  auto* list = m_pm.FindControlAs<ui::List>("listProtocol");
  if (!list) return;
  // The layout is as tall as the most protocols a node offers; a window
  // for fewer ends below its last row.
  m_pm.UpdateLayout();
  const ui::Rect client = GetClientRect();
  // around is everything that is not list content, that is, the client height minus the list's
  // inner height. Example: a 200 px client with a 150 px list interior gives around = 50; with 3
  // protocols, fit = 50 + 75 = 125, so the window becomes 125 px high. The window is never made
  // taller than the layout.
  const int around = client.Height() - list->GetPos().Deflate(list->GetInset()).Height();
  const int fit = around + static_cast<int>(protocols_.size()) * kRowHeight;
  if (fit < client.Height()) m_pm.SetInitSize(client.Width(), fit);
}

void CProtocolWnd::FillList() {
  auto* list = m_pm.FindControlAs<ui::List>("listProtocol");
  if (!list) return;
  for (const std::string& name : protocols_) {
    const std::string text = GetLangText(name);
    auto* row = new ui::ListContainerElement();
    row->ApplyAttributeList(windows::FormatAttributes(kRowAttributes, {name}));
    auto* button = new ui::Button();
    button->ApplyAttributeList(windows::FormatAttributes(kButtonAttributes, {name, text}));
    // The exact name and text, whatever quotes they hold.
    row->SetName(name);
    button->SetName(name);
    button->SetText(text);
    row->Add(button);
    const bool current = name == currentProtocol_;
    if (current) button->SetTextColor(kCurrentTextColor);
    list->Add(row);
    // The row just added is the last one, so its index is GetCount() - 1.
    if (current) list->SelectItem(list->GetCount() - 1, false);
  }
}

void CProtocolWnd::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    FillList();
  } else if ((msg.type == "click" || msg.type == "itemclick") && msg.sender) {
    // The row and its button both carry the protocol name, so a click on either posts the same
    // name.
    PostToOwner(msg.sender->GetName());
    HideAndClose();
  }
}

ui::MsgResult CProtocolWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  if (HandleDropDownMessage("protocol.xml", msg, w, l, result)) {
    // Sized before it is shown: its place depends on its height.
    if (msg == ui::UIMSG_CREATE) FitHeight();
    return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
