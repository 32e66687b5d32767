#include "x11_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

std::string WmClassOf(GdkWindow* window) {
  if (!window) return {};
  XClassHint hint{};
  std::string out;
  if (XGetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint)) {
    out = std::string(hint.res_name ? hint.res_name : "") + "/" +
          (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return out;
}
