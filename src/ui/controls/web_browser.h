#pragma once
// `WebBrowser` ("WebBrowserUI"): a web page inside a window. The page itself
// is shown by the back end's web view; this control keeps the address and
// forwards the page's events to an event handler. UI thread only.
#include <memory>
#include <string>

#include "ui/core/control.h"

namespace ui {

class WebView;
class WebBrowser;

class WebBrowserEventHandler {
 public:
  virtual ~WebBrowserEventHandler() = default;
  // The page asks for a new window showing `url`. Return true to cancel it
  // (the default), false to let the back end open it its own way.
  virtual bool NewWindow(WebBrowser* /*browser*/, const std::string& /*url*/) { return true; }
  virtual void NavigateComplete(WebBrowser* /*browser*/, const std::string& /*url*/) {}
};

class WebBrowser : public Control {
 public:
  WebBrowser();
  ~WebBrowser() override;
  const char* GetClass() const override { return "WebBrowserUI"; }
  // Registers the layout element name of this class.
  static void Register();

  void NavigateUrl(const std::string& url);
  const std::string& GetUrl() const { return url_; }
  void SetWebBrowserEventHandler(WebBrowserEventHandler* handler) { handler_ = handler; }
  WebBrowserEventHandler* GetWebBrowserEventHandler() const { return handler_; }
  WebView* GetView() const { return view_.get(); }

  // Called by the back end's web view (UI thread).
  bool OnNewWindow(const std::string& url);
  void OnNavigateComplete(const std::string& url);

  // Shows or hides the native view as the control's page is shown or hidden.
  void SyncView();

  void SetPos(const Rect& r) override;
  void SetVisible(bool visible = true) override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetManager(PaintManager* manager, Container* parent) override;

 private:
  void EnsureView();
  std::unique_ptr<WebView> view_;
  WebBrowserEventHandler* handler_ = nullptr;
  std::string url_;
  std::string home_;
};

using WebBrowserUI = WebBrowser;

}  // namespace ui
