// Another running copy's windows on X11: found by their WM_CLASS (GtkHost
// sets it from the window class name) and asked by a client message to show
// themselves or come forward. The other copy's toolkit does the showing
// (GtkHost::OnInstanceMessage), so its own idea of the window stays right;
// mapping a GTK window from outside would leave it unpainted. Main thread of
// the second copy, before any window of its own.
#include <string_view>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/platform_backend.h"
// Last: Xlib defines macros (None, Status) that our headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ui {
namespace {

// A window may vanish between the listing and the question: not fatal here.
// Xlib's error handler is the whole process's (GDK's own stands there), so
// ours stands only while we ask, and every reply is in before it goes.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class QuietXErrors {
 public:
  explicit QuietXErrors(Display* dpy) : dpy_(dpy), old_(XSetErrorHandler(IgnoreXError)) {}
  ~QuietXErrors() {
    XSync(dpy_, False);
    XSetErrorHandler(old_);
  }
  QuietXErrors(const QuietXErrors&) = delete;
  QuietXErrors& operator=(const QuietXErrors&) = delete;

 private:
  Display* dpy_;
  XErrorHandler old_;
};

class X11InstanceWindows : public platform::InstanceWindows {
 public:
  X11InstanceWindows() = default;
  ~X11InstanceWindows() override {
    if (dpy_) XCloseDisplay(dpy_);
  }

  platform::ForeignWindow Find(std::string_view className) override {
    // Only a second copy asks: the first one never opens this connection.
    if (!dpy_) dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return {};
    QuietXErrors quiet(dpy_);
    return platform::ForeignWindow{Search(DefaultRootWindow(dpy_), className, 2)};
  }
  void ShowNormal(platform::ForeignWindow w) override { Send(w, kInstanceShowNormal); }
  void BringToFront(platform::ForeignWindow w) override { Send(w, kInstanceBringToFront); }

 private:
  // Hidden windows are found too (they are unmapped, not gone). Under a
  // window manager the program's windows sit one level down, in frames.
  Window Search(Window parent, std::string_view className, int depth) {
    Window root = 0, up = 0, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, parent, &root, &up, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XClassHint hint{};
      if (!XGetClassHint(dpy_, kids[i], &hint)) continue;
      if (hint.res_name && className == hint.res_name) found = kids[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    for (unsigned i = 0; i < count && !found && depth > 1; ++i)
      found = Search(kids[i], className, depth - 1);
    if (kids) XFree(kids);
    return found;
  }

  void Send(platform::ForeignWindow w, long what) {
    if (!dpy_ || !w) return;
    QuietXErrors quiet(dpy_);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(w.id);
    ev.xclient.message_type = XInternAtom(dpy_, kInstanceAtom, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = what;
    XSendEvent(dpy_, ev.xclient.window, False, NoEventMask, &ev);
  }

  Display* dpy_ = nullptr;
};

}  // namespace

std::unique_ptr<platform::InstanceWindows> CreatePlatformInstanceWindows() {
  return std::make_unique<X11InstanceWindows>();
}

}  // namespace ui
