/*
 * Reads X11 facts for GDK-based tests through Xlib: the WM_CLASS of a window, its X id, and the
 * colour of one screen pixel on the root window.
 */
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
    // The hint strings belong to Xlib, so they are freed once copied.
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return out;
}

bool ScreenPixel(int x, int y, unsigned* rgb) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  if (!dpy) return false;
  const Window root = DefaultRootWindow(dpy);
  XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  const unsigned long px = XGetPixel(img, 0, 0);
  Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
  // Shifts the mask down to its lowest set bit and scales the channel to 0..255. For example, the
  // mask 0xF800 gives a shift of 11 and a mask of 0x1F, so a raw value of 31 becomes 31*255/31 =
  // 255.
  auto channel = [px](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<unsigned>(((px >> shift) & mask) * 255 / (mask ? mask : 1));
  };
  *rgb = (channel(v->red_mask) << 16) | (channel(v->green_mask) << 8) | channel(v->blue_mask);
  XDestroyImage(img);
  return true;
}

unsigned long XidOf(GdkWindow* window) { return window ? GDK_WINDOW_XID(window) : 0; }
