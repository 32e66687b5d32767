#pragma once
// X11 facts of a GDK window, kept apart because Xlib's macros (None, Bool,
// ...) clash with GoogleTest.
#include <gdk/gdk.h>

#include <string>

// "res_name/res_class" of the window's WM_CLASS, empty when unset.
std::string WmClassOf(GdkWindow* window);

// The colour (0xRRGGBB) the screen shows at a root-window point, as the X
// server (or the compositor drawing on it) left it; false off screen.
bool ScreenPixel(int x, int y, unsigned* rgb);

// The X window id of a GDK window (0 for none), for xdotool and xprop.
unsigned long XidOf(GdkWindow* window);
