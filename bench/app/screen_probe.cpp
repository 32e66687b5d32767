// Watches the X screen for a top-level window of a class and tells when it
// was mapped and when its pixels show what a user would see: given points
// in given colours, and given rectangles holding more than one colour (text
// drawn). Reads the screen as the X server holds it, so "painted" means
// painted, not merely mapped.
//
//   screen_probe --class NAME [--pixel X,Y,RRGGBB]... [--varied X,Y,W,H]...
//                [--timeout SECONDS]
//
// Coordinates are relative to the window. Prints
//   mapped <epoch seconds> painted <epoch seconds> window <id>
// (CLOCK_REALTIME, so a shell can compare them with `date +%s.%N`) and exits
// 0; exits 1 on time-out, 2 on bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct PixelCheck {
  int x, y;
  unsigned rgb;
};
struct RectCheck {
  int x, y, w, h;
};

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool ClassIs(Display* dpy, Window w, const std::string& name) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return false;
  const bool match = (hint.res_name && name == hint.res_name) ||
                     (hint.res_class && name == hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

// A viewable window of that class among the root's children (no window
// manager: the top-level windows are the root's children) or theirs.
Window FindViewable(Display* dpy, Window parent, const std::string& name, int depth) {
  Window root_ret = 0, parent_ret = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, parent, &root_ret, &parent_ret, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = n; i-- > 0 && !found;) {  // top of the stack first
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable) continue;
    if (ClassIs(dpy, kids[i], name))
      found = kids[i];
    else if (depth > 0)
      found = FindViewable(dpy, kids[i], name, depth - 1);
  }
  if (kids) XFree(kids);
  return found;
}

bool Origin(Display* dpy, Window w, int* x, int* y) {
  Window child = 0;
  return XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
}

unsigned RgbAt(XImage* img, int x, int y) {
  return static_cast<unsigned>(XGetPixel(img, x, y)) & 0xFFFFFFu;
}

bool Near(unsigned a, unsigned b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

bool PixelShown(Display* dpy, int ox, int oy, const PixelCheck& c) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), ox + c.x, oy + c.y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  const bool ok = Near(RgbAt(img, 0, 0), c.rgb);
  XDestroyImage(img);
  return ok;
}

bool RectVaried(Display* dpy, int ox, int oy, const RectCheck& c) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), ox + c.x, oy + c.y, static_cast<unsigned>(c.w),
                          static_cast<unsigned>(c.h), AllPlanes, ZPixmap);
  if (!img) return false;
  const unsigned first = RgbAt(img, 0, 0);
  bool varied = false;
  for (int y = 0; y < c.h && !varied; ++y)
    for (int x = 0; x < c.w && !varied; ++x) varied = !Near(RgbAt(img, x, y), first);
  XDestroyImage(img);
  return varied;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "screen_probe: %s\n", why);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cls;
  std::vector<PixelCheck> pixels;
  std::vector<RectCheck> rects;
  double timeout = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage("an option lacks its value");
    const char* v = argv[++i];
    if (arg == "--class") {
      cls = v;
    } else if (arg == "--pixel") {
      PixelCheck c{};
      if (std::sscanf(v, "%d,%d,%x", &c.x, &c.y, &c.rgb) != 3) Usage("--pixel X,Y,RRGGBB");
      pixels.push_back(c);
    } else if (arg == "--varied") {
      RectCheck c{};
      if (std::sscanf(v, "%d,%d,%d,%d", &c.x, &c.y, &c.w, &c.h) != 4 || c.w < 1 || c.h < 1)
        Usage("--varied X,Y,W,H");
      rects.push_back(c);
    } else if (arg == "--timeout") {
      timeout = std::atof(v);
    } else {
      Usage("unknown option");
    }
  }
  if (cls.empty()) Usage("--class is required");
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) Usage("cannot open the display");
  XSetErrorHandler(IgnoreErrors);

  const double start = Now();
  double mapped = 0;
  const timespec pause{0, 10 * 1000 * 1000};  // 10 ms between looks
  while (Now() - start < timeout) {
    const Window w = FindViewable(dpy, DefaultRootWindow(dpy), cls, 1);
    const double seen = Now();
    int ox = 0, oy = 0;
    if (w && Origin(dpy, w, &ox, &oy)) {
      if (mapped == 0) mapped = seen;
      bool painted = true;
      for (const auto& c : pixels) painted = painted && PixelShown(dpy, ox, oy, c);
      for (const auto& c : rects) painted = painted && RectVaried(dpy, ox, oy, c);
      if (painted) {
        std::printf("mapped %.6f painted %.6f window %lu\n", mapped, Now(), w);
        return 0;
      }
    }
    nanosleep(&pause, nullptr);
  }
  std::fprintf(stderr, "screen_probe: no painted window of class %s within %.0f s%s\n", cls.c_str(),
               timeout, mapped ? " (it was mapped)" : "");
  return 1;
}
