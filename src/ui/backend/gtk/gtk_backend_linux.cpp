/*
 * Implements the back end on GTK restricted to X11. Create initialises GTK and records the
 * instance in g_current. The constructor marks its thread as main, and that thread's queue wakes
 * GLib's context. Post and Send go through per-thread queues. RunLoop on the main thread
 * alternates queue items with GLib iterations, while other threads wait on their own queue. Hosts
 * and tracked keys share m_, converted image surfaces use surfaces_m_, and clipboard calls from
 * other threads are redone on the main thread.
 */
#include "ui/backend/gtk/gtk_backend_linux.h"

#include <chrono>
#include <cstdlib>

#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

GtkBackend* g_current = nullptr;

}  // namespace

GtkBackend* CurrentGtk() { return g_current; }

GtkBackend::GtkBackend() : main_(std::this_thread::get_id()) {
  // The main thread's queue wakes GLib's loop; other threads' queues wait on
  // their own condition variable.
  queues_.onNew = [main = main_](std::thread::id t, ThreadQueue& q) {
    if (t == main) q.wake = [] { g_main_context_wakeup(nullptr); };
  };
}

std::unique_ptr<GtkBackend> GtkBackend::Create(std::string* error) {
  // Window lookup by class, shaped windows and input shapes are X11 features.
  gdk_set_allowed_backends("x11");
  // Without a display this returns null with a reason, and g_current stays unchanged.
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) *error = "cannot open the X11 display (DISPLAY is unset or unreachable)";
    return nullptr;
  }
  std::unique_ptr<GtkBackend> b(new GtkBackend());
  g_current = b.get();
  return b;
}

GtkBackend::~GtkBackend() {
  if (g_current == this) g_current = nullptr;
  // Every cached cairo surface is released here.
  for (auto& [img, surface] : surfaces_) cairo_surface_destroy(surface);
}

std::unique_ptr<WindowHost> GtkBackend::CreateHost(WindowWnd& wnd, const WindowCreateParams& p) {
  // Off the main thread a worker host is made instead of a GtkHost.
  if (!OnMainThread()) return MakeWorkerHost(*this, wnd, p);
  return std::make_unique<GtkHost>(*this, wnd, p);
}

Rect GtkBackend::WorkAreaFor(const Rect& r) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  // The monitor is taken at the rectangle's centre, for example (0,0,200,100) gives (100,50). The
  // fallbacks are the primary monitor, then monitor 0, then a fixed 1024x768.
  if (!r.IsEmpty()) {
    const Point c = r.Center();
    monitor = gdk_display_get_monitor_at_point(display, c.x, c.y);
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {0, 0, 1024, 768};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // Width and height become right and bottom, so x=0 with width 1920 gives right 1920.
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

bool GtkBackend::IsKeyDown(uint32_t vk) {
  // Shift and Control come from the live modifier state. Every other key is down only while SetKey
  // has recorded it.
  if (vk == UIVK_SHIFT || vk == UIVK_CONTROL) {
    GdkKeymap* map = gdk_keymap_get_for_display(gdk_display_get_default());
    const guint mods = gdk_keymap_get_modifier_state(map);
    return (mods & (vk == UIVK_SHIFT ? GDK_SHIFT_MASK : GDK_CONTROL_MASK)) != 0;
  }
  std::lock_guard<std::mutex> lock(m_);
  return keys_.count(vk) != 0;
}

void GtkBackend::SetKey(uint32_t vk, bool down) {
  std::lock_guard<std::mutex> lock(m_);
  if (down) {
    keys_.insert(vk);
  } else {
    keys_.erase(vk);
  }
}

Point GtkBackend::CursorPos() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x, y};
}

std::unique_ptr<WebView> GtkBackend::CreateWebView(WebBrowser& browser,
                                                   const WebViewOptions& options) {
  return MakeGtkWebView(*this, browser, options);
}

std::unique_ptr<TrayIcon> GtkBackend::CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) {
  return MakeGtkTray(*this, wnd, callbackMsg);
}

void GtkBackend::SetClipboardText(const std::string& utf8) {
  if (!OnMainThread()) {
    // Calls from other threads are repeated on the main thread through RunOnMain.
    RunOnMain([&] { SetClipboardText(utf8); });
    return;
  }
  GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(board, utf8.data(), static_cast<gint>(utf8.size()));
}

std::optional<std::string> GtkBackend::GetClipboardText() {
  if (!OnMainThread()) {
    std::optional<std::string> out;
    RunOnMain([&] { out = GetClipboardText(); });
    return out;
  }
  // Waits in a nested loop for the owner's answer (GTK bounds the wait).
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  // No clipboard text gives nullopt. Otherwise the GLib string is copied, then freed.
  if (!text) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

bool GtkBackend::Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  return queues_.Post(wnd, msg, w, l);
}

MsgResult GtkBackend::Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  return queues_.Send(wnd, msg, w, l);
}

bool GtkBackend::RunOne(ThreadQueue& q) {
  QueueItem item;
  if (!q.TakeAny(item)) return false;
  RunQueueItem(item);
  return true;
}

int GtkBackend::RunLoop(const std::function<bool()>& done) {
  auto q = queues_.QueueOf(std::this_thread::get_id());
  const bool gtk = OnMainThread();
  // `done` may turn true on another thread with nothing to wake GLib (a flag
  // a worker sets): while a condition is given, the loop looks again at
  // least every 20 ms. The source goes with this loop, also on quit.
  struct Tick {
    guint id = 0;
    ~Tick() {
      if (id) g_source_remove(id);
    }
  } tick;
  if (gtk && done) {
    // The callback does nothing and keeps the source alive, only so that the blocking iteration
    // returns at least every 20 ms.
    tick.id = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  }
  while (!done || !done()) {
    // Quit is checked before any item. A loop with a condition leaves the quit flag set so the
    // outer loop also ends, and only the outermost loop clears it.
    if (q->QuitRequested()) {
      const int code = q->QuitCode();
      if (!done) q->ClearQuit();
      return code;
    }
    // One item per round, so done and quit are rechecked between items.
    if (RunOne(*q)) continue;
    if (gtk) {
      // Blocks until an event, a timer or the queue's wake-up.
      g_main_context_iteration(nullptr, TRUE);
    } else {
      QueueItem item;
      // Other threads wait at most 20 ms, so done is rechecked at least that often.
      if (q->Wait(item, std::chrono::milliseconds(20)) == ThreadQueue::WaitResult::Item) {
        RunQueueItem(item);
      }
    }
  }
  return 0;
}

int GtkBackend::Pump() {
  auto q = queues_.QueueOf(std::this_thread::get_id());
  int n = 0;
  // Runs ready work without blocking, one queue item and one GLib iteration per round. It stops at
  // the first idle round or after 100000 rounds, and counts only queue items.
  for (int round = 0; round < 100000; ++round) {
    bool any = false;
    if (RunOne(*q)) {
      ++n;
      any = true;
    }
    if (OnMainThread() && g_main_context_iteration(nullptr, FALSE)) any = true;
    if (!any) break;
  }
  return n;
}

void GtkBackend::PostQuit(int code) {
  // Marks the calling thread's queue, not any window's.
  queues_.QueueOf(std::this_thread::get_id())->Quit(code);
}

void GtkBackend::Forget(WindowWnd& wnd) { queues_.Forget(wnd); }

GtkHost* GtkBackend::HostOf(const WindowWnd& wnd) const {
  std::lock_guard<std::mutex> lock(m_);
  for (GtkHost* h : hosts_) {
    if (&h->Window() == &wnd) return h;
  }
  return nullptr;
}

void GtkBackend::AddHost(GtkHost* h) {
  std::lock_guard<std::mutex> lock(m_);
  hosts_.insert(h);
}

void GtkBackend::RemoveHost(GtkHost* h) {
  std::lock_guard<std::mutex> lock(m_);
  hosts_.erase(h);
}

cairo_surface_t* GtkBackend::SurfaceFor(const Image& image) {
  std::lock_guard<std::mutex> lock(surfaces_m_);
  auto it = surfaces_.find(&image);
  // The cache is keyed by the Image's address. An entry whose size no longer matches is destroyed
  // and rebuilt.
  if (it != surfaces_.end()) {
    cairo_surface_t* s = it->second;
    if (cairo_image_surface_get_width(s) == image.width &&
        cairo_image_surface_get_height(s) == image.height)
      return s;
    cairo_surface_destroy(s);
    surfaces_.erase(it);
  }
  // Skin images live as long as their skin, so the copies are kept too; a
  // surface may be in use on another thread, so none is dropped early.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  // Flushed before raw writes, and marked dirty after them.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    // Source rows are packed at width*4 bytes, while destination rows use cairo's stride.
    const uint8_t* src = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t a = src[3];
      // Converts RGBA to premultiplied ARGB32, so (255,0,0,128) becomes a=128, r=255*128/255=128,
      // giving 0x80800000.
      const uint32_t r = src[0] * a / 255, g = src[1] * a / 255, b = src[2] * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
      src += 4;
    }
  }
  cairo_surface_mark_dirty(s);
  surfaces_[&image] = s;
  return s;
}

}  // namespace ui
