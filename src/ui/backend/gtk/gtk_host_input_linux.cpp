// Input of a GTK window: pointer, keys, focus, configure and input-method
// events, turned into the library's window messages.
#include <gdk/gdkkeysyms.h>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"
// Last: Xlib defines macros (None, Status) that our headers use as names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace ui {
namespace {
uint32_t KeyCode(guint keyval) {
  switch (keyval) {
    case GDK_KEY_BackSpace: return UIVK_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return UIVK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return UIVK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return UIVK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return UIVK_CONTROL;
    case GDK_KEY_Escape: return UIVK_ESCAPE;
    case GDK_KEY_space: return UIVK_SPACE;
    case GDK_KEY_Page_Up: return UIVK_PRIOR;
    case GDK_KEY_Page_Down: return UIVK_NEXT;
    case GDK_KEY_End: return UIVK_END;
    case GDK_KEY_Home: return UIVK_HOME;
    case GDK_KEY_Left: return UIVK_LEFT;
    case GDK_KEY_Up: return UIVK_UP;
    case GDK_KEY_Right: return UIVK_RIGHT;
    case GDK_KEY_Down: return UIVK_DOWN;
    case GDK_KEY_Delete: return UIVK_DELETE;
    default:
      break;
  }
  // Letters and digits keep their Win32 codes (upper-case ASCII).
  const guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return 0;
}

GdkWindowEdge EdgeOf(MsgResult hit) {
  switch (hit) {
    case UIHT_LEFT: return GDK_WINDOW_EDGE_WEST;
    case UIHT_RIGHT: return GDK_WINDOW_EDGE_EAST;
    case UIHT_TOP: return GDK_WINDOW_EDGE_NORTH;
    case UIHT_BOTTOM: return GDK_WINDOW_EDGE_SOUTH;
    case UIHT_TOPLEFT: return GDK_WINDOW_EDGE_NORTH_WEST;
    case UIHT_TOPRIGHT: return GDK_WINDOW_EDGE_NORTH_EAST;
    case UIHT_BOTTOMLEFT: return GDK_WINDOW_EDGE_SOUTH_WEST;
    default: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
}

}  // namespace

gboolean GtkHost::OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive()) return TRUE;
  const Point client{static_cast<int>(e->x), static_cast<int>(e->y)};
  const Point screen{static_cast<int>(e->x_root), static_cast<int>(e->y_root)};
  const Rect inside{0, 0, self->rect_.Width(), self->rect_.Height()};
  if (self->grabbed_ && e->type == GDK_BUTTON_PRESS && !inside.Contains(client)) {
    // A click outside a drop-down: it loses the focus, which closes it.
    self->Grab(false);
    self->FocusChanged(false);
    return TRUE;
  }
  if (!self->IsEnabled()) return TRUE;
  const MsgParamL at = MakePointParam(client);
  if (e->type == GDK_BUTTON_PRESS) {
    if (!self->focused_) self->SetFocus();
    if (!self->Alive()) return TRUE;
    if (e->button == 1) {
      const MsgResult hit = self->Deliver(UIMSG_NCHITTEST, 0, MakePointParam(screen));
      if (!self->Alive()) return TRUE;
      if (hit == UIHT_CAPTION) {
        gtk_window_begin_move_drag(GTK_WINDOW(self->window_), e->button, screen.x, screen.y, e->time);
        return TRUE;
      }
      if (hit >= UIHT_LEFT && hit <= UIHT_BOTTOMRIGHT) {
        gtk_window_begin_resize_drag(GTK_WINDOW(self->window_), EdgeOf(hit), e->button, screen.x,
                                     screen.y, e->time);
        return TRUE;
      }
      self->Deliver(UIMSG_LBUTTONDOWN, 1, at);
    } else if (e->button == 3) {
      self->Deliver(UIMSG_RBUTTONDOWN, 2, at);
    }
  } else if (e->type == GDK_2BUTTON_PRESS) {
    if (e->button == 1) self->Deliver(UIMSG_LBUTTONDBLCLK, 1, at);
  } else if (e->type == GDK_BUTTON_RELEASE) {
    if (e->button == 1) self->Deliver(UIMSG_LBUTTONUP, 0, at);
    if (e->button == 3) self->Deliver(UIMSG_RBUTTONUP, 0, at);
  }
  return TRUE;
}

gboolean GtkHost::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive() || !self->IsEnabled()) return TRUE;
  self->Deliver(UIMSG_MOUSEMOVE, 0, MakePointParam(static_cast<int>(e->x), static_cast<int>(e->y)));
  return TRUE;
}

gboolean GtkHost::OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive() || !self->IsEnabled()) return TRUE;
  int delta = 0;
  if (e->direction == GDK_SCROLL_UP) delta = 120;
  if (e->direction == GDK_SCROLL_DOWN) delta = -120;
  if (e->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(-e->delta_y * 120);
  if (delta == 0) return TRUE;
  self->Deliver(UIMSG_MOUSEWHEEL, MakeWheelParam(delta),
                      MakePointParam(static_cast<int>(e->x_root), static_cast<int>(e->y_root)));
  return TRUE;
}

gboolean GtkHost::OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive() || !self->IsEnabled()) return TRUE;
  const bool down = e->type == GDK_KEY_PRESS;
  const uint32_t vk = KeyCode(e->keyval);
  if (vk) self->backend_.SetKey(vk, down);
  // Printable keys go through the input method, which answers with "commit".
  if (self->text_input_ && self->im_ && gtk_im_context_filter_keypress(self->im_, e)) return TRUE;
  if (vk) self->Deliver(down ? UIMSG_KEYDOWN : UIMSG_KEYUP, vk, 0);
  return TRUE;
}

gboolean GtkHost::OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (self->Alive() && e->mode == GDK_CROSSING_NORMAL) self->Deliver(UIMSG_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean GtkHost::OnFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  // A drop-down keeps the focus while its grab holds: without a window
  // manager X focus follows the pointer, which would close it on the way
  // to an entry.
  if (!e->in && self->grabbed_) return FALSE;
  // Nor does another of our windows take the focus from an open drop-down.
  if (e->in && self->backend_.GrabHolder() && self->backend_.GrabHolder() != self) return FALSE;
  if (self->Alive() && self->visible_) self->FocusChanged(e->in != 0);
  return FALSE;
}

gboolean GtkHost::OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive()) return FALSE;
  const Rect r{e->x, e->y, e->x + e->width, e->y + e->height};
  const Rect old = self->rect_;
  // Our own SetRect already told the window; this reports what the window
  // system did (a move or resize drag).
  if (r.Width() == old.Width() && r.Height() == old.Height() && (r.left != old.left || r.top != old.top)) {
    self->rect_ = r;
    self->Deliver(UIMSG_MOVE, 0, MakePointParam(r.left, r.top));
  } else if (r.Width() != old.Width() || r.Height() != old.Height()) {
    // Ignore the window system's first answer before our size is applied.
    if (e->width <= 1 && e->height <= 1) return FALSE;
    self->rect_ = r;
    if (self->round_.cx > 0 || self->round_.cy > 0) self->SetRoundRegion(self->round_);
    self->Deliver(UIMSG_SIZE, self->zoomed_ ? UISIZE_MAXIMIZED : UISIZE_RESTORED,
                        MakePointParam(r.Width(), r.Height()));
  }
  return FALSE;
}

gboolean GtkHost::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (self->Alive()) self->wnd_.SendMessage(UIMSG_SYSCOMMAND, UISC_CLOSE, 0);
  return TRUE;  // the window goes when the library destroys it
}

gboolean GtkHost::OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!(e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) || !self->Alive() || !self->visible_) {
    return FALSE;
  }
  const bool iconified = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // Our own Show() already told the window.
  if (iconified == self->iconic_) return FALSE;
  // The window manager minimised or restored the window (its button, the
  // taskbar, a key): the window gets the command it would send itself, so
  // what follows a minimise (owned windows, the shaped background, hiding
  // to the tray) happens as for the program's own.
  self->Deliver(UIMSG_SYSCOMMAND, iconified ? UISC_MINIMIZE : UISC_RESTORE, 0);
  return FALSE;
}

gboolean GtkHost::OnGrabBroken(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  self->grabbed_ = false;
  if (self->backend_.GrabHolder() == self) self->backend_.SetGrabHolder(nullptr);
  return FALSE;
}

void GtkHost::OnRealize(GtkWidget* w, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (self->im_) gtk_im_context_set_client_window(self->im_, gtk_widget_get_window(w));
  if (self->round_.cx > 0 || self->round_.cy > 0) self->SetRoundRegion(self->round_);
  if (GdkWindow* gw = gtk_widget_get_window(w)) gdk_window_add_filter(gw, OnInstanceMessage, self);
}

GdkFilterReturn GtkHost::OnInstanceMessage(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != ClientMessage ||
      e->xclient.message_type != gdk_x11_get_xatom_by_name(kInstanceAtom))
    return GDK_FILTER_CONTINUE;
  auto* self = static_cast<GtkHost*>(data);
  if (e->xclient.data.l[0] == kInstanceShowNormal) self->Show(UISW_SHOWNORMAL);
  else if (e->xclient.data.l[0] == kInstanceBringToFront) self->BringToFront();
  return GDK_FILTER_REMOVE;
}

void GtkHost::OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive()) return;
  const std::string s(text ? text : "");
  self->Deliver(UIMSG_TEXTINPUT, 0, reinterpret_cast<MsgParamL>(&s));
}

void GtkHost::OnPreedit(GtkIMContext* im, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  if (!self->Alive()) return;
  gchar* text = nullptr;
  gtk_im_context_get_preedit_string(im, &text, nullptr, nullptr);
  const std::string s(text ? text : "");
  g_free(text);
  self->Deliver(UIMSG_IME_COMPOSITION, 0, reinterpret_cast<MsgParamL>(&s));
}

}  // namespace ui
