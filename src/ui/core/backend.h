#pragma once
// The seam between the UI library and a windowing system. A back end
// (headless for tests; GTK and Win32 for the programs) supplies native
// windows (backend_window_host.h), drawing (backend_canvas.h), the
// per-thread event loop (backend_event_loop.h), web views
// (backend_web_view.h) and the tray icon (backend_tray.h); each header
// states its contract.
//
// Each program's entry point installs its back end with SetBackend before
// the first window; using the library without one is a programming error
// (GetBackend aborts with a message), never a silent default.
//
// Threads: SetBackend once at start, before any window. Post and Send may be
// called from any thread; everything else: UI threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/backend_canvas.h"
#include "ui/core/backend_event_loop.h"
#include "ui/core/backend_tray.h"
#include "ui/core/backend_web_view.h"
#include "ui/core/backend_window_host.h"
#include "ui/core/messages.h"
#include "ui/core/types.h"

namespace ui {

class WindowWnd;
class WebBrowser;

class Backend : public EventLoop {
 public:
  virtual std::unique_ptr<WindowHost> CreateHost(WindowWnd& wnd, const WindowCreateParams& p) = 0;
  // Work area of the monitor holding `windowRect`, or of the primary monitor.
  virtual Rect WorkAreaFor(const Rect& windowRect) = 0;
  virtual bool IsKeyDown(uint32_t vk) = 0;
  virtual Point CursorPos() = 0;  // screen
  // nullptr when the platform has no web engine (the control stays empty).
  virtual std::unique_ptr<WebView> CreateWebView(WebBrowser& browser,
                                                 const WebViewOptions& options) = 0;
  // Tray icon whose events reach `wnd` as `callbackMsg` (see backend_tray.h).
  virtual std::unique_ptr<TrayIcon> CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) = 0;
  // The system clipboard's text (UTF-8), for edits' copy, cut and paste.
  // Set replaces what the clipboard holds; Get answers nullopt when it holds
  // no text. UI threads (a back end whose window system has one thread
  // carries the call there and waits).
  virtual void SetClipboardText(const std::string& utf8) = 0;
  virtual std::optional<std::string> GetClipboardText() = 0;
};

// The back end in use; aborts when none was installed.
Backend& GetBackend();
// Whether one was installed (tests of start-up code ask).
bool HasBackend();
void SetBackend(std::unique_ptr<Backend> backend);

// Runs the calling thread's loop until PostQuitMessage; returns its code.
int MessageLoop();
void PostQuitMessage(int code);

}  // namespace ui
