// The bounding shape of a GTK window, handed to the X server at once. GDK
// keeps a widget's shape and sends it only with the window's next paint, so
// until something repaints, the window still shows its old outline (square
// corners where round ones were asked for).
#include "ui/backend/gtk/gtk_x11_shape_linux.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <vector>

namespace ui {

void SetXShapeNow(GtkWidget* widget, const cairo_region_t* region) {
  GdkWindow* gw = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return;
  Display* dpy = GDK_WINDOW_XDISPLAY(gw);
  const Window xid = GDK_WINDOW_XID(gw);
  if (!region) {
    XShapeCombineMask(dpy, xid, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    // Layout pixels to device pixels.
    const int scale = gdk_window_get_scale_factor(gw);
    const int n = cairo_region_num_rectangles(region);
    std::vector<XRectangle> rects(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, i, &r);
      rects[static_cast<size_t>(i)] = {static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                                       static_cast<unsigned short>(r.width * scale),
                                       static_cast<unsigned short>(r.height * scale)};
    }
    XShapeCombineRectangles(dpy, xid, ShapeBounding, 0, 0, rects.data(), n, ShapeSet, YXBanded);
  }
  XFlush(dpy);
}

}  // namespace ui
