#pragma once
// Window-host contract: one native top-level window of a back end.
//
// Events: the host reports everything that happens to the window by calling
// WindowWnd::Dispatch on the window's thread (create excepted: the library
// sends UIMSG_CREATE itself right after CreateHost). What the window does not
// handle goes back to DefaultHandle.
//
// Frame: windows are undecorated; the client area is the whole window and
// the library draws its own frame. Before a left press the host asks the
// window UIMSG_NCHITTEST (screen point): UIHT_CAPTION starts a move drag,
// a border answer (UIHT_LEFT ... UIHT_BOTTOMRIGHT) a resize drag, both run
// by the window system; UIHT_CLIENT delivers the press as UIMSG_LBUTTONDOWN.
//
// Repaint: Invalidate marks a part of the client area; the host paints it
// later, from its loop (never inside the call), by dispatching UIMSG_PAINT
// (which lays the tree out and sends "windowinit" once) and then drawing
// with wnd.GetPaintManager()->Paint(canvas).
//
// Kinds (WindowWnd::GetWindowKind, by default from the styles): a main
// window; a dialog (popup with an owner: transient for it, modal when
// ShowModal runs it); a drop-down (it grabs the pointer while shown, so a
// click outside deactivates it, which closes it); a tool window.
// UIWS_EX_TOOLWINDOW windows stay off the taskbar.
//
// Coordinates: layout pixels (see backend_canvas.h for scaling).
//
// Threads: the window's thread, except Enable and IsEnabled, which any thread
// may call (a modal loop on a worker thread disables its owner).
#include <cstdint>
#include <memory>
#include <string>

#include "ui/skin/image.h"
#include "ui/core/messages.h"
#include "ui/core/types.h"

namespace ui {

class WindowWnd;

enum class WindowKind { Main, Dialog, DropDown, Tool };

enum class CursorShape { Arrow, Hand, IBeam, SizeWE, SizeNS };

struct WindowCreateParams {
  WindowWnd* owner = nullptr;
  std::string className;  // also the X11 WM_CLASS, so other processes find the window
  std::string title;
  uint32_t classStyle = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;  // screen; UI_USEDEFAULT in left/top or right/bottom = default
  WindowKind kind = WindowKind::Main;
};

// Where a new window starts: UI_USEDEFAULT in left/top places it at the work
// area's corner (a default size is empty until the layout sizes it); one in
// right/bottom alone gives no size. Every back end places windows this way.
Rect InitialWindowRect(const Rect& requested, const Rect& workArea);

// The kind the styles ask for: a popup with an owner is a dialog, a window
// without an owner a main (or tool) window.
WindowKind KindFromStyles(uint32_t style, uint32_t exStyle, bool owned);

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Tears the native window down quietly; the library itself sends
  // UIMSG_DESTROY before and UIMSG_NCDESTROY after.
  virtual void Destroy() = 0;
  virtual void Show(int cmd) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsIconic() const = 0;
  virtual bool IsZoomed() const = 0;
  virtual void Enable(bool on) = 0;
  virtual bool IsEnabled() const = 0;
  virtual Rect GetRect() const = 0;
  virtual void SetRect(const Rect& r) = 0;  // sends UIMSG_SIZE when the size changed
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetStyle(uint32_t style, uint32_t exStyle) = 0;
  virtual uint32_t GetStyle() const = 0;
  virtual uint32_t GetExStyle() const = 0;
  virtual void SetOwner(WindowWnd* owner) = 0;
  virtual void SetIcon(int resourceId) = 0;
  // Clips the window to a rounded rectangle (corner 0x0: no clipping).
  virtual void SetRoundRegion(Size corner) = 0;
  // Shaped window: the window takes the image's size and shows it with its
  // per-pixel alpha (colour `key` fully transparent when not 0). Without a
  // compositor the alpha becomes a shape mask (alpha < 128 is cut away).
  // Owned windows follow this one on minimise and restore. An empty image
  // keeps the window's own drawing and size; only `key` applies (a window
  // drawn by the library over a shaped background). The host keeps its own
  // copy of the pixels.
  virtual void SetLayeredImage(const Image& image, Color key) = 0;
  virtual void Invalidate(const Rect& r) = 0;
  virtual void SetTimer(uintptr_t id, unsigned ms) = 0;
  virtual void KillTimer(uintptr_t id) = 0;
  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
  virtual void BringToFront() = 0;
  virtual void SetCapture(bool on) = 0;
  virtual void SetCursor(CursorShape shape) = 0;
  // A text field has (or lost) the focus: the host turns its input method
  // on or off and puts the candidate window at `caret` (client coordinates).
  // Committed text comes back as UIMSG_TEXTINPUT, pre-edit text as
  // UIMSG_IME_COMPOSITION.
  virtual void SetTextInput(bool active, const Rect& caret) = 0;
  // The tool tip shown near the pointer (empty: none).
  virtual void SetToolTip(const std::string& text) = 0;
  // What a window does not handle: UIMSG_SYSCOMMAND moves, sizes, minimises,
  // maximises and restores; the IME messages show the platform's own
  // composition window; everything else answers 0.
  virtual MsgResult DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL l) = 0;
};

}  // namespace ui
