#pragma once
// X11 facts of a GDK window, kept apart because Xlib's macros (None, Bool,
// ...) clash with GoogleTest.
#include <gdk/gdk.h>

#include <string>

// "res_name/res_class" of the window's WM_CLASS, empty when unset.
std::string WmClassOf(GdkWindow* window);
