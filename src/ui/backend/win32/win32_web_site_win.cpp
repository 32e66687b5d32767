// The system web browser control hosted in a window with our own client
// site (no ATL): in-place activation in the window, no border, no scroll
// bars and no context menu when asked, new-window and load events passed
// to the WebBrowser control. UI thread of the window (OLE initialised).
#include "ui/backend/win32/win32_backend_win.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstring>

#include "ui/controls/web_browser.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// The identities this file needs, spelled out so no import library has to carry them.
constexpr GUID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
constexpr GUID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
constexpr GUID kDiidEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
constexpr GUID kClsidHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
constexpr GUID kIidDocHostUi = {0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};

// A null BSTR gives an empty string; the length comes from SysStringLen, so text after an embedded
// null is kept.
std::string FromBstr(BSTR s) { return s ? Narrow(s, SysStringLen(s)) : std::string(); }

// One object is the site, the in-place frame, the UI handler and the event sink.
class Site final : public IOleClientSite,
             public IOleInPlaceSite,
             public IOleInPlaceFrame,
             public IDocHostUIHandler,
             public IDispatch {
 public:
  // refs_ starts at 1: the creator holds that reference and hands it to HostedBrowser, which drops
  // it last; QueryInterface and GetWindowContext add the references the control takes.
  Site(HWND hwnd, WebBrowser& browser, const WebViewOptions& options)
      : hwnd_(hwnd), browser_(&browser), options_(options) {}
  // After Detach, Invoke returns at once, so events that still arrive during teardown never reach
  // the WebBrowser.
  void Detach() { browser_ = nullptr; }
  void SetRect(const RECT& r) { rect_ = r; }
  // Set by HostedBrowser while it lives and cleared before the control is closed; Invoke reads it
  // only to fetch the document-complete address.
  IWebBrowser2* web = nullptr;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Each interface of the one object is answered by a cast to its base, so every returned
    // pointer shares refs_; kDiidEvents2 maps to IDispatch because the event sink is called
    // through Invoke.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, kIidDocHostUi)) {
      *out = static_cast<IDocHostUIHandler*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kDiidEvents2)) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // The destructor is private, so the object ends only here, when the last reference goes.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // No container is offered; the out pointer is nulled because COM requires it for a failed call.
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow (site and frame)
  STDMETHODIMP GetWindow(HWND* h) override {
    *h = hwnd_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // The control asks here for its frame and placement. The frame is this object again, so it gets
  // a reference of its own. Both position and clip are the last rect given to SetRect, which is 1
  // by 1 until SetBounds runs.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *doc = nullptr;
    *pos = rect_;
    *clip = rect_;
    info->fMDIApp = FALSE;
    info->hwndFrame = hwnd_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE: keystrokes are not taken as frame accelerators.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return options_.noContextMenu ? S_OK : S_FALSE;  // S_OK: handled, nothing shown
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    info->cbSize = sizeof(*info);
    // The help menu is always off; the border and scroll bars are turned off only when the options
    // ask for it.
    info->dwFlags = DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    if (options_.noBorder) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
    if (options_.noScrollBars) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override { return S_OK; }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  // No external object is exposed to page script.
  STDMETHODIMP GetExternal(IDispatch** d) override {
    *d = nullptr;
    return S_FALSE;
  }
  // S_FALSE with no new string leaves every address as the page gave it.
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }
  // IDispatch: the browser's events
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Only two events are acted on; every other dispatch id is answered with S_OK and ignored.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (!browser_ || !p) return S_OK;
    if (id == DISPID_NEWWINDOW3 && p->cArgs >= 5) {
      // (ppDisp, Cancel, flags, context, url), last argument first.
      const std::string url = p->rgvarg[0].vt == VT_BSTR ? FromBstr(p->rgvarg[0].bstrVal) : "";
      // Setting Cancel stops the control from opening a window of its own, whatever is decided
      // next.
      if (p->rgvarg[3].vt == (VT_BOOL | VT_BYREF)) *p->rgvarg[3].pboolVal = VARIANT_TRUE;
      // Not taken by the window: the desktop's browser shows web addresses
      // only (a page never starts anything else).
      if (!browser_->OnNewWindow(url) &&
          (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0))
        ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (id == DISPID_DOCUMENTCOMPLETE && web) {
      // The address is read from the control rather than from the event arguments; SysFreeString
      // accepts the null left when the call fails.
      BSTR loc = nullptr;
      std::string url;
      if (SUCCEEDED(web->get_LocationURL(&loc))) url = FromBstr(loc);
      SysFreeString(loc);
      browser_->OnNavigateComplete(url);
    }
    return S_OK;
  }

 private:
  virtual ~Site() = default;
  ULONG refs_ = 1;
  HWND hwnd_;
  WebBrowser* browser_;
  WebViewOptions options_;
  // Last bounds, handed back to the control by GetWindowContext.
  RECT rect_{};
};

// Owns one reference each to the site, the control's IOleObject and its IWebBrowser2, all taken
// over from MakeHostedBrowser and released in the destructor.
class HostedBrowser : public WebView {
 public:
  HostedBrowser(Site* site, IOleObject* ole, IWebBrowser2* web) : site_(site), ole_(ole), web_(web) {
    site_->web = web_;
    IConnectionPointContainer* cpc = nullptr;
    // The site is advised as the sink of the control's events, and cp_ and cookie_ are kept so the
    // destructor can unadvise. Without a connection point the view still navigates but reports no
    // events.
    if (SUCCEEDED(web_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
      if (SUCCEEDED(cpc->FindConnectionPoint(kDiidEvents2, &cp_)))
        cp_->Advise(static_cast<IDispatch*>(site_), &cookie_);
      cpc->Release();
    }
    // Silent mode keeps script error dialogs from popping up over the window.
    web_->put_Silent(VARIANT_TRUE);
  }
  ~HostedBrowser() override {
    // Teardown order: the site stops forwarding and the sink is unadvised first. The control is
    // then stopped, hidden, closed and cut off from the site, and only after that are the
    // references dropped, the site's last.
    site_->Detach();
    if (cp_) {
      cp_->Unadvise(cookie_);
      cp_->Release();
    }
    site_->web = nullptr;
    web_->Stop();
    ole_->DoVerb(OLEIVERB_HIDE, nullptr, site_, 0, nullptr, nullptr);
    ole_->Close(OLECLOSE_NOSAVE);
    ole_->SetClientSite(nullptr);
    web_->Release();
    ole_->Release();
    site_->Release();
  }
  void Navigate(const std::string& url) override {
    // VariantInit gives VT_EMPTY, which Navigate takes as not given for the flags, target, post
    // data and headers.
    VARIANT empty;
    VariantInit(&empty);
    BSTR u = SysAllocString(Widen(url).c_str());
    web_->Navigate(u, &empty, &empty, &empty, &empty);
    SysFreeString(u);
  }
  void SetBounds(const Rect& r) override {
    const RECT rc{r.left, r.top, r.right, r.bottom};
    // Stored first, so a later GetWindowContext reports the same rect the in-place object is given
    // here.
    site_->SetRect(rc);
    IOleInPlaceObject* ip = nullptr;
    if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) {
      ip->SetObjectRects(&rc, &rc);
      ip->Release();
    }
  }
  void SetVisible(bool on) override {
    IOleInPlaceObject* ip = nullptr;
    if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) {
      HWND h = nullptr;
      // SW_SHOWNA shows the control's window without activating it, so the focus stays where it
      // was.
      if (SUCCEEDED(ip->GetWindow(&h)) && h) ShowWindow(h, on ? SW_SHOWNA : SW_HIDE);
      ip->Release();
    }
  }

 private:
  Site* site_;
  IOleObject* ole_;
  IWebBrowser2* web_;
  IConnectionPoint* cp_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace

std::unique_ptr<WebView> MakeHostedBrowser(WebBrowser& browser, const WebViewOptions& options,
                                           HRESULT* error) {
  // The host window is that of the paint manager the WebBrowser belongs to; without a manager, a
  // window or a current backend the call fails with E_HANDLE.
  PaintManager* pm = browser.GetManager();
  Win32Backend* backend = CurrentWin32();
  HWND hwnd = pm && pm->GetWindow() && backend ? backend->HwndOf(*pm->GetWindow()) : nullptr;
  if (!hwnd) {
    *error = E_HANDLE;
    return nullptr;
  }
  // The browser control alone shows nothing without the HTML engine behind
  // it (wine without its engine creates the control all the same).
  IUnknown* engine = nullptr;
  HRESULT hr = CoCreateInstance(kClsidHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&engine));
  if (FAILED(hr) || !engine) {
    *error = FAILED(hr) ? hr : E_FAIL;
    return nullptr;
  }
  // Only a probe: the engine instance is released at once, since its creation alone shows the
  // engine is there.
  engine->Release();
  IOleObject* ole = nullptr;
  hr = CoCreateInstance(kClsidWebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&ole));
  if (FAILED(hr) || !ole) {
    *error = FAILED(hr) ? hr : E_FAIL;
    return nullptr;
  }
  auto* site = new Site(hwnd, browser, options);
  // A 1 by 1 rect until the first SetBounds, so activation has a rect to use.
  RECT rc{0, 0, 1, 1};
  site->SetRect(rc);
  IWebBrowser2* web = nullptr;
  hr = ole->SetClientSite(site);
  // Each step runs only if the one before succeeded, and the first failure's HRESULT is the one
  // reported.
  if (SUCCEEDED(hr)) hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, hwnd, &rc);
  if (SUCCEEDED(hr)) hr = ole->QueryInterface(kIidWebBrowser2, reinterpret_cast<void**>(&web));
  if (FAILED(hr) || !web) {
    // Undone in reverse: the control is closed, the site is taken back from it, and then both
    // references are dropped; the site's Release balances its starting count.
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    ole->Release();
    site->Release();
    *error = FAILED(hr) ? hr : E_FAIL;
    return nullptr;
  }
  // Ownership of site, ole and web passes to the HostedBrowser.
  return std::make_unique<HostedBrowser>(site, ole, web);
}

}  // namespace ui
