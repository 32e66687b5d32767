/*
 * GtkHost gives each WindowWnd one undecorated GTK toplevel, turns its GTK signals into library
 * messages and carries the library's requests back to GTK. Every message goes through Deliver: it
 * is dispatched directly, or sent to the window's worker thread when the host is remote. Geometry
 * and window state are mirrored in rect_, visible_, iconic_, zoomed_ and focused_, so the messages
 * report transitions rather than echo each call. The constructor registers the host with the back
 * end last. Destroy runs once, guarded by destroyed_, and tears down the grab, timers, input
 * method and signal handlers before the widget.
 */
#include <gdk/gdkkeysyms.h>
#include <algorithm>
#include <cmath>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/backend/gtk/gtk_canvas_linux.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// The rounded-rectangle shape of a window, as pixel rows.
cairo_region_t* RoundRegion(int w, int h, Size corner) {
  // Builds the region one pixel row at a time. For w=h=10 and corner {4,4}, row 0 has inset 4 and
  // width 2, row 3 has inset 0, and row 9 mirrors row 0.
  cairo_region_t* region = cairo_region_create();
  // Radii are capped at half the size, so opposite corners never overlap: a corner of 20 on a
  // 10-wide window gives rx=5.
  const int rx = std::min(corner.cx, w / 2), ry = std::min(corner.cy, h / 2);
  for (int y = 0; y < h; ++y) {
    int inset = 0;
    // dy is the distance into the top corner band or the bottom corner band, and 0 for middle
    // rows, which stay full width.
    const int dy = y < ry ? ry - y : (y >= h - ry ? y - (h - ry - 1) : 0);
    if (dy > 0 && ry > 0) {
      // Ellipse quarter: how far in the edge starts on this row.
      const double t = static_cast<double>(dy) / ry;
      inset = static_cast<int>(rx - rx * std::sqrt(std::max(0.0, 1.0 - t * t)) + 0.5);
    }
    cairo_rectangle_int_t row{inset, y, w - 2 * inset, 1};
    // A row whose insets meet or cross is left out rather than given a negative width.
    if (row.width > 0) cairo_region_union_rectangle(region, &row);
  }
  return region;
}

}  // namespace

// Each timer is heap-allocated so that the pointer handed to g_timeout_add stays fixed while
// timers_ changes. source is the GLib id used to remove it.
struct GtkHost::Timer {
  GtkHost* host;
  uintptr_t id;
  guint source = 0;
};

GtkHost::GtkHost(GtkBackend& backend, WindowWnd& wnd, const WindowCreateParams& p, bool remote)
    : backend_(backend),
      wnd_(wnd),
      remote_(remote),
      owner_(p.owner),
      kind_(p.kind),
      style_(p.style),
      ex_style_(p.exStyle) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The host holds its own reference, so window_ stays valid until Destroy unrefs it after
  // gtk_widget_destroy.
  g_object_ref_sink(window_);
  GtkWindow* win = GTK_WINDOW(window_);
  gtk_window_set_title(win, p.title.c_str());
  // The class name is the X11 WM_CLASS, so another instance finds this window.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(win, p.className.c_str(), p.className.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_decorated(win, FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  gtk_window_set_resizable(win, TRUE);
  // Main keeps GTK's default type hint.
  switch (kind_) {
    case WindowKind::Dialog:
      gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
      break;
    case WindowKind::DropDown:
      gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
      break;
    case WindowKind::Tool:
      gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY);
      break;
    case WindowKind::Main:
      break;
  }
  if (ex_style_ & UIWS_EX_TOOLWINDOW) {
    gtk_window_set_skip_taskbar_hint(win, TRUE);
    gtk_window_set_skip_pager_hint(win, TRUE);
  }
  if (ex_style_ & UIWS_EX_TOPMOST) gtk_window_set_keep_above(win, TRUE);
  // Runs after the window exists, so an owner that already has a host becomes the transient
  // parent.
  SetOwner(owner_);
  // Without these masks GTK would not emit several of the event signals connected below.
  gtk_widget_add_events(window_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                     GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                     GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                     GDK_STRUCTURE_MASK);
  gtk_widget_set_can_focus(window_, TRUE);
  // Every handler gets `this` as data, which lets Destroy detach them all at once by data.
  g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(window_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(window_, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocus), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
  g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);
  im_ = gtk_im_multicontext_new();
  g_signal_connect(im_, "commit", G_CALLBACK(OnCommit), this);
  g_signal_connect(im_, "preedit-changed", G_CALLBACK(OnPreedit), this);

  // rect_ is set before any move or resize, so the first SetRect compares against the real
  // starting rectangle.
  const Rect r = InitialWindowRect(p.rect, backend_.WorkAreaFor({}));
  rect_ = r;
  gtk_window_move(win, r.left, r.top);
  gtk_window_set_default_size(win, std::max(1, r.Width()), std::max(1, r.Height()));
  // A 1x1 size request lets the window shrink below its natural size; the default size sets the
  // start size.
  gtk_widget_set_size_request(window_, 1, 1);
  if (ex_style_ & UIWS_EX_LAYERED) InitLayered();
  // Registration comes last, so the back end sees only a fully built host.
  backend_.AddHost(this);
}

GtkHost::~GtkHost() {
  if (!destroyed_) Destroy();
}

// destroyed_ is set first, so any callback or method reached during teardown returns early. Timers
// are removed from GLib before clear() frees the Timer objects their sources point to.
void GtkHost::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  visible_ = false;
  Grab(false);
  for (auto& [id, t] : timers_) g_source_remove(t->source);
  timers_.clear();
  backend_.RemoveHost(this);
  if (im_) {
    g_signal_handlers_disconnect_by_data(im_, this);
    gtk_im_context_set_client_window(im_, nullptr);
    g_object_unref(im_);
    im_ = nullptr;
  }
  // The filter can only be attached once a GdkWindow exists, so an unrealized window skips this
  // step.
  if (GdkWindow* gw = gtk_widget_get_window(window_)) gdk_window_remove_filter(gw, OnInstanceMessage, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  window_ = nullptr;
  // The focus goes back to the owner, as when a dialog closes.
  if (focused_ && owner_ && owner_->IsVisible()) owner_->GetHost()->SetFocus();
}

MsgResult GtkHost::Deliver(uint32_t msg, MsgParamW w, MsgParamL l) {
  if (!remote_) return wnd_.Dispatch(msg, w, l);
  // A worker's window: its thread handles the message while this thread
  // keeps answering the worker's calls.
  return backend_.SendMessageTo(wnd_, msg, w, l);
}

// Also asks the registry, because a handler may have destroyed the WindowWnd while this host
// object still exists.
bool GtkHost::Alive() const {
  std::thread::id t;
  return !destroyed_ && LookupWindow(&wnd_, t);
}

void GtkHost::Show(int cmd) {
  if (destroyed_) return;
  const bool was_visible = visible_;
  const bool was_iconic = iconic_;
  GtkWindow* win = GTK_WINDOW(window_);
  switch (cmd) {
    case UISW_HIDE:
      visible_ = false;
      Grab(false);
      gtk_widget_hide(window_);
      break;
    case UISW_SHOWMINIMIZED:
    case UISW_MINIMIZE:
      visible_ = true;
      gtk_widget_show(window_);
      gtk_window_iconify(win);
      if (!iconic_) {
        iconic_ = true;
        // UIMSG_SIZE goes out only on the transition into minimised, not on repeated minimise
        // calls.
        Deliver(UIMSG_SIZE, UISIZE_MINIMIZED, 0);
      }
      break;
    case UISW_SHOWMAXIMIZED:
      visible_ = true;
      iconic_ = false;
      // zoomed_ is set before SetRect, so the UIMSG_SIZE it sends reports UISIZE_MAXIMIZED.
      // Maximising means sizing to the work area.
      zoomed_ = true;
      gtk_widget_show(window_);
      SetRect(backend_.WorkAreaFor(rect_));
      gtk_window_present(win);
      break;
    case UISW_SHOWNOACTIVATE:
      visible_ = true;
      gtk_window_set_focus_on_map(win, FALSE);
      gtk_widget_show(window_);
      break;
    default:  // SHOWNORMAL, SHOW, RESTORE
      visible_ = true;
      gtk_window_set_focus_on_map(win, TRUE);
      gtk_widget_show(window_);
      // A plain SHOW does not un-maximise; RESTORE or SHOWNORMAL on a zoomed window does, and
      // sends UISIZE_RESTORED.
      if (iconic_ || (cmd != UISW_SHOW && zoomed_)) {
        iconic_ = false;
        zoomed_ = false;
        gtk_window_deiconify(win);
        Deliver(UIMSG_SIZE, UISIZE_RESTORED, MakePointParam(rect_.Width(), rect_.Height()));
      }
      gtk_window_present(win);
      SetFocus();
      break;
  }
  if (visible_ != was_visible) Deliver(UIMSG_SHOWWINDOW, visible_ ? 1 : 0, 0);
  // The UIMSG_SHOWWINDOW handler may have destroyed the window.
  if (destroyed_) return;
  // A visible drop-down grabs the pointer, so clicks outside it reach it and close it.
  if (visible_ && !iconic_ && kind_ == WindowKind::DropDown) Grab(true);
  if ((!visible_ || iconic_) && focused_) FocusChanged(false);
  if (shape_ && iconic_ != was_iconic) CarryOwned(iconic_);
}

void GtkHost::Enable(bool on) {
  // enabled_ is the one field guarded by the mutex, so it can be read off the main thread.
  std::lock_guard<std::mutex> lock(m_);
  enabled_ = on;
}

bool GtkHost::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_);
  return enabled_;
}

void GtkHost::SetRect(const Rect& r) {
  if (destroyed_) return;
  // Moving {0,0,100,100} to {10,10,110,110} sets moved but not resized, so GTK gets only a move
  // and only UIMSG_MOVE is sent.
  const bool resized = r.Width() != rect_.Width() || r.Height() != rect_.Height();
  const bool moved = r.left != rect_.left || r.top != rect_.top;
  rect_ = r;
  GtkWindow* win = GTK_WINDOW(window_);
  if (moved) gtk_window_move(win, r.left, r.top);
  if (resized) {
    // The default size covers a window that is not mapped yet; gtk_window_resize covers one that
    // is.
    gtk_window_set_default_size(win, std::max(1, r.Width()), std::max(1, r.Height()));
    gtk_window_resize(win, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  if (moved) Deliver(UIMSG_MOVE, 0, MakePointParam(r.left, r.top));
  // The UIMSG_MOVE handler may have destroyed the window. A round region depends on the size, so
  // it is rebuilt.
  if (resized && !destroyed_) {
    if (round_.cx > 0 || round_.cy > 0) SetRoundRegion(round_);
    Deliver(UIMSG_SIZE, zoomed_ ? UISIZE_MAXIMIZED : UISIZE_RESTORED,
                  MakePointParam(r.Width(), r.Height()));
  }
}

void GtkHost::SetTitle(const std::string& title) {
  if (!destroyed_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void GtkHost::SetStyle(uint32_t style, uint32_t exStyle) {
  // Visibility is tracked by visible_, not kept in the style bits.
  style_ = style & ~UIWS_VISIBLE;
  ex_style_ = exStyle;
  if (destroyed_) return;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), (exStyle & UIWS_EX_TOOLWINDOW) != 0);
  gtk_window_set_keep_above(GTK_WINDOW(window_), (exStyle & UIWS_EX_TOPMOST) != 0);
}

void GtkHost::SetOwner(WindowWnd* owner) {
  owner_ = owner;
  if (destroyed_) return;
  // An owner with no host here clears the transient parent.
  GtkHost* o = owner ? backend_.HostOf(*owner) : nullptr;
  gtk_window_set_transient_for(GTK_WINDOW(window_), o ? GTK_WINDOW(o->Widget()) : nullptr);
}

void GtkHost::SetRoundRegion(Size corner) {
  round_ = corner;
  if (destroyed_) return;
  // A corner of zero on both axes removes the shape rather than building an empty region.
  if (corner.cx <= 0 && corner.cy <= 0) {
    gtk_widget_shape_combine_region(window_, nullptr);
    SetXShapeNow(window_, nullptr);
    return;
  }
  cairo_region_t* region = RoundRegion(rect_.Width(), rect_.Height(), corner);
  // GTK keeps it for its own paints; the X server gets it now.
  gtk_widget_shape_combine_region(window_, region);
  SetXShapeNow(window_, region);
  cairo_region_destroy(region);
}

void GtkHost::Invalidate(const Rect& r) {
  // Unrealized windows have nothing to queue; the rectangle is clipped to client coordinates
  // first.
  if (destroyed_ || !gtk_widget_get_realized(window_)) return;
  const Rect c = r.Intersect({0, 0, rect_.Width(), rect_.Height()});
  if (c.IsEmpty()) return;
  gtk_widget_queue_draw_area(window_, c.left, c.top, c.Width(), c.Height());
}

gboolean GtkHost::OnTimer(gpointer data) {
  auto* t = static_cast<Timer*>(data);
  GtkHost* self = t->host;
  // Sources are only ever removed through KillTimer or Destroy, so this returns CONTINUE even when
  // the window is gone.
  if (!self->Alive()) return G_SOURCE_CONTINUE;
  if (self->remote_) {
    self->backend_.Post(self->wnd_, UIMSG_TIMER, t->id, 0);  // timers are posted, as on Win32
    return G_SOURCE_CONTINUE;
  }
  self->Deliver(UIMSG_TIMER, t->id, 0);
  // The timer object may be gone now (killed or window destroyed): the
  // source is removed with it, so returning CONTINUE touches nothing.
  return G_SOURCE_CONTINUE;
}

void GtkHost::SetTimer(uintptr_t id, unsigned ms) {
  if (destroyed_) return;
  // Killing first makes a repeated id replace the old timer instead of running two.
  KillTimer(id);
  auto t = std::make_unique<Timer>();
  t->host = this;
  t->id = id;
  // A 0 ms interval is raised to 1 ms.
  t->source = g_timeout_add(std::max(1u, ms), OnTimer, t.get());
  timers_[id] = std::move(t);
}

void GtkHost::KillTimer(uintptr_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  g_source_remove(it->second->source);
  timers_.erase(it);
}

void GtkHost::SetFocus() {
  if (destroyed_ || !visible_) return;
  gtk_window_present(GTK_WINDOW(window_));
  GdkWindow* gw = gtk_widget_get_window(window_);
  if (gw) gdk_window_focus(gw, GDK_CURRENT_TIME);
  // With no window manager (tests, kiosk sessions) X focus follows the
  // pointer; the library's own focus state follows the request.
  if (!focused_) FocusChanged(true);
}

void GtkHost::FocusChanged(bool in) {
  if (focused_ == in || destroyed_) return;
  focused_ = in;
  if (in) {
    // One focused window per back end, as on the other platforms.
    for (WindowWnd* other : LiveWindows()) {
      GtkHost* h = other == &wnd_ ? nullptr : backend_.HostOf(*other);
      if (h && h->focused_) h->FocusChanged(false);
    }
    Deliver(UIMSG_NCACTIVATE, 1, 0);
    Deliver(UIMSG_ACTIVATE, 1, 0);
    Deliver(UIMSG_SETFOCUS, 0, 0);
    // The input method is focused only while text input is active (see SetTextInput).
    if (text_input_ && im_) gtk_im_context_focus_in(im_);
  } else {
    if (im_) gtk_im_context_focus_out(im_);
    Deliver(UIMSG_NCACTIVATE, 0, 0);
    Deliver(UIMSG_ACTIVATE, 0, 0);
    Deliver(UIMSG_KILLFOCUS, 0, 0);
  }
}

void GtkHost::BringToFront() {
  if (!destroyed_) gtk_window_present(GTK_WINDOW(window_));
}

void GtkHost::SetCapture(bool on) {
  // Capture here is a GTK widget grab, separate from the seat grab that Grab manages.
  if (destroyed_ || kind_ == WindowKind::DropDown) return;  // a drop-down holds its own grab
  if (on) {
    gtk_grab_add(window_);
  } else {
    gtk_grab_remove(window_);
  }
}

void GtkHost::Grab(bool on) {
  // Checks window_ rather than destroyed_, because Destroy releases the grab while window_ still
  // exists.
  if (on == grabbed_ || !window_) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (on) {
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (!gw) return;
    // Owner events: clicks inside reach the menu as usual; a click anywhere
    // else also reaches it, outside its rectangle, and closes it.
    grabbed_ = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr,
                             nullptr, nullptr) == GDK_GRAB_SUCCESS;
    if (grabbed_) backend_.SetGrabHolder(this);
  } else {
    gdk_seat_ungrab(seat);
    grabbed_ = false;
    if (backend_.GrabHolder() == this) backend_.SetGrabHolder(nullptr);
  }
}

void GtkHost::SetCursor(CursorShape shape) {
  if (destroyed_) return;
  GdkWindow* gw = gtk_widget_get_window(window_);
  if (!gw) return;
  const char* name = "default";
  switch (shape) {
    case CursorShape::Hand: name = "pointer"; break;
    case CursorShape::IBeam: name = "text"; break;
    case CursorShape::SizeWE: name = "ew-resize"; break;
    case CursorShape::SizeNS: name = "ns-resize"; break;
    case CursorShape::Arrow: break;
  }
  // The cursor can be null when the theme lacks the name; the window keeps its own reference, so
  // ours is dropped.
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), name);
  gdk_window_set_cursor(gw, cursor);
  if (cursor) g_object_unref(cursor);
}

void GtkHost::SetTextInput(bool active, const Rect& caret) {
  const bool was = text_input_;
  text_input_ = active;
  if (!im_ || destroyed_) return;
  if (active) {
    // The caret area needs at least 1x1, so a zero-width caret still places the candidate window.
    GdkRectangle area{caret.left, caret.top, std::max(1, caret.Width()), std::max(1, caret.Height())};
    gtk_im_context_set_cursor_location(im_, &area);
    // Called again while composing to move the candidate window with the
    // caret; focusing the input method again then could restart it.
    if (focused_ && !was) gtk_im_context_focus_in(im_);
  } else {
    // Reset discards any unfinished pre-edit text when input ends.
    gtk_im_context_reset(im_);
    gtk_im_context_focus_out(im_);
  }
}

void GtkHost::SetToolTip(const std::string& text) {
  if (destroyed_) return;
  // An empty text passes null, which removes the tooltip.
  gtk_widget_set_tooltip_text(window_, text.empty() ? nullptr : text.c_str());
}

MsgResult GtkHost::DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL) {
  if (destroyed_) return 0;
  // The low four bits of the command are masked off before comparing. The drag starts with button
  // 1 at the current cursor position.
  if (msg == UIMSG_SYSCOMMAND && (w & 0xFFF0) == UISC_MOVE) {
    const Point p = backend_.CursorPos();
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, p.x, p.y, GDK_CURRENT_TIME);
  }
  // The input method draws its own pre-edit and candidate windows.
  return 0;
}

void GtkHost::Draw(cairo_t* cr) {
  if (!Alive()) return;
  if (remote_) {
    // The worker paints its tree into an image; this thread shows it.
    const int w = std::max(1, rect_.Width()), h = std::max(1, rect_.Height());
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    WindowWnd& wnd = wnd_;
    GtkBackend& backend = backend_;
    // Paints into img on the window's thread; the captured references are to this call's locals,
    // and img is shown right after.
    backend_.RunOnThread(wnd_.GetThreadId(), [&wnd, &backend, img] {
      std::thread::id t;
      PaintManager* pm = wnd.GetPaintManager();
      // Checked on the worker side as well, since the window may be destroyed before the lambda
      // runs.
      if (!pm || !LookupWindow(&wnd, t)) return;
      wnd.Dispatch(UIMSG_PAINT, 0, 0);
      cairo_t* c = cairo_create(img);
      {
        CairoCanvas canvas(c, backend);
        pm->Paint(canvas);
      }
      cairo_destroy(c);
    });
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(img);
    return;
  }
  // A layered window may draw itself from its image; DrawShaped returns false when the tree must
  // be drawn here.
  if (shape_ && DrawShaped(cr)) return;
  PaintManager* pm = wnd_.GetPaintManager();
  if (!pm) return;
  Deliver(UIMSG_PAINT, 0, 0);
  // The UIMSG_PAINT handler may destroy the window, and the paint manager with it.
  if (!Alive()) return;
  CairoCanvas canvas(cr, backend_);
  pm->Paint(canvas);
}

gboolean GtkHost::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  host->Draw(cr);
  // Child widgets (web panes) draw over the tree.
  return host->children_ ? FALSE : TRUE;
}

GtkWidget* GtkHost::ChildLayer() {
  // The GtkFixed is created at most once, on first request, and stays for the window's life.
  if (!children_ && window_) {
    children_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), children_);
    gtk_widget_show(children_);
  }
  return children_;
}


}  // namespace ui
