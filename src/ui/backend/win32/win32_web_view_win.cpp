// Web panes on Win32: the system web browser control (IWebBrowser2),
// hosted in-process by win32_web_site_win.cpp. When the control cannot be
// made (no browser engine, as under wine) the pane stays empty, a line is
// logged and the window goes on. UI thread of the window.
#include "ui/backend/win32/win32_backend_win.h"

#include <ole2.h>

#include <cstdio>

#include "ui/controls/web_browser.h"

namespace ui {

std::unique_ptr<WebView> MakeHostedBrowser(WebBrowser& browser, const WebViewOptions& options,
                                           HRESULT* error);

std::unique_ptr<WebView> MakeWin32WebView(Win32Backend&, WebBrowser& browser,
                                          const WebViewOptions& options) {
  // Each thread that hosts a browser needs OLE; it stays on for the thread.
  static thread_local const HRESULT ole = OleInitialize(nullptr);
  HRESULT error = ole;
  std::unique_ptr<WebView> view;
  if (SUCCEEDED(ole)) view = MakeHostedBrowser(browser, options, &error);
  if (!view) {
    std::fprintf(stderr, "web view: the system web browser control cannot be created (0x%08lx)\n",
                 static_cast<unsigned long>(error));
    std::fflush(stderr);
  }
  return view;
}

}  // namespace ui
