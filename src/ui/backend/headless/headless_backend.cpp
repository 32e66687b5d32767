/*
 * Runs windows with no display. Hosts, web views and trays add themselves to the back end's lists
 * when constructed and remove themselves when destroyed, so the driver can find them by window or
 * browser. Messages go through one queue per thread in queues_, which RunLoop and Pump drain for
 * the calling thread. Virtual time is the counter now_, which only AdvanceTime moves, firing the
 * calling thread's due timers one at a time. Focus is a single pointer, and FocusWindow sends the
 * activation messages to the old and new windows. The back end's lists, keys, cursor, timers and
 * focus are read and written under m_.
 */
#include "ui/backend/headless/headless_backend.h"

#include <algorithm>
#include <limits>

#include "ui/controls/web_browser.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {

// ---- back end -------------------------------------------------------------

std::unique_ptr<WindowHost> HeadlessBackend::CreateHost(WindowWnd& wnd,
                                                        const WindowCreateParams& p) {
  return std::make_unique<HeadlessHost>(*this, wnd, p);
}

// Picks the work area with the largest overlap with r; on a tie the earlier one wins. With no
// overlap at all, including an empty r, the first (primary) area is returned. For example, with
// areas {0,0,1920,1040} and {1920,0,3840,1040} and r = {1800,0,2100,100}, the overlaps are 12000
// and 18000, so the second area is chosen. An empty list yields an empty Rect.
Rect HeadlessBackend::WorkAreaFor(const Rect& r) {
  std::lock_guard<std::mutex> lock(m_);
  if (work_areas_.empty()) return {};
  // The monitor sharing most of the window, else the primary.
  const Rect* best = &work_areas_.front();
  long long best_area = 0;
  for (const Rect& a : work_areas_) {
    const Rect i = a.Intersect(r);
    const long long area = static_cast<long long>(i.Width()) * i.Height();
    if (area > best_area) {
      best_area = area;
      best = &a;
    }
  }
  return *best;
}

// keys_ holds the virtual keys currently held down through SetKey.
bool HeadlessBackend::IsKeyDown(uint32_t vk) {
  std::lock_guard<std::mutex> lock(m_);
  return keys_.count(vk) != 0;
}

Point HeadlessBackend::CursorPos() {
  std::lock_guard<std::mutex> lock(m_);
  return cursor_;
}

std::unique_ptr<WebView> HeadlessBackend::CreateWebView(WebBrowser& browser,
                                                        const WebViewOptions&) {
  return std::make_unique<HeadlessWebView>(*this, browser);
}

std::unique_ptr<TrayIcon> HeadlessBackend::CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) {
  return std::make_unique<HeadlessTray>(*this, wnd, callbackMsg);
}

std::shared_ptr<ThreadQueue> HeadlessBackend::QueueOf(std::thread::id t) {
  return queues_.QueueOf(t);
}

bool HeadlessBackend::Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  return queues_.Post(wnd, msg, w, l);
}

MsgResult HeadlessBackend::Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  return queues_.Send(wnd, msg, w, l);
}

// A null `done` means run until a quit arrives. The idle limit is reread under the lock before
// each wait, so a SetIdleLimit call takes effect on the next wait.
int HeadlessBackend::RunLoop(const std::function<bool()>& done) {
  auto q = QueueOf(std::this_thread::get_id());
  while (!done || !done()) {
    QueueItem item;
    unsigned limit;
    {
      std::lock_guard<std::mutex> lock(m_);
      limit = idle_limit_ms_;
    }
    switch (q->Wait(item, std::chrono::milliseconds(limit))) {
      case ThreadQueue::WaitResult::Item:
        RunQueueItem(item);
        break;
      case ThreadQueue::WaitResult::Quit: {
        const int code = q->QuitCode();
        // Only a loop without a predicate consumes the quit; with a predicate, the quit stays set
        // on the queue.
        if (!done) q->ClearQuit();
        return code;
      }
      // Nothing arrived within the limit: the stall is recorded for Stalled() and the loop ends
      // with -1 instead of hanging.
      case ThreadQueue::WaitResult::Idle: {
        std::lock_guard<std::mutex> lock(m_);
        stalled_ = true;
        return -1;
      }
    }
  }
  // Reached only when `done` reports true.
  return 0;
}

// Quits only the calling thread's queue.
void HeadlessBackend::PostQuit(int code) { QueueOf(std::this_thread::get_id())->Quit(code); }

void HeadlessBackend::Forget(WindowWnd& wnd) { queues_.Forget(wnd); }

// Registered hosts, views, trays, timers and focus are left as they are; only the fake screen,
// keys, cursor, clock and idle state go back to their defaults.
void HeadlessBackend::Reset() {
  std::lock_guard<std::mutex> lock(m_);
  work_areas_ = {{0, 0, 1920, 1040}};
  keys_.clear();
  cursor_ = {};
  now_ = 0;
  idle_limit_ms_ = 5000;
  stalled_ = false;
}

int HeadlessBackend::Pump() {
  auto q = QueueOf(std::this_thread::get_id());
  int n = 0;
  QueueItem item;
  // Bounded, so a window that keeps posting to itself cannot hang a test.
  while (n < 100000 && q->TakeAny(item)) {
    RunQueueItem(item);
    // Each TakeAny starts from an empty item, so nothing from the previous item carries over.
    item = QueueItem{};
    ++n;
  }
  return n;
}

void HeadlessBackend::SetWorkAreas(std::vector<Rect> areas) {
  std::lock_guard<std::mutex> lock(m_);
  work_areas_ = std::move(areas);
}

void HeadlessBackend::SetKey(uint32_t vk, bool down) {
  std::lock_guard<std::mutex> lock(m_);
  if (down) {
    keys_.insert(vk);
  } else {
    keys_.erase(vk);
  }
}

void HeadlessBackend::SetCursor(Point p) {
  std::lock_guard<std::mutex> lock(m_);
  cursor_ = p;
}

void HeadlessBackend::SetIdleLimit(unsigned ms) {
  std::lock_guard<std::mutex> lock(m_);
  idle_limit_ms_ = ms;
}

bool HeadlessBackend::Stalled() const {
  std::lock_guard<std::mutex> lock(m_);
  return stalled_;
}

// Windows that LookupWindow no longer knows are skipped. On the window's own thread the message is
// dispatched at once; from any other thread it is posted and handled when that thread pumps.
void HeadlessBackend::Deliver(WindowWnd* wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  std::thread::id t;
  if (!wnd || !LookupWindow(wnd, t)) return;
  if (t == std::this_thread::get_id()) {
    wnd->Dispatch(msg, w, l);
  } else {
    Post(*wnd, msg, w, l);
  }
}

// focus_ is swapped under the lock, but messages are delivered after the lock is released, because
// m_ is a plain std::mutex and a handler that calls back into the back end would deadlock.
// KILLFOCUS carries the new window and SETFOCUS carries the old one.
void HeadlessBackend::FocusWindow(WindowWnd* wnd) {
  WindowWnd* old;
  {
    std::lock_guard<std::mutex> lock(m_);
    old = focus_;
    if (old == wnd) return;
    focus_ = wnd;
  }
  if (old) {
    Deliver(old, UIMSG_NCACTIVATE, 0, 0);
    Deliver(old, UIMSG_ACTIVATE, 0, 0);
    Deliver(old, UIMSG_KILLFOCUS, reinterpret_cast<MsgParamW>(wnd), 0);
  }
  // The old window's handlers may have moved the focus elsewhere, so the new window is activated
  // only if it still holds the focus.
  if (wnd && FocusedWindow() == wnd) {
    Deliver(wnd, UIMSG_NCACTIVATE, 1, 0);
    Deliver(wnd, UIMSG_ACTIVATE, 1, 0);
    Deliver(wnd, UIMSG_SETFOCUS, reinterpret_cast<MsgParamW>(old), 0);
  }
}

WindowWnd* HeadlessBackend::FocusedWindow() const {
  std::lock_guard<std::mutex> lock(m_);
  return focus_;
}

HeadlessHost* HeadlessBackend::HostOf(const WindowWnd& wnd) const {
  std::lock_guard<std::mutex> lock(m_);
  for (HeadlessHost* h : hosts_) {
    if (&h->Window() == &wnd) return h;
  }
  return nullptr;
}

HeadlessWebView* HeadlessBackend::ViewOf(const WebBrowser& browser) const {
  std::lock_guard<std::mutex> lock(m_);
  for (HeadlessWebView* v : views_) {
    if (&v->Browser() == &browser) return v;
  }
  return nullptr;
}

HeadlessTray* HeadlessBackend::TrayOf(const WindowWnd& wnd) const {
  std::lock_guard<std::mutex> lock(m_);
  for (HeadlessTray* t : trays_) {
    if (&t->Window() == &wnd) return t;
  }
  return nullptr;
}

// A 0 ms timer is due one tick later, not at once; for example, at now_ = 100 it is due at 101.
// Setting an existing id replaces its period and restarts its deadline.
void HeadlessBackend::SetTimer(WindowWnd* wnd, uintptr_t id, unsigned ms) {
  std::lock_guard<std::mutex> lock(m_);
  timers_[{wnd, id}] = Timer{ms, now_ + std::max(1u, ms)};
}

void HeadlessBackend::KillTimer(WindowWnd* wnd, uintptr_t id) {
  std::lock_guard<std::mutex> lock(m_);
  timers_.erase({wnd, id});
}

void HeadlessBackend::KillTimers(WindowWnd* wnd) {
  std::lock_guard<std::mutex> lock(m_);
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == wnd) {
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool HeadlessBackend::HasTimer(const WindowWnd* wnd, uintptr_t id) const {
  std::lock_guard<std::mutex> lock(m_);
  return timers_.count({wnd, id}) != 0;
}

// Each round fires the earliest due timer, at or before the target, that belongs to a window of
// the calling thread; equal deadlines fire in map order. The handler runs with the lock released,
// so it can set or kill timers. A repeating timer can fire several times in one call: with a 30 ms
// timer set at now_ = 0, AdvanceTime(100) fires it at 30, 60 and 90, leaves it due at 120, and
// ends with now_ = 100.
void HeadlessBackend::AdvanceTime(unsigned ms) {
  uint64_t target;
  {
    std::lock_guard<std::mutex> lock(m_);
    target = now_ + ms;
  }
  const auto self = std::this_thread::get_id();
  while (true) {
    WindowWnd* wnd = nullptr;
    uintptr_t id = 0;
    {
      std::lock_guard<std::mutex> lock(m_);
      uint64_t best = std::numeric_limits<uint64_t>::max();
      for (auto& [key, timer] : timers_) {
        std::thread::id t;
        auto* w = const_cast<WindowWnd*>(key.first);
        if (timer.due <= target && timer.due < best && LookupWindow(w, t) && t == self) {
          best = timer.due;
          wnd = w;
          id = key.second;
        }
      }
      if (!wnd) {
        now_ = target;
        return;
      }
      Timer& timer = timers_[{wnd, id}];
      now_ = timer.due;
      // The period is clamped to at least 1, so a 0 ms timer cannot keep this loop at one instant
      // forever.
      timer.due += std::max(1u, timer.period);
    }
    wnd->Dispatch(UIMSG_TIMER, id, 0);
  }
}

void HeadlessBackend::AddHost(HeadlessHost* h) {
  std::lock_guard<std::mutex> lock(m_);
  hosts_.push_back(h);
}

// Clears the focus without sending any kill-focus messages.
void HeadlessBackend::RemoveHost(HeadlessHost* h) {
  std::lock_guard<std::mutex> lock(m_);
  hosts_.erase(std::remove(hosts_.begin(), hosts_.end(), h), hosts_.end());
  if (focus_ == &h->Window()) focus_ = nullptr;
}

void HeadlessBackend::AddView(HeadlessWebView* v) {
  std::lock_guard<std::mutex> lock(m_);
  views_.push_back(v);
}

void HeadlessBackend::RemoveView(HeadlessWebView* v) {
  std::lock_guard<std::mutex> lock(m_);
  views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end());
}

void HeadlessBackend::AddTray(HeadlessTray* t) {
  std::lock_guard<std::mutex> lock(m_);
  trays_.push_back(t);
}

void HeadlessBackend::RemoveTray(HeadlessTray* t) {
  std::lock_guard<std::mutex> lock(m_);
  trays_.erase(std::remove(trays_.begin(), trays_.end(), t), trays_.end());
}

// ---- window host ----------------------------------------------------------

HeadlessHost::HeadlessHost(HeadlessBackend& backend, WindowWnd& wnd, const WindowCreateParams& p)
    : backend_(backend),
      wnd_(wnd),
      owner_(p.owner),
      class_name_(p.className),
      title_(p.title),
      style_(p.style),
      ex_style_(p.exStyle) {
  // An empty rect overlaps no area, so the initial rectangle is placed against the first (primary)
  // work area.
  rect_ = InitialWindowRect(p.rect, backend_.WorkAreaFor({}));
  backend_.AddHost(this);
}

HeadlessHost::~HeadlessHost() {
  if (!destroyed_) Destroy();
}

// Timers are killed first so AdvanceTime cannot fire them for a dead window. had_focus is read
// before RemoveHost because RemoveHost clears focus_. That also means FocusWindow then sees no old
// window and only activates the owner.
void HeadlessHost::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  visible_ = false;
  backend_.KillTimers(&wnd_);
  const bool had_focus = backend_.FocusedWindow() == &wnd_;
  backend_.RemoveHost(this);
  // The focus goes back to the owner, as when a dialog closes.
  if (had_focus && owner_ && owner_->IsVisible()) backend_.FocusWindow(owner_);
}

// SHOW keeps a maximised window maximised, while SHOWNORMAL and RESTORE return it to normal size.
// UIMSG_SIZE is sent only on the first minimise and on an actual restore, and UIMSG_SHOWWINDOW
// only when visibility changes.
void HeadlessHost::Show(int cmd) {
  if (destroyed_) return;
  const bool was_visible = visible_;
  const bool was_iconic = iconic_;
  bool activate = false;
  switch (cmd) {
    case UISW_HIDE:
      visible_ = false;
      break;
    case UISW_SHOWMINIMIZED:
    case UISW_MINIMIZE:
      visible_ = true;
      if (!iconic_) {
        iconic_ = true;
        wnd_.Dispatch(UIMSG_SIZE, UISIZE_MINIMIZED, 0);
      }
      break;
    case UISW_SHOWMAXIMIZED:
      visible_ = true;
      iconic_ = false;
      zoomed_ = true;
      activate = true;
      // zoomed_ is set before SetRect, so the resulting UIMSG_SIZE reports UISIZE_MAXIMIZED.
      SetRect(backend_.WorkAreaFor(rect_));
      break;
    case UISW_SHOWNOACTIVATE:
      visible_ = true;
      break;
    default:  // SHOWNORMAL, SHOW, RESTORE
      visible_ = true;
      if (iconic_ || (cmd != UISW_SHOW && zoomed_)) {
        iconic_ = false;
        zoomed_ = false;
        wnd_.Dispatch(UIMSG_SIZE, UISIZE_RESTORED, MakePointParam(rect_.Width(), rect_.Height()));
      }
      activate = true;
      break;
  }
  if (visible_ != was_visible) wnd_.Dispatch(UIMSG_SHOWWINDOW, visible_ ? 1 : 0, 0);
  // A UIMSG_SHOWWINDOW handler may have destroyed the window.
  if (destroyed_) return;
  // A hidden or minimised window hands the focus to its owner if that owner is visible, otherwise
  // to no window.
  if (!visible_ || iconic_) {
    if (backend_.FocusedWindow() == &wnd_) {
      backend_.FocusWindow(owner_ && owner_->IsVisible() ? owner_ : nullptr);
    }
  } else if (activate) {
    backend_.FocusWindow(&wnd_);
  }
  // A layered window takes its owned windows along when it is minimised
  // and brings them back when restored, as the GTK back end does.
  if ((ex_style_ & UIWS_EX_LAYERED) && iconic_ != was_iconic) {
    // Owned hosts are collected under the back end's lock, but Show is called on them after the
    // lock is released, because Show itself locks m_ through FocusWindow and WorkAreaFor.
    std::vector<HeadlessHost*> owned;
    {
      std::lock_guard<std::mutex> lock(backend_.m_);
      for (HeadlessHost* h : backend_.hosts_)
        if (h != this && h->owner_ == &wnd_) owned.push_back(h);
    }
    for (HeadlessHost* h : owned) {
      // Only visible, non-minimised owned windows are minimised along with this one. On restore,
      // every minimised owned window comes back, including ones that were minimised on their own.
      if (iconic_ && h->visible_ && !h->iconic_) h->Show(UISW_SHOWMINIMIZED);
      if (!iconic_ && h->iconic_) h->Show(UISW_RESTORE);
    }
  }
}

// The enabled flag is the one field kept under the host's own mutex.
void HeadlessHost::Enable(bool on) {
  std::lock_guard<std::mutex> lock(m_);
  enabled_ = on;
}

bool HeadlessHost::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_);
  return enabled_;
}

// UIMSG_MOVE goes before UIMSG_SIZE. A destroyed host still records the rectangle and sends the
// move, but no size message.
void HeadlessHost::SetRect(const Rect& r) {
  const bool resized = r.Width() != rect_.Width() || r.Height() != rect_.Height();
  const bool moved = r.left != rect_.left || r.top != rect_.top;
  rect_ = r;
  if (moved) wnd_.Dispatch(UIMSG_MOVE, 0, MakePointParam(r.left, r.top));
  if (resized && !destroyed_) {
    wnd_.Dispatch(UIMSG_SIZE, zoomed_ ? UISIZE_MAXIMIZED : UISIZE_RESTORED,
                  MakePointParam(r.Width(), r.Height()));
  }
}

// The visible bit is stripped here and added back by GetStyle from visible_, so only Show changes
// visibility.
void HeadlessHost::SetStyle(uint32_t style, uint32_t exStyle) {
  style_ = style & ~UIWS_VISIBLE;
  ex_style_ = exStyle;
}

uint32_t HeadlessHost::GetStyle() const { return style_ | (visible_ ? UIWS_VISIBLE : 0u); }

void HeadlessHost::SetTimer(uintptr_t id, unsigned ms) { backend_.SetTimer(&wnd_, id, ms); }

void HeadlessHost::KillTimer(uintptr_t id) { backend_.KillTimer(&wnd_, id); }

// Ignored for a hidden or destroyed window.
void HeadlessHost::SetFocus() {
  if (visible_ && !destroyed_) backend_.FocusWindow(&wnd_);
}

bool HeadlessHost::HasFocus() const { return backend_.FocusedWindow() == &wnd_; }

// A non-empty image resizes the window to the image and keeps its top-left corner. For example, a
// rect of {10,20,110,220} with a 300x50 image becomes {10,20,310,70}.
void HeadlessHost::SetLayeredImage(const Image& image, Color key) {
  layered_key_ = key;
  if (image.width <= 0 || image.height <= 0) return;  // the colour key alone
  layered_ = {image.width, image.height};
  SetRect({rect_.left, rect_.top, rect_.left + image.width, rect_.top + image.height});
  repaint_pending_ = true;
}

MsgResult HeadlessHost::DefaultHandle(uint32_t, MsgParamW, MsgParamL) {
  // No window system: moves and sizes by the frame need a pointer, IME
  // windows a keyboard; nothing to do.
  return 0;
}

// ---- web view and tray ----------------------------------------------------

HeadlessWebView::HeadlessWebView(HeadlessBackend& backend, WebBrowser& browser)
    : backend_(backend), browser_(browser) {
  // Registered so that ViewOf can find the view by its browser.
  backend_.AddView(this);
}

HeadlessWebView::~HeadlessWebView() { backend_.RemoveView(this); }

HeadlessTray::HeadlessTray(HeadlessBackend& backend, WindowWnd& wnd, uint32_t callbackMsg)
    : backend_(backend), wnd_(wnd), callback_(callbackMsg) {
  // Registered so that TrayOf can find the tray by its window.
  backend_.AddTray(this);
}

HeadlessTray::~HeadlessTray() { backend_.RemoveTray(this); }

}  // namespace ui

namespace ui {

// Returns nullptr when no back end is installed or when the installed one is not headless.
HeadlessBackend* CurrentHeadless() {
  return HasBackend() ? dynamic_cast<HeadlessBackend*>(&GetBackend()) : nullptr;
}

}  // namespace ui
