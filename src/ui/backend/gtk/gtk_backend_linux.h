#pragma once
// The GTK 3 back end (X11): windows, cairo/pango drawing, IM input, timers
// and the per-thread queues on GLib's main context. Internal to the UI
// library and its GTK tests.
//
// Threads: GTK runs on the thread that created the back end (the main
// thread). A window of a worker thread gets a proxy host whose calls run on
// the main thread while the worker waits; the real host there hands events
// back to the worker with Send, and the worker paints into an image surface
// that the main thread shows. Both sides answer each other's sent items
// while waiting, so neither can deadlock. Post and Send work from any
// thread through ThreadQueues; the main thread's queue wakes the GLib loop.
//
// DPI: layout pixels are GDK application pixels; GDK applies the monitor's
// integer scale factor (GDK_SCALE) to the window and to cairo, so the
// library never sees device pixels.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "ui/core/backend.h"
#include "ui/core/thread_queue.h"
#include "ui/backend/gtk/gtk_x11_shape_linux.h"

namespace ui {

class GtkHost;

// The client message by which a second copy of the program asks this one's
// windows to show themselves (data.l[0] kInstanceShowNormal) or to come
// forward (kInstanceBringToFront); see gtk_instance_windows_linux.cpp.
inline constexpr const char* kInstanceAtom = "_VOLAN_INSTANCE_REQUEST";
inline constexpr long kInstanceShowNormal = 1;
inline constexpr long kInstanceBringToFront = 2;

class GtkBackend : public Backend {
 public:
  // Forces the X11 GDK back end and initialises GTK on the calling thread.
  static std::unique_ptr<GtkBackend> Create(std::string* error);
  ~GtkBackend() override;

  std::unique_ptr<WindowHost> CreateHost(WindowWnd& wnd, const WindowCreateParams& p) override;
  Rect WorkAreaFor(const Rect& windowRect) override;
  bool IsKeyDown(uint32_t vk) override;
  Point CursorPos() override;
  std::unique_ptr<WebView> CreateWebView(WebBrowser& browser, const WebViewOptions& options) override;
  std::unique_ptr<TrayIcon> CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) override;
  void SetClipboardText(const std::string& utf8) override;
  std::optional<std::string> GetClipboardText() override;
  bool Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) override;
  MsgResult Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) override;
  int RunLoop(const std::function<bool()>& done) override;
  void PostQuit(int code) override;
  void Forget(WindowWnd& wnd) override;

  bool OnMainThread() const { return std::this_thread::get_id() == main_; }
  // Handles what is queued for the calling thread and pending GTK events,
  // without blocking; returns how many items ran. For tests and benches.
  int Pump();
  // The host of a window of this back end, or nullptr.
  GtkHost* HostOf(const WindowWnd& wnd) const;
  void AddHost(GtkHost* h);
  void RemoveHost(GtkHost* h);
  void SetKey(uint32_t vk, bool down);
  // The drop-down holding the pointer grab, or nullptr (main thread).
  GtkHost* GrabHolder() const { return grab_holder_; }
  void SetGrabHolder(GtkHost* h) { grab_holder_ = h; }
  // Runs `task` on the main thread (GTK's) and waits; the calling thread
  // keeps answering what is sent to it meanwhile.
  void RunOnMain(std::function<void()> task) { queues_.RunOn(main_, std::move(task)); }
  void RunOnThread(std::thread::id t, std::function<void()> task) {
    queues_.RunOn(t, std::move(task));
  }
  MsgResult SendMessageTo(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
    return queues_.Send(wnd, msg, w, l);
  }
  // A native copy of a decoded image (premultiplied ARGB32), made once.
  cairo_surface_t* SurfaceFor(const Image& image);

 private:
  GtkBackend();
  bool RunOne(ThreadQueue& q);

  std::thread::id main_;
  ThreadQueues queues_;
  mutable std::mutex m_;
  std::set<GtkHost*> hosts_;
  std::set<uint32_t> keys_;
  std::mutex surfaces_m_;  // workers paint too
  std::unordered_map<const Image*, cairo_surface_t*> surfaces_;
  GtkHost* grab_holder_ = nullptr;
};

// The GTK back end in use, or nullptr.
GtkBackend* CurrentGtk();

// What a layered window shows instead of (or over) its tree
// (gtk_shaped_linux.cpp).
struct GtkShape {
  ~GtkShape();
  cairo_surface_t* image = nullptr;  // premultiplied copy of the layered image
  Color key = 0;                     // colour cut out of the window's own drawing
  bool ownDrawing = true;            // false: created layered, it shows only its image
  bool composited = false;           // alpha reaches the screen (else: shape mask)
  cairo_region_t* shape = nullptr;   // the shape last set (nullptr: none)
  GdkScreen* screen = nullptr;
  gulong compositedHandler = 0;
  guint idle = 0;  // pending shape update
};

class GtkHost : public WindowHost {
 public:
  // `remote`: the window belongs to a worker thread; this host lives on the
  // main thread and hands every event to the window's thread.
  GtkHost(GtkBackend& backend, WindowWnd& wnd, const WindowCreateParams& p, bool remote = false);
  ~GtkHost() override;
  void Destroy() override;
  void Show(int cmd) override;
  bool IsVisible() const override { return visible_; }
  bool IsIconic() const override { return iconic_; }
  bool IsZoomed() const override { return zoomed_; }
  void Enable(bool on) override;
  bool IsEnabled() const override;
  Rect GetRect() const override { return rect_; }
  void SetRect(const Rect& r) override;
  void SetTitle(const std::string& title) override;
  void SetStyle(uint32_t style, uint32_t exStyle) override;
  uint32_t GetStyle() const override { return style_ | (visible_ ? UIWS_VISIBLE : 0u); }
  uint32_t GetExStyle() const override { return ex_style_; }
  void SetOwner(WindowWnd* owner) override;
  void SetIcon(int resourceId) override { icon_ = resourceId; }
  void SetRoundRegion(Size corner) override;
  void SetLayeredImage(const Image& image, Color key) override;
  void Invalidate(const Rect& r) override;
  void SetTimer(uintptr_t id, unsigned ms) override;
  void KillTimer(uintptr_t id) override;
  void SetFocus() override;
  bool HasFocus() const override { return focused_; }
  void BringToFront() override;
  void SetCapture(bool on) override;
  void SetCursor(CursorShape shape) override;
  void SetTextInput(bool active, const Rect& caret) override;
  void SetToolTip(const std::string& text) override;
  MsgResult DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL l) override;

  GtkWidget* Widget() const { return window_; }
  // The layer native child widgets (web panes) sit in, made on first use.
  GtkWidget* ChildLayer();
  WindowWnd& Window() const { return wnd_; }
  WindowKind Kind() const { return kind_; }
  // Draws the window's tree onto `cr` (what an expose does).
  void Draw(cairo_t* cr);

 private:
  struct Timer;
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self);
  static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer self);
  static void OnRealize(GtkWidget*, gpointer self);
  static GdkFilterReturn OnInstanceMessage(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static void OnCommit(GtkIMContext*, const gchar* text, gpointer self);
  static void OnPreedit(GtkIMContext*, gpointer self);
  static gboolean OnTimer(gpointer timer);
  bool Alive() const;
  MsgResult Deliver(uint32_t msg, MsgParamW w, MsgParamL l);
  // Shaped windows (gtk_shaped_linux.cpp).
  void InitLayered();
  bool DrawShaped(cairo_t* cr);
  void ApplyImageShape();
  void SetShape(cairo_region_t* region, bool input);
  void CarryOwned(bool iconify);
  static void OnCompositedChanged(GdkScreen*, gpointer self);
  void Grab(bool on);
  void FocusChanged(bool in);

  GtkBackend& backend_;
  WindowWnd& wnd_;
  bool remote_;
  WindowWnd* owner_;
  WindowKind kind_;
  GtkWidget* window_ = nullptr;
  GtkIMContext* im_ = nullptr;
  GtkWidget* children_ = nullptr;
  Rect rect_;
  uint32_t style_;
  uint32_t ex_style_;
  int icon_ = 0;
  std::map<uintptr_t, std::unique_ptr<Timer>> timers_;
  mutable std::mutex m_;
  bool enabled_ = true;
  bool visible_ = false;
  bool iconic_ = false;
  bool zoomed_ = false;
  bool focused_ = false;
  bool grabbed_ = false;
  bool text_input_ = false;
  bool destroyed_ = false;
  Size round_;
  std::unique_ptr<GtkShape> shape_;
};

}  // namespace ui

namespace ui {
// The indicator and balloons of a window (gtk_tray_linux.cpp).
std::unique_ptr<TrayIcon> MakeGtkTray(GtkBackend& backend, WindowWnd& wnd, uint32_t callbackMsg);
// A web pane of a window of this thread (gtk_web_view_linux.cpp); nullptr
// when the web engine cannot be loaded.
std::unique_ptr<WebView> MakeGtkWebView(GtkBackend& backend, WebBrowser& browser,
                                        const WebViewOptions& options);
// Whether the web engine library is in the process yet.
bool WebEngineLoaded();
// The proxy host of a worker thread's window (gtk_worker_host_linux.cpp).
std::unique_ptr<WindowHost> MakeWorkerHost(GtkBackend& backend, WindowWnd& wnd,
                                           const WindowCreateParams& p);
}  // namespace ui
