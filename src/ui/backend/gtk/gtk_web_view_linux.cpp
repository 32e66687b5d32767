// Web panes on GTK: WebKitGTK 4.1, loaded with dlopen when the first pane is
// made (linking it costs every run ~31 MB even without a pane). Panes are
// created related to the first one so they share one web process. Main
// thread.
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/paint_manager.h"
#include "ui/controls/web_browser.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// The few WebKit entry points the panes use.
struct WebKit {
  GtkWidget* (*newView)() = nullptr;
  GtkWidget* (*newRelated)(GtkWidget*) = nullptr;
  void (*loadUri)(GtkWidget*, const char*) = nullptr;
  const char* (*getUri)(GtkWidget*) = nullptr;
  void (*runJs)(GtkWidget*, const char*, void*, void*, void*) = nullptr;
  void* (*decisionAction)(void*) = nullptr;
  void* (*actionRequest)(void*) = nullptr;
  const char* (*requestUri)(void*) = nullptr;
  void (*ignore)(void*) = nullptr;
  bool ok = false;
};

const WebKit& Api() {
  static const WebKit api = [] {
    WebKit k;
    // Under a plain X server, compositing mode costs a web process ~60 MB
    // more and draws nothing a window snapshot can read.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    void* lib = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return k;
    auto sym = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    k.ok = sym(k.newView, "webkit_web_view_new") &&
           sym(k.newRelated, "webkit_web_view_new_with_related_view") &&
           sym(k.loadUri, "webkit_web_view_load_uri") &&
           sym(k.getUri, "webkit_web_view_get_uri") &&
           sym(k.runJs, "webkit_web_view_run_javascript") &&
           sym(k.decisionAction, "webkit_navigation_policy_decision_get_navigation_action") &&
           sym(k.actionRequest, "webkit_navigation_action_get_request") &&
           sym(k.requestUri, "webkit_uri_request_get_uri") &&
           sym(k.ignore, "webkit_policy_decision_ignore");
    return k;  // the library stays loaded for the process
  }();
  return api;
}

GtkWidget* g_first_view = nullptr;  // the pane the others are related to

class GtkWebView : public WebView {
 public:
  // `owner`: the thread of the browser's window, which gets the page's events.
  GtkWebView(GtkHost& host, WebBrowser& browser, const WebViewOptions& options,
             std::thread::id owner = std::this_thread::get_id())
      : browser_(browser), options_(options), owner_(owner) {
    const WebKit& k = Api();
    view_ = g_first_view ? k.newRelated(g_first_view) : k.newView();
    g_object_ref_sink(view_);
    if (!g_first_view) {
      g_first_view = view_;
      g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&g_first_view));
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecide), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoad), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    gtk_fixed_put(GTK_FIXED(host.ChildLayer()), view_, 0, 0);
  }
  ~GtkWebView() override {
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(view_);
    g_object_unref(view_);
  }
  void Navigate(const std::string& url) override { Api().loadUri(view_, url.c_str()); }
  void SetBounds(const Rect& r) override {
    GtkWidget* parent = gtk_widget_get_parent(view_);
    if (parent) gtk_fixed_move(GTK_FIXED(parent), view_, r.left, r.top);
    gtk_widget_set_size_request(view_, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  void SetVisible(bool on) override {
    if (on) {
      gtk_widget_show(view_);
    } else {
      gtk_widget_hide(view_);
    }
  }

 private:
  static gboolean OnDecide(GtkWidget*, void* decision, int type, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (type != 1) return FALSE;  // only new-window requests are ours
    const WebKit& k = Api();
    const char* uri = k.requestUri(k.actionRequest(k.decisionAction(decision)));
    const std::string url = uri ? uri : "";
    k.ignore(decision);
    bool cancelled = true;
    self->OnOwner([&] { cancelled = self->browser_.OnNewWindow(url); });
    // Not cancelled by the window: the desktop's browser shows it.
    if (!cancelled) g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
    return TRUE;
  }
  static void OnLoad(GtkWidget* view, int event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (event != 3) return;  // WEBKIT_LOAD_FINISHED
    if (self->options_.noScrollBars) {
      Api().runJs(view, "document.documentElement.style.overflow='hidden';", nullptr, nullptr,
                  nullptr);
    }
    const char* uri = Api().getUri(view);
    const std::string url = uri ? uri : "";
    self->OnOwner([&] { self->browser_.OnNavigateComplete(url); });
  }
  static gboolean OnContextMenu(GtkWidget*, void*, void*, void*, gpointer data) {
    return static_cast<GtkWebView*>(data)->options_.noContextMenu;
  }

  // Runs `fn` on the window's thread (a worker's window: it waits there).
  void OnOwner(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == owner_) {
      fn();
    } else if (GtkBackend* b = CurrentGtk()) {
      b->RunOnThread(owner_, fn);
    }
  }

  WebBrowser& browser_;
  WebViewOptions options_;
  std::thread::id owner_;
  GtkWidget* view_ = nullptr;
};

// The pane of a worker thread's window: the real pane lives on the main
// thread beside the window's real host; every call runs there while the
// worker waits, and the page's events come back to the worker.
class GtkWorkerWebView : public WebView {
 public:
  GtkWorkerWebView(GtkBackend& b, std::unique_ptr<GtkWebView> inner)
      : b_(b), inner_(std::move(inner)) {}
  ~GtkWorkerWebView() override {
    GtkWebView* inner = inner_.release();
    b_.RunOnMain([inner] { delete inner; });
  }
  void Navigate(const std::string& url) override { b_.RunOnMain([&] { inner_->Navigate(url); }); }
  void SetBounds(const Rect& r) override { b_.RunOnMain([&] { inner_->SetBounds(r); }); }
  void SetVisible(bool on) override { b_.RunOnMain([&] { inner_->SetVisible(on); }); }

 private:
  GtkBackend& b_;
  std::unique_ptr<GtkWebView> inner_;
};

}  // namespace

std::unique_ptr<WebView> MakeGtkWebView(GtkBackend& backend, WebBrowser& browser,
                                        const WebViewOptions& options) {
  PaintManager* pm = browser.GetManager();
  WindowWnd* wnd = pm ? pm->GetWindow() : nullptr;
  if (!wnd) return nullptr;
  if (!backend.OnMainThread()) {
    const std::thread::id worker = std::this_thread::get_id();
    std::unique_ptr<GtkWebView> inner;
    backend.RunOnMain([&] {
      GtkHost* host = Api().ok ? backend.HostOf(*wnd) : nullptr;
      if (host) inner = std::make_unique<GtkWebView>(*host, browser, options, worker);
    });
    if (!inner) return nullptr;
    return std::make_unique<GtkWorkerWebView>(backend, std::move(inner));
  }
  if (!Api().ok) return nullptr;
  GtkHost* host = backend.HostOf(*wnd);
  if (!host) return nullptr;
  return std::make_unique<GtkWebView>(*host, browser, options);
}

bool WebEngineLoaded() { return dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

}  // namespace ui
