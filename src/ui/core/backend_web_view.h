#pragma once
// Web-view contract: the native page behind a WebBrowser control.
//
// The view reports to its WebBrowser on the window's thread: a page asking
// for a new window goes to WebBrowser::OnNewWindow (true: cancelled, the
// engine opens nothing), a finished load to WebBrowser::OnNavigateComplete.
//
// The pane has no border, no scroll bars and no context menu of its own when
// the options say so (the program's panes ask for all three).
//
// Threads: the UI thread of the browser's window.
#include <string>

#include "ui/core/types.h"

namespace ui {

struct WebViewOptions {
  bool noBorder = true;
  bool noScrollBars = true;
  bool noContextMenu = true;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual void Navigate(const std::string& url) = 0;
  // Client rectangle of the pane in its window (layout pixels).
  virtual void SetBounds(const Rect& clientRect) = 0;
  virtual void SetVisible(bool on) = 0;
};

}  // namespace ui
