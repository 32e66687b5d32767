// The paint manager's message handler: mouse, keyboard, focus and timers.
#include <algorithm>

#include "ui/core/container.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

namespace ui {

// Turns window messages into control events. depth_ stays raised for the whole switch, so controls
// deleted by any handler are freed only after it returns.
bool PaintManager::MessageHandler(uint32_t msg, MsgParamW w, MsgParamL l, MsgResult& result) {
  result = 0;
  // Without an attached window, no message is handled.
  if (!wnd_) return false;
  ++depth_;
  bool handled = false;
  switch (msg) {
    case UIMSG_SIZE:
      // Layout is marked stale on every size change; the immediate pass is skipped while the
      // window is hidden or minimized.
      need_layout_ = true;
      // Code reads control positions right after a resize (to place pop-ups).
      if (wnd_->IsVisible() && w != UISIZE_MINIMIZED) UpdateLayout();
      break;
    case UIMSG_PAINT:
      UpdateLayout();
      // The first paint also sends windowinit when no show message came before it; SendWindowInit
      // ignores later calls.
      SendWindowInit();
      handled = true;
      break;
    case UIMSG_SHOWWINDOW:
      // Only a show (nonzero w) sends windowinit, never a hide.
      if (w) SendWindowInit();
      break;
    case UIMSG_TIMER: {
      for (const TimerEntry& t : timers_) {
        // The window timer id arrives in w, and the owning control gets a Timer event with its own
        // id in key. The loop breaks right after DoEvent, so the handler may set or kill timers
        // without this loop touching timers_ again.
        if (t.windowTimer == w) {
          UIEvent ev;
          ev.type = EventType::Timer;
          ev.target = t.control;
          ev.key = t.id;
          t.control->DoEvent(ev);
          handled = true;
          break;
        }
      }
      break;
    }
    case UIMSG_ASYNCNOTIFY:
      DrainAsync();
      handled = true;
      break;
    case UIMSG_MOUSEMOVE:
      handled = RouteMouse(EventType::MouseMove, PointFromParam(l), 0, 0);
      break;
    case UIMSG_LBUTTONDOWN:
      handled = RouteMouse(EventType::ButtonDown, PointFromParam(l), 0, 0);
      break;
    case UIMSG_LBUTTONDBLCLK:
      handled = RouteMouse(EventType::DoubleClick, PointFromParam(l), 0, 0);
      break;
    case UIMSG_LBUTTONUP:
      handled = RouteMouse(EventType::ButtonUp, PointFromParam(l), 0, 0);
      break;
    case UIMSG_RBUTTONDOWN:
      // A right-button press is routed as a context-menu event.
      handled = RouteMouse(EventType::ContextMenu, PointFromParam(l), 0, 0);
      break;
    case UIMSG_MOUSEWHEEL:
      // Wheel positions arrive in screen coordinates and are converted to client ones before hit
      // testing; the delta comes from w.
      handled = RouteMouse(EventType::ScrollWheel, wnd_->ScreenToClient(PointFromParam(l)), 0,
                           WheelDeltaFromParam(w));
      break;
    case UIMSG_MOUSELEAVE:
      // When the pointer leaves the window, every hot control gets MouseLeave.
      SetHot(nullptr, {});
      break;
    case UIMSG_KEYDOWN:
      handled = HandleKey(static_cast<uint32_t>(w));
      break;
    case UIMSG_IME_STARTCOMPOSITION:
    case UIMSG_IME_ENDCOMPOSITION:
    case UIMSG_IME_COMPOSITION: {
      // A text field draws the pre-edit text itself; elsewhere the platform's
      // own composition window does (default handling).
      if (!focus_ || !focus_->WantsTextInput()) break;
      // A shared empty string, made once, for composition messages that carry no text.
      static const std::string& kNone = *new std::string;
      UIEvent ev;
      ev.type = EventType::Composition;
      ev.target = focus_;
      // Only a composition update carries text, as a std::string pointer in l; start, end or a
      // null l give the empty string.
      ev.text = msg == UIMSG_IME_COMPOSITION && l ? reinterpret_cast<const std::string*>(l) : &kNone;
      // The start message sends no event; it only switches the host's text input on below.
      if (msg != UIMSG_IME_STARTCOMPOSITION) focus_->DoEvent(ev);
      // focus_ is checked again because the event handler may have moved or cleared the focus; the
      // host's input area then follows the caret.
      if (focus_ && focus_->WantsTextInput() && wnd_->IsWindow()) {
        wnd_->GetHost()->SetTextInput(true, focus_->GetCaretRect());
      }
      handled = true;
      break;
    }
    case UIMSG_TEXTINPUT:
      // Committed text arrives as a std::string pointer in l and goes only to the focused control,
      // and its DoEvent answer becomes the result.
      if (focus_ && l) {
        UIEvent ev;
        ev.type = EventType::Char;
        ev.target = focus_;
        ev.text = reinterpret_cast<const std::string*>(l);
        handled = focus_->DoEvent(ev);
      }
      break;
    default:
      break;
  }
  // Deletions requested during this message happen once the outermost dispatch ends.
  if (--depth_ == 0) FlushDeletes();
  return handled;
}

bool PaintManager::Bubble(Control* start, UIEvent& event) {
  // Offers the event to start and then to each ancestor, stopping at the first that returns true.
  for (Control* c = start; c; c = c->GetParent()) {
    if (c->DoEvent(event)) {
      // The control that takes a press or double click captures the mouse, so its later moves and
      // its release go to it.
      if (event.type == EventType::ButtonDown || event.type == EventType::DoubleClick) {
        captured_ = c;
      }
      return true;
    }
  }
  return false;
}

void PaintManager::SetHot(Control* c, Point p) {
  // Repeated moves inside the same control send no events.
  if (c == hot_) return;
  // Enter and leave reach every control whose subtree the pointer entered
  // or left, so a row highlights while the pointer is over its label.
  std::vector<Control*> old_chain, new_chain;
  for (Control* x = hot_; x; x = x->GetParent()) old_chain.push_back(x);
  for (Control* x = c; x; x = x->GetParent()) new_chain.push_back(x);
  auto contains = [](const std::vector<Control*>& v, Control* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  hot_ = c;
  ShowPointerHints(c);
  UIEvent ev;
  ev.mouse = p;
  ev.type = EventType::MouseLeave;
  // Leave runs upward from the old hot control and stops at the first ancestor shared with the new
  // chain. For example, moving from a label to a button in the same row sends MouseLeave to the
  // label and MouseEnter to the button, while the row and its ancestors get neither.
  for (Control* x : old_chain) {
    if (contains(new_chain, x)) break;
    ev.target = x;
    x->DoEvent(ev);
  }
  ev.type = EventType::MouseEnter;
  // Enter runs top-down, outermost newly entered ancestor first.
  for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it) {
    if (contains(old_chain, *it)) continue;
    ev.target = *it;
    (*it)->DoEvent(ev);
  }
}

void PaintManager::ShowPointerHints(Control* c) {
  if (!wnd_ || !wnd_->IsWindow()) return;
  WindowHost* host = wnd_->GetHost();
  host->SetCursor(c ? c->GetCursor() : CursorShape::Arrow);
  // The tip of the nearest control (or ancestor) that has one.
  const std::string* tip = nullptr;
  for (Control* x = c; x && !tip; x = x->GetParent()) {
    if (!x->GetToolTip().empty()) tip = &x->GetToolTip();
  }
  static const std::string& kNone = *new std::string;
  host->SetToolTip(tip ? *tip : kNone);
}

bool PaintManager::RouteMouse(EventType type, Point p, uint32_t key, int wheel) {
  UpdateLayout();
  UIEvent ev;
  ev.type = type;
  ev.mouse = p;
  ev.key = key;
  ev.wheel = wheel;
  // Shift is sampled only for a button press.
  ev.shift = type == EventType::ButtonDown && GetBackend().IsKeyDown(UIVK_SHIFT);
  Control* target = root_ ? root_->FindAt(p) : nullptr;
  ev.target = target;
  switch (type) {
    case EventType::MouseMove:
      // While a control holds capture, moves go straight to it, with no hit testing, hot tracking
      // or bubbling.
      if (captured_) return captured_->DoEvent(ev);
      SetHot(target, p);
      return target ? Bubble(target, ev) : false;
    case EventType::ButtonDown:
    case EventType::DoubleClick: {
      if (!target) return false;
      // A press gives the focus to the nearest control that takes it.
      for (Control* c = target; c; c = c->GetParent()) {
        // Focus goes to the target or its nearest ancestor that is focusable, enabled along its
        // whole chain and keyboard-enabled; if none qualifies, focus stays where it was.
        if (c->IsFocusable() && c->IsEnabledInTree() && c->IsKeyboardEnabled()) {
          SetFocus(c);
          break;
        }
      }
      if (!target->GetManager()) return true;  // the focus handler removed it
      const bool handled = Bubble(target, ev);
      // The host grabs the pointer whenever a capturing control is set after bubbling.
      if (captured_ && wnd_->IsWindow()) wnd_->GetHost()->SetCapture(true);
      return handled;
    }
    case EventType::ButtonUp: {
      // Every release ends capture, and the captured control alone receives it, even when the
      // pointer is now over another control.
      Control* c = captured_;
      captured_ = nullptr;
      if (wnd_->IsWindow()) wnd_->GetHost()->SetCapture(false);
      if (c) return c->DoEvent(ev);
      return target ? Bubble(target, ev) : false;
    }
    case EventType::ScrollWheel:
    case EventType::ContextMenu:
      return target ? Bubble(target, ev) : false;
    default:
      return false;
  }
}

void PaintManager::SetFocus(Control* control) {
  // Focusing the current control again does nothing, and a control of another manager is refused.
  if (control == focus_) return;
  if (control && control->GetManager() != this) return;
  Control* old = focus_;
  focus_ = control;
  if (wnd_ && wnd_->IsWindow()) {
    const bool typing = control && control->WantsTextInput();
    // Host text input is switched only when a text control gains focus or text input was on; the
    // caret rect becomes the input area.
    if (typing || text_input_) {
      wnd_->GetHost()->SetTextInput(typing, typing ? control->GetCaretRect() : Rect{});
      text_input_ = typing;
    }
  }
  UIEvent ev;
  if (old) {
    // The old control's focused_ flag is cleared before its KillFocus event and killfocus
    // notification.
    old->focused_ = false;
    ev.type = EventType::KillFocus;
    ev.target = old;
    old->DoEvent(ev);
    SendNotify(old, "killfocus");
  }
  // The killfocus handler may already have moved the focus elsewhere.
  if (focus_ != control || !control || control->GetManager() != this) return;
  control->focused_ = true;
  ev.type = EventType::SetFocus;
  ev.target = control;
  control->DoEvent(ev);
  SendNotify(control, "setfocus");
}

void PaintManager::CollectFocusable(Control* c, std::vector<Control*>& out) {
  // A hidden or disabled control excludes its whole subtree, so tab order skips everything inside
  // a hidden panel.
  if (!c || !c->IsVisible() || !c->IsEnabled()) return;
  if (c->IsFocusable() && c->IsKeyboardEnabled()) out.push_back(c);
  for (int i = 0; i < c->GetChildCount(); ++i) CollectFocusable(c->GetChildAt(i), out);
}

bool PaintManager::SetNextTabControl(bool forward) {
  std::vector<Control*> order;
  CollectFocusable(root_, order);
  if (order.empty()) return false;
  auto it = std::find(order.begin(), order.end(), focus_);
  size_t next;
  if (it == order.end()) {
    // When the focus is not in the order, forward starts at the first control and backward at the
    // last.
    next = forward ? 0 : order.size() - 1;
  } else {
    const size_t at = static_cast<size_t>(it - order.begin());
    // The index wraps around. With 3 controls and focus at index 2, forward gives 0; with focus at
    // index 0, backward gives (0 + 3 - 1) % 3 = 2.
    next = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  }
  SetFocus(order[next]);
  return true;
}

bool PaintManager::HandleKey(uint32_t vk) {
  const bool shift = GetBackend().IsKeyDown(UIVK_SHIFT);
  if (vk == UIVK_TAB) {
    Control* before = focus_;
    // wParam carries 1 for Shift+Tab and 0 for Tab.
    if (before) SendNotify(before, "tab", shift ? 1 : 0, 0);
    // Default tab movement happens only when no receiver moved the focus; Tab is reported handled
    // either way.
    if (focus_ == before) SetNextTabControl(!shift);
    return true;
  }
  // Other keys go only to the focused control, with no bubbling; without a focus they are
  // unhandled.
  if (!focus_) return false;
  UIEvent ev;
  ev.type = EventType::KeyDown;
  ev.target = focus_;
  ev.key = vk;
  ev.shift = shift;
  ev.control = GetBackend().IsKeyDown(UIVK_CONTROL);
  return focus_->DoEvent(ev);
}

}  // namespace ui
