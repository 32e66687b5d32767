/*
 * Owns one window's control tree and the state around it: a name index, control timers mapped onto
 * window timers, notification receivers, a queue of posted notifications, and controls whose
 * deletion must wait. AttachDialog installs a root and marks names and layout stale. Lookups and
 * painting then rebuild the name map or lay out lazily, driven by the names_dirty_ and
 * need_layout_ flags. Deliver and the message handler raise depth_ while they run, and controls
 * handed to DelayedDelete meanwhile are freed only when depth_ falls back to zero.
 * OnControlRemoved purges focus, hot, capture, timers and queued notifications that point into a
 * departing subtree.
 */
#include "ui/core/paint_manager.h"

#include <algorithm>

#include "ui/core/container.h"
#include "ui/core/control.h"
#include "ui/controls/web_browser.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// Pre-order walk of a subtree.
template <typename Fn>
void Walk(Control* c, Fn&& fn) {
  // A null node ends that branch, so a manager with no root gets no callbacks at all.
  if (!c) return;
  fn(c);
  // Each parent is visited before its children, and children in index order; this pre-order is
  // what "tree order" means for name lookups and option groups.
  for (int i = 0; i < c->GetChildCount(); ++i) Walk(c->GetChildAt(i), fn);
}

// Climbs parent links from c and is true when root is c itself or one of its ancestors; a null c
// gives false.
bool InSubtree(const Control* c, const Control* root) {
  for (; c; c = c->GetParent()) {
    if (c == root) return true;
  }
  return false;
}

}  // namespace

PaintManager::PaintManager() = default;

PaintManager::~PaintManager() {
  // Unhooks only when the window still points at this manager, so a window already bound to
  // another manager is left alone.
  if (wnd_ && wnd_->paint_manager_ == this) wnd_->paint_manager_ = nullptr;
  if (wnd_ && wnd_->IsWindow()) {
    // Window timers are killed only while the native window exists; the entries are dropped either
    // way.
    for (const TimerEntry& t : timers_) wnd_->KillTimer(t.windowTimer);
  }
  timers_.clear();
  async_.clear();
  // Queued deletes, including an earlier root replaced during a dispatch, are freed before the
  // current root.
  FlushDeletes();
  delete root_;
}

void PaintManager::Init(WindowWnd* wnd) {
  wnd_ = wnd;
  if (wnd_) wnd_->paint_manager_ = this;
}

bool PaintManager::AttachDialog(Control* root) {
  if (!root) root = new Container();  // an empty window rather than none
  if (root_) {
    // The old tree is first purged from focus, hot, capture, timers and posted notifications, then
    // detached, and freed through DelayedDelete so a handler still on the stack can finish.
    OnControlRemoved(root_);
    root_->SetManager(nullptr, nullptr);
    DelayedDelete(root_);
  }
  root_ = root;
  root_->SetManager(this, nullptr);
  names_dirty_ = true;
  need_layout_ = true;
  // Each new tree gets its own windowinit: it is sent at once when the window is already visible,
  // otherwise on the next show or paint.
  init_sent_ = false;
  if (wnd_ && wnd_->IsVisible()) SendWindowInit();
  return true;
}

void PaintManager::AddNotifier(INotifyUI* n) {
  // Null and duplicate receivers are ignored, so each receiver is told once per message.
  if (n && std::find(notifiers_.begin(), notifiers_.end(), n) == notifiers_.end()) {
    notifiers_.push_back(n);
  }
}

void PaintManager::RemoveNotifier(INotifyUI* n) {
  notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), n), notifiers_.end());
}

void PaintManager::SendNotify(Control* sender, std::string_view type, MsgParamW w, MsgParamL l,
                              bool async) {
  NotifyMsg msg;
  msg.type = type;
  msg.sender = sender;
  msg.wParam = w;
  msg.lParam = l;
  SendNotify(msg, async);
}

void PaintManager::SendNotify(NotifyMsg& msg, bool async) {
  if (async) {
    async_.push_back(msg);
    if (wnd_ && wnd_->IsWindow() && !async_posted_) {
      // Only one UIMSG_ASYNCNOTIFY is kept in flight; async_posted_ holds whether posting
      // succeeded, so after a failed post the next async send tries again.
      async_posted_ = wnd_->PostMessage(UIMSG_ASYNCNOTIFY, 0, 0);
    }
    return;
  }
  Deliver(msg);
}

void PaintManager::Deliver(NotifyMsg& msg) {
  ++depth_;
  // A copy: a receiver may add or remove receivers while being told.
  const std::vector<INotifyUI*> receivers = notifiers_;
  for (INotifyUI* n : receivers) {
    // A receiver removed by an earlier receiver during this same delivery is skipped.
    if (std::find(notifiers_.begin(), notifiers_.end(), n) != notifiers_.end()) n->Notify(msg);
  }
  // Deletions requested while receivers ran are carried out only when the outermost dispatch
  // unwinds.
  if (--depth_ == 0) FlushDeletes();
}

void PaintManager::DrainAsync() {
  // Cleared before the swap, so a notification posted by a receiver during this drain posts a
  // fresh message instead of joining this batch.
  async_posted_ = false;
  std::deque<NotifyMsg> batch;
  batch.swap(async_);
  for (NotifyMsg& msg : batch) Deliver(msg);
}

Control* PaintManager::FindControl(std::string_view name) {
  if (names_dirty_) RebuildNames();
  auto it = names_.find(std::string(name));
  return it == names_.end() ? nullptr : it->second;
}

void PaintManager::RebuildNames() {
  names_.clear();
  Walk(root_, [this](Control* c) {
    // emplace keeps the first entry for a name, so when names repeat the earliest control in
    // pre-order wins.
    if (!c->GetName().empty()) names_.emplace(c->GetName(), c);
  });
  names_dirty_ = false;
}

Control* PaintManager::FindControl(Point p) {
  // Hit testing needs current positions, so pending layout is applied first.
  UpdateLayout();
  return root_ ? root_->FindAt(p) : nullptr;
}

Control* PaintManager::FindSubControlByName(Control* parent, std::string_view name) {
  return parent ? parent->FindByName(name) : nullptr;
}

Control* PaintManager::FindSubControlByPoint(Control* parent, Point p) {
  UpdateLayout();
  return parent ? parent->FindAt(p) : nullptr;
}

bool PaintManager::SetTimer(Control* control, unsigned id, unsigned ms) {
  if (!control || !wnd_ || !wnd_->IsWindow()) return false;
  for (TimerEntry& t : timers_) {
    // An existing (control, id) pair only restarts its window timer with the new interval and
    // keeps the same window timer id.
    if (t.control == control && t.id == id) {
      wnd_->SetTimer(t.windowTimer, ms);
      return true;
    }
  }
  // Each new pair takes the next counter value, so the first two timers get 0x40000000 and
  // 0x40000001.
  TimerEntry t{control, id, next_timer_++};
  timers_.push_back(t);
  wnd_->SetTimer(t.windowTimer, ms);
  return true;
}

bool PaintManager::KillTimer(Control* control, unsigned id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->control == control && it->id == id) {
      if (wnd_ && wnd_->IsWindow()) wnd_->KillTimer(it->windowTimer);
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void PaintManager::KillTimer(Control* control) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->control == control) {
      if (wnd_ && wnd_->IsWindow()) wnd_->KillTimer(it->windowTimer);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

uintptr_t PaintManager::GetWindowTimerId(const Control* control, unsigned id) const {
  for (const TimerEntry& t : timers_) {
    if (t.control == control && t.id == id) return t.windowTimer;
  }
  // An unknown pair gives 0.
  return 0;
}

void PaintManager::SetInitSize(int cx, int cy) {
  init_size_ = {cx, cy};
  // The size is always stored, but the window is resized only when it exists and both sides are
  // positive.
  if (wnd_ && wnd_->IsWindow() && cx > 0 && cy > 0) wnd_->ResizeClient(cx, cy);
}

void PaintManager::AddFont(int id, const FontSpec& font) { fonts_[id] = font; }

const FontSpec& PaintManager::GetFont(int id) const {
  auto it = fonts_.find(id);
  if (it != fonts_.end()) return it->second;
  // An unknown id falls back to the default font.
  return default_font_;
}

void PaintManager::AddDefaultAttributeList(std::string_view controlClass, std::string_view list) {
  defaults_[std::string(controlClass)] = std::string(list);
}

const std::string* PaintManager::GetDefaultAttributeList(std::string_view controlClass) const {
  // defaults_ uses a transparent comparator, so the string_view is looked up without building a
  // std::string.
  auto it = defaults_.find(controlClass);
  return it == defaults_.end() ? nullptr : &it->second;
}

void PaintManager::UpdateLayout() {
  if (!need_layout_ || !root_) return;
  need_layout_ = false;
  // The window's client area becomes the root's rectangle; without a live window the root is laid
  // out again at its current position.
  Rect client = wnd_ && wnd_->IsWindow() ? wnd_->GetClientRect() : root_->GetPos();
  root_->SetPos(client);
  // Setting positions may itself ask for another pass (scroll clamping); one is enough.
  need_layout_ = false;
  // Browsers resync their native views after every layout pass, since their controls may have
  // moved.
  for (WebBrowser* b : browsers_) b->SyncView();
}

void PaintManager::OnBrowserAttached(WebBrowser* browser) {
  if (std::find(browsers_.begin(), browsers_.end(), browser) == browsers_.end()) {
    browsers_.push_back(browser);
  }
}

void PaintManager::OnBrowserDetached(WebBrowser* browser) {
  browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), browser), browsers_.end());
}

void PaintManager::NeedUpdate() {
  need_layout_ = true;
  // The whole client area is invalidated; layout itself runs lazily at the next paint or hit test.
  if (wnd_ && wnd_->IsWindow()) Invalidate(wnd_->GetClientRect());
}

void PaintManager::Invalidate(const Rect& r) {
  if (wnd_ && wnd_->IsWindow()) wnd_->GetHost()->Invalidate(r);
}

void PaintManager::Paint(Canvas& canvas) {
  UpdateLayout();
  if (!root_) return;
  // The root's own rectangle is passed as the area to draw, so the entire tree is painted on every
  // call.
  const Rect all = root_->GetPos();
  root_->Paint(canvas, all);
}

void PaintManager::OnControlAdded(Control*) {
  names_dirty_ = true;
  NeedUpdate();
}

void PaintManager::OnControlRemoved(Control* gone) {
  names_dirty_ = true;
  NeedUpdate();
  // Focus, hot and capture are cleared when they point at the removed control or any of its
  // descendants; a cleared capture is also released at the host.
  if (InSubtree(focus_, gone)) focus_ = nullptr;
  if (InSubtree(hot_, gone)) hot_ = nullptr;
  if (InSubtree(captured_, gone)) {
    captured_ = nullptr;
    if (wnd_ && wnd_->IsWindow()) wnd_->GetHost()->SetCapture(false);
  }
  // Timers of the subtree are killed, so no timer event reaches a removed control.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (InSubtree(it->control, gone)) {
      if (wnd_ && wnd_->IsWindow()) wnd_->KillTimer(it->windowTimer);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  // A posted notification must not reach a receiver after its sender is gone.
  async_.erase(std::remove_if(async_.begin(), async_.end(),
                              [gone](const NotifyMsg& m) { return InSubtree(m.sender, gone); }),
               async_.end());
}

void PaintManager::DelayedDelete(Control* control) {
  // With no dispatch running, the control is freed at once; otherwise it waits for FlushDeletes.
  if (depth_ == 0) {
    delete control;
  } else {
    deletes_.push_back(control);
  }
}

void PaintManager::FlushDeletes() {
  // Loops until the list stays empty, because a destructor may queue further deletes; the swap
  // keeps those pushes out of the batch being iterated.
  while (!deletes_.empty()) {
    std::vector<Control*> batch;
    batch.swap(deletes_);
    for (Control* c : batch) delete c;
  }
}

std::vector<Control*> PaintManager::GetOptionGroup(std::string_view group) {
  std::vector<Control*> out;
  // Each control decides membership through IsInGroup, and results come back in pre-order.
  Walk(root_, [&](Control* c) {
    if (c->IsInGroup(group)) out.push_back(c);
  });
  return out;
}

void PaintManager::SendWindowInit() {
  // Sent once per attached tree; layout runs first, so receivers see final positions.
  if (init_sent_ || !root_) return;
  init_sent_ = true;
  UpdateLayout();
  SendNotify(root_, "windowinit");
}

}  // namespace ui
