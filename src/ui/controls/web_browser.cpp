/*
 * Wraps a native web view from the back end and keeps it in step with the control's position and
 * visibility. The view is made only once the control has a paint manager whose window exists. The
 * address lives in url_, so one given before the view exists is loaded when the view is made. The
 * page's new-window and load-finished events go to the event handler when one is set.
 */
#include "ui/controls/web_browser.h"

#include "ui/core/control_factory.h"

#include "ui/core/backend.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

namespace ui {

WebBrowser::WebBrowser() = default;

WebBrowser::~WebBrowser() {
  if (manager_) manager_->OnBrowserDetached(this);
}

void WebBrowser::SyncView() {
  if (!view_) return;
  view_->SetBounds(pos_);
  // IsVisibleInTree rather than the control's own flag, so a hidden ancestor also hides the native
  // pane.
  view_->SetVisible(IsVisibleInTree());
}

void WebBrowser::EnsureView() {
  // Without a live window no view is made, and the address only waits in url_.
  if (view_ || !manager_ || !manager_->GetWindow() || !manager_->GetWindow()->IsWindow()) return;
  view_ = GetBackend().CreateWebView(*this, WebViewOptions{});
  if (!view_) return;
  view_->SetBounds(pos_);
  view_->SetVisible(IsVisibleInTree());
  if (!url_.empty()) view_->Navigate(url_);
}

void WebBrowser::NavigateUrl(const std::string& url) {
  url_ = url;
  EnsureView();
  if (view_) view_->Navigate(url);
}

bool WebBrowser::OnNewWindow(const std::string& url) {
  // With no handler, a page's new window is cancelled.
  return handler_ ? handler_->NewWindow(this, url) : true;
}

void WebBrowser::OnNavigateComplete(const std::string& url) {
  if (handler_) handler_->NavigateComplete(this, url);
}

void WebBrowser::SetPos(const Rect& r) {
  Control::SetPos(r);
  if (view_) {
    view_->SetBounds(pos_);
    view_->SetVisible(IsVisibleInTree());
  }
}

void WebBrowser::SetVisible(bool visible) {
  Control::SetVisible(visible);
  if (view_) view_->SetVisible(IsVisibleInTree());
}

void WebBrowser::SetAttribute(std::string_view name, std::string_view value) {
  // autonavi copies home_ only if it is already set, so homepage must come before autonavi in the
  // attribute list.
  if (name == "homepage") {
    home_ = value;
  } else if (name == "autonavi") {
    // Navigates to the home page once the view exists.
    if (value == "true" && !home_.empty()) url_ = home_;
  } else {
    Control::SetAttribute(name, value);
  }
}

void WebBrowser::SetManager(PaintManager* manager, Container* parent) {
  // The old manager hears of the detach only when the control moves to a different one.
  if (manager_ && manager_ != manager) manager_->OnBrowserDetached(this);
  Control::SetManager(manager, parent);
  if (!manager) {
    // A control leaving the tree drops its native view; joining a tree tries to make one.
    view_.reset();
  } else {
    manager->OnBrowserAttached(this);
    EnsureView();
  }
}

void WebBrowser::Register() {
  RegisterControl("WebBrowser", []() -> Control* { return new WebBrowser(); });
}

}  // namespace ui
