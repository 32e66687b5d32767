/*
 * Builds its layout when the window is created: on UIMSG_CREATE the paint manager is set up first,
 * the builder attaches the tree to it and the window registers itself as a notifier. Every
 * notification then lands in `seen` before `onNotify` runs. Every later message goes first to
 * `onMessage`, then to the paint manager, and only then to the base window. Tests read the public
 * fields directly, so they share no lock and are meant for the UI thread.
 */
#pragma once
// A window for the UI library's own tests: builds a layout given as text,
// records every notification and lets a test hook into them.
#include <functional>
#include <string>
#include <vector>

#include "ui/core/control.h"
#include "ui/core/dialog_builder.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

namespace uitest {

// A form with one of each input control, hidden and disabled ones included.
inline constexpr char kFormLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300" caption="0,0,0,30" sizebox="4,4,4,4" roundcorner="3,3" mininfo="200,100">
  <Font id="0" name="Sans" size="12"/>
  <Default name="Button" value="height=&quot;30&quot; textcolor=&quot;#FF010203&quot;"/>
  <VerticalLayout inset="10,10,10,10">
    <HorizontalLayout height="30">
      <Option name="tab1" group="tabs" width="60" selected="true"/>
      <Option name="tab2" group="tabs" width="60"/>
      <Option name="check" width="60"/>
      <Label name="lab" text="hi"/>
    </HorizontalLayout>
    <Edit name="user" height="24"/>
    <Edit name="pwd" height="24" password="true"/>
    <Button name="hidden_btn" visible="false"/>
    <Button name="off_btn" enabled="false"/>
    <Button name="ok" text="OK"/>
    <List name="list" height="100"/>
  </VerticalLayout>
</Window>)";

// One recorded notification, kept by value so it outlives the message it was copied from.
struct Seen {
  std::string type;
  std::string sender;
  ui::MsgParamW w;
  ui::MsgParamL l;
};

class TestWindow : public ui::WindowWnd, public ui::INotifyUI {
 public:
  // `deleted`, when given, is set to true by the destructor, so a test can see a self-deleting
  // window go away without holding a pointer to it.
  explicit TestWindow(std::string layout, bool* deleted = nullptr)
      : layout_(std::move(layout)), deleted_(deleted) {}
  ~TestWindow() override {
    if (deleted_) *deleted_ = true;
  }

  std::string GetWindowClassName() const override { return "TestWindow"; }

  void Notify(ui::NotifyMsg& msg) override {
    // A notification without a sender is recorded with an empty sender name, giving "type:" in
    // Types().
    seen.push_back({msg.type, msg.sender ? msg.sender->GetName() : std::string(), msg.wParam,
                    msg.lParam});
    if (onNotify) onNotify(msg);
  }

  // Types seen so far, "type:sender" each, optionally only of one type.
  std::vector<std::string> Types(const std::string& only = {}) const {
    std::vector<std::string> out;
    for (const Seen& s : seen) {
      // An empty `only` keeps every entry; otherwise only exact type matches are kept, in arrival
      // order.
      if (only.empty() || s.type == only) out.push_back(s.type + ":" + s.sender);
    }
    return out;
  }

  ui::PaintManager pm;
  std::vector<Seen> seen;
  std::vector<uint32_t> messages;  // private messages handled, in order
  int paints = 0;                  // paint passes the back end ran
  std::function<void(ui::NotifyMsg&)> onNotify;
  std::function<bool(uint32_t, ui::MsgParamW, ui::MsgParamL)> onMessage;
  // When true, OnFinalMessage deletes the object, so it must then be heap-allocated and not owned
  // elsewhere.
  bool selfDelete = false;
  std::string buildError;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    if (msg == ui::UIMSG_CREATE) {
      // Init must come before the build, since the builder is handed `&pm` and creates its
      // controls against it.
      pm.Init(this);
      ui::DialogBuilder builder;
      pm.AttachDialog(builder.Create(layout_, nullptr, &pm));
      // Read before `builder` goes out of scope at the end of this branch.
      buildError = builder.GetError();
      pm.AddNotifier(this);
      return 0;
    }
    // Only the private range from UIMSG_USER up to, but not including, 0xBF00 is recorded.
    if (msg >= ui::UIMSG_USER && msg < 0xBF00) messages.push_back(msg);
    if (msg == ui::UIMSG_PAINT) ++paints;
    // A hook that returns true swallows the message with result 0. It is still recorded and
    // counted above, but neither the paint manager nor the base window sees it.
    if (onMessage && onMessage(msg, w, l)) return 0;
    ui::MsgResult r = 0;
    // The paint manager writes its result into `r` only when it handles the message.
    if (pm.MessageHandler(msg, w, l, r)) return r;
    return ui::WindowWnd::HandleMessage(msg, w, l);
  }
  void OnFinalMessage() override {
    // Nothing may touch members after this, since the object is gone.
    if (selfDelete) delete this;
  }

 private:
  std::string layout_;
  bool* deleted_;
};

}  // namespace uitest
