#pragma once
// Window shapes straight to the X server (kept apart: Xlib's macros clash
// with the library's names). Main thread (GTK's).
#include <gtk/gtk.h>

namespace ui {

// Sets a window's bounding shape on the X server at once (nullptr: none),
// in layout pixels; GDK alone would send it with the window's next paint.
void SetXShapeNow(GtkWidget* widget, const cairo_region_t* region);

}  // namespace ui
