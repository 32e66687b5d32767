/*
 * Implements the top-level window on top of a back-end WindowHost: Create builds the host,
 * registers the window and handles UIMSG_CREATE, Dispatch delivers messages to HandleMessage, and
 * Destroy takes down owned windows, the host and the registry entry. dispatch_depth_ counts
 * handler frames on the stack, and final_pending_ carries the request for OnFinalMessage, which
 * may delete the object, until the outermost frame unwinds. life_ is a shared token, and its weak
 * copies tell Create and ShowModal whether the object was deleted during a call. Most other
 * members forward to host_, and once it is gone they do nothing or return zero values.
 */
#include "ui/core/window_wnd.h"

#include <algorithm>

#include "ui/core/paint_manager.h"
#include "ui/core/window_registry.h"

namespace ui {

// Shared between ShowModal and the window: the loop's predicate reads done, and result outlives
// the window because ShowModal holds its own reference.
struct WindowWnd::ModalState {
  bool done = false;
  int result = -1;
};

// Only the lifetime of life_ matters; weak copies of it expire when the object is deleted.
WindowWnd::WindowWnd() : life_(std::make_shared<int>(0)) {}

WindowWnd::~WindowWnd() {
  if (host_) {
    // Deleted while its window still exists: tear it down without calling
    // into a subclass that is already gone.
    UnregisterWindow(this);
    GetBackend().Forget(*this);
    host_->Destroy();
    host_.reset();
  }
  // Ends a running ShowModal loop, so it does not keep waiting on a deleted window.
  if (modal_) modal_->done = true;
  // Clears the paint manager's back-pointer only while it still points here.
  if (paint_manager_ && paint_manager_->wnd_ == this) paint_manager_->wnd_ = nullptr;
}

bool WindowWnd::Create(WindowWnd* owner, const std::string& title, uint32_t style,
                       uint32_t exStyle, int x, int y, int cx, int cy) {
  // Turns a position and size into edges: x=10, y=20, cx=300, cy=200 gives {10, 20, 310, 220}. A
  // default size stays UI_USEDEFAULT in its edge.
  Rect r{x, y, cx == UI_USEDEFAULT ? UI_USEDEFAULT : x + cx, cy == UI_USEDEFAULT ? UI_USEDEFAULT : y + cy};
  // With a default position, left and top hold UI_USEDEFAULT, and when both sizes are given, right
  // and bottom carry the size itself (300, 200) rather than edges.
  if (x == UI_USEDEFAULT || y == UI_USEDEFAULT) {
    r.left = r.top = UI_USEDEFAULT;
    if (cx != UI_USEDEFAULT && cy != UI_USEDEFAULT) {
      r.right = cx;
      r.bottom = cy;
    }
  }
  return Create(owner, title, style, exStyle, r);
}

bool WindowWnd::Create(WindowWnd* owner, const std::string& title, uint32_t style,
                       uint32_t exStyle, const Rect& rect) {
  // A second Create on a window that still exists fails and leaves that window untouched.
  if (host_) return false;
  WindowCreateParams p;
  p.owner = owner;
  p.className = GetWindowClassName();
  p.title = title;
  p.classStyle = GetClassStyle();
  // The window is created hidden and is shown only after UIMSG_CREATE was handled.
  p.style = style & ~UIWS_VISIBLE;
  p.exStyle = exStyle;
  p.rect = rect;
  p.kind = GetWindowKind(style, exStyle, owner != nullptr);
  thread_ = std::this_thread::get_id();
  owner_ = owner;
  // Reset so that an object whose window was destroyed can create a new one.
  destroying_ = false;
  host_ = GetBackend().CreateHost(*this, p);
  if (!host_) return false;
  // Registered only once the host exists, so a failed creation leaves no registry entry.
  RegisterWindow(this, thread_);
  std::weak_ptr<int> alive = life_;
  // The extra depth defers any OnFinalMessage caused by a -1 answer or a Destroy inside the
  // handler until the end of Create.
  ++dispatch_depth_;
  const MsgResult r = HandleMessage(UIMSG_CREATE, 0, 0);
  // The handler may already have destroyed the window itself, hence the host_ check.
  if (r == -1 && host_) Destroy();
  const bool ok = host_ != nullptr;
  if (ok && (style & UIWS_VISIBLE)) ShowWindow(true, true);
  // When the window was destroyed during creation, the final message runs here and Create returns
  // false without touching members, because the object may be gone.
  if (--dispatch_depth_ == 0 && final_pending_) {
    final_pending_ = false;
    OnFinalMessage();  // may delete this
    return false;
  }
  // alive has expired when a handler deleted the object directly; false is then returned without
  // reading members.
  return ok && !alive.expired();
}

MsgResult WindowWnd::Dispatch(uint32_t msg, MsgParamW w, MsgParamL l) {
  // Nested calls, such as a handler sending to its own window, share the count, so only the
  // outermost one runs the deferred final message.
  ++dispatch_depth_;
  const MsgResult r = HandleMessage(msg, w, l);
  if (--dispatch_depth_ == 0 && final_pending_) {
    final_pending_ = false;
    OnFinalMessage();  // may delete this; nothing below touches members
  }
  return r;
}

MsgResult WindowWnd::HandleMessage(uint32_t msg, MsgParamW w, MsgParamL l) {
  switch (msg) {
    case UIMSG_CLOSE:
      // The result travels in wParam, as Close posts it, and is stored for ShowModal before the
      // window goes away.
      if (modal_) modal_->result = static_cast<int>(static_cast<intptr_t>(w));
      Destroy();
      return 0;
    case UIMSG_NCHITTEST:
      return UIHT_CLIENT;
    case UIMSG_SYSCOMMAND:
      // The frame commands the window did not take: the window itself acts,
      // so they work the same on every back end.
      switch (w & 0xFFF0) {
        // The low four bits of wParam are masked off before matching, so values that differ only
        // there select the same command.
        case UISC_MINIMIZE:
          ShowWindowCmd(UISW_MINIMIZE);
          return 0;
        case UISC_MAXIMIZE:
          ShowWindowCmd(UISW_SHOWMAXIMIZED);
          return 0;
        case UISC_RESTORE:
          ShowWindowCmd(UISW_RESTORE);
          return 0;
        case UISC_CLOSE:
          // Sent as UIMSG_CLOSE, so a subclass that handles close requests sees this one too.
          SendMessage(UIMSG_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // Unhandled messages go to the host's default handling; once the host is gone they are answered
  // 0.
  return host_ ? host_->DefaultHandle(msg, w, l) : 0;
}

void WindowWnd::Destroy() {
  // destroying_ blocks re-entry from a handler reached below that calls Destroy again.
  if (!host_ || destroying_) return;
  destroying_ = true;
  // The extra depth holds OnFinalMessage back until every step below is done, even outside any
  // Dispatch.
  ++dispatch_depth_;
  // Owned windows of this thread go first, as on Win32.
  for (WindowWnd* other : LiveWindows()) {
    std::thread::id t;
    if (other != this && LookupWindow(other, t) && t == thread_ && other->owner_ == this) {
      other->Destroy();
    }
  }
  // UIMSG_DESTROY is handled while the host still exists; UIMSG_NCDESTROY comes after the host is
  // gone and the modal loop was told to stop.
  HandleMessage(UIMSG_DESTROY, 0, 0);
  // From here on, LookupWindow reports this window as gone.
  UnregisterWindow(this);
  GetBackend().Forget(*this);
  if (host_) {
    host_->Destroy();
    host_.reset();
  }
  if (modal_) modal_->done = true;
  HandleMessage(UIMSG_NCDESTROY, 0, 0);
  // Set on every path. If this Destroy runs inside a handler, the enclosing Dispatch or Create
  // sees the flag and runs OnFinalMessage when its depth reaches zero.
  final_pending_ = true;
  if (--dispatch_depth_ == 0 && final_pending_) {
    final_pending_ = false;
    OnFinalMessage();  // may delete this
  }
}

void WindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!host_) return;
  host_->Show(show ? (takeFocus ? UISW_SHOWNORMAL : UISW_SHOWNOACTIVATE) : UISW_HIDE);
}

void WindowWnd::ShowWindowCmd(int cmd) {
  if (host_) host_->Show(cmd);
}

int WindowWnd::ShowModal() {
  if (!host_) return -1;
  // Each run gets fresh state, and the lambda holds its own reference, so the predicate stays
  // valid if the window is deleted inside the loop.
  auto state = std::make_shared<ModalState>();
  modal_ = state;
  std::weak_ptr<int> alive = life_;
  WindowWnd* owner = owner_;
  // Weak copies of both lifetime tokens let the code after the loop tell whether the window or its
  // owner was deleted meanwhile.
  std::weak_ptr<int> owner_alive = owner ? owner->life_ : std::weak_ptr<int>();
  // Only an owner that was enabled before is re-enabled afterwards.
  const bool owner_was_enabled = owner && owner->IsEnabled();
  if (owner_was_enabled) owner->Enable(false);
  ShowWindow(true, true);
  GetBackend().RunLoop([state] { return state->done; });
  if (owner_was_enabled && !owner_alive.expired()) owner->Enable(true);
  // modal_ is cleared only if the object still lives and no later ShowModal replaced the state.
  if (!alive.expired() && modal_ == state) modal_.reset();
  // Read from the local state rather than the window; it stays -1 unless a UIMSG_CLOSE set it.
  return state->result;
}

void WindowWnd::Close(int result) {
  // Posted rather than sent, so Close called from a handler returns before the window is
  // destroyed.
  if (host_) PostMessage(UIMSG_CLOSE, static_cast<MsgParamW>(static_cast<intptr_t>(result)), 0);
}

void WindowWnd::CenterWindow() {
  if (!host_) return;
  const Rect rc = GetWindowRect();
  const Rect work = GetWorkArea();
  Rect ref = work;
  if (owner_ && owner_->IsWindow() && owner_->IsVisible() && !owner_->IsIconic()) {
    ref = owner_->GetWindowRect();
  }
  // For example, a work area of {0,0,1920,1040} and an 800x600 window give x = 560 and y = 220.
  int x = ref.left + (ref.Width() - rc.Width()) / 2;
  int y = ref.top + (ref.Height() - rc.Height()) / 2;
  // Keep it on the work area; the top-left corner wins when it is too big.
  x = std::max(work.left, std::min(x, work.right - rc.Width()));
  y = std::max(work.top, std::min(y, work.bottom - rc.Height()));
  MoveWindow(x, y);
}

void WindowWnd::SetIcon(int resourceId) {
  if (host_) host_->SetIcon(resourceId);
}

void WindowWnd::BringToFront() {
  if (host_) host_->BringToFront();
}

void WindowWnd::SetTitle(const std::string& title) {
  if (host_) host_->SetTitle(title);
}

MsgResult WindowWnd::SendMessage(uint32_t msg, MsgParamW w, MsgParamL l) {
  return GetBackend().Send(*this, msg, w, l);
}

bool WindowWnd::PostMessage(uint32_t msg, MsgParamW w, MsgParamL l) {
  return GetBackend().Post(*this, msg, w, l);
}

Rect WindowWnd::GetWindowRect() const { return host_ ? host_->GetRect() : Rect{}; }

Rect WindowWnd::GetClientRect() const {
  // Only the size of the window rectangle is used; the origin is always (0, 0).
  const Rect r = GetWindowRect();
  return {0, 0, r.Width(), r.Height()};
}

void WindowWnd::MoveWindow(int x, int y) {
  if (!host_) return;
  // Keeps the current width and height; only the top-left moves.
  const Rect r = host_->GetRect();
  host_->SetRect({x, y, x + r.Width(), y + r.Height()});
}

void WindowWnd::ResizeClient(int cx, int cy) {
  if (!host_) return;
  const Rect r = host_->GetRect();
  // Keeps the top-left and sets the window rectangle's width and height, with negative sizes
  // becoming 0.
  host_->SetRect({r.left, r.top, r.left + std::max(0, cx), r.top + std::max(0, cy)});
}

void WindowWnd::SetWindowRect(const Rect& r) {
  if (host_) host_->SetRect(r);
}

Point WindowWnd::ScreenToClient(Point p) const {
  const Rect r = GetWindowRect();
  // Both conversions take the window rectangle's top-left as the client origin.
  return {p.x - r.left, p.y - r.top};
}

Point WindowWnd::ClientToScreen(Point p) const {
  const Rect r = GetWindowRect();
  return {p.x + r.left, p.y + r.top};
}

Rect WindowWnd::GetWorkArea() const { return GetBackend().WorkAreaFor(GetWindowRect()); }

uint32_t WindowWnd::GetStyle() const { return host_ ? host_->GetStyle() : 0; }
uint32_t WindowWnd::GetExStyle() const { return host_ ? host_->GetExStyle() : 0; }
void WindowWnd::SetStyle(uint32_t style) {
  // Each setter passes the other style word back unchanged, because the host takes both together.
  if (host_) host_->SetStyle(style, host_->GetExStyle());
}
void WindowWnd::SetExStyle(uint32_t exStyle) {
  if (host_) host_->SetStyle(host_->GetStyle(), exStyle);
}
bool WindowWnd::IsVisible() const { return host_ && host_->IsVisible(); }
bool WindowWnd::IsIconic() const { return host_ && host_->IsIconic(); }
bool WindowWnd::IsZoomed() const { return host_ && host_->IsZoomed(); }
bool WindowWnd::IsEnabled() const { return host_ && host_->IsEnabled(); }
void WindowWnd::Enable(bool on) {
  if (host_) host_->Enable(on);
}

void WindowWnd::SetOwner(WindowWnd* owner) {
  // owner_ changes even without a host; it decides which windows Destroy takes down and what
  // CenterWindow centres on.
  owner_ = owner;
  if (host_) host_->SetOwner(owner);
}

void WindowWnd::SetTimer(uintptr_t id, unsigned ms) {
  if (host_) host_->SetTimer(id, ms);
}

void WindowWnd::KillTimer(uintptr_t id) {
  if (host_) host_->KillTimer(id);
}

}  // namespace ui
