#pragma once
// The Win32 back end: one HWND per library window, GDI+ drawing into a
// back buffer, the thread's own Win32 message queue as its event loop.
// Internal to the UI library and its Windows tests.
//
// Threads: a window's HWND belongs to the thread that made it, so every
// thread with windows runs its own loop (RunLoop, ShowModal). Post and Send
// work from any thread: they become PostMessageW/SendMessageW of private
// registered messages carrying the library's message, so a thread waiting in
// SendMessageW answers what others send it, as the contract asks. Send on
// the window's own thread is a direct call.
//
// DPI: the program is DPI-unaware (the manifest says so): layouts are in
// pixels and Windows scales the whole window on high-DPI monitors, so layout
// pixels equal the pixels this back end sees.
#include <windows.h>
#undef SendMessage
#undef PostMessage

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/core/backend.h"

namespace ui {

class Win32Host;

class Win32Backend : public Backend {
 public:
  // Starts GDI+ (once per process) and registers the private messages.
  static std::unique_ptr<Win32Backend> Create(std::string* error);
  ~Win32Backend() override;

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

  // Handles the calling thread's pending messages without blocking; returns
  // how many ran. For tests and benches.
  int Pump();
  // The HWND of a window of this back end, or nullptr (any thread).
  HWND HwndOf(const WindowWnd& wnd) const;
  Win32Host* HostOf(const WindowWnd& wnd) const;
  WindowWnd* WindowOfHwnd(HWND hwnd) const;
  void AddHost(Win32Host* h, HWND hwnd);
  // Takes the host out of the lookup; posts to it fail from now on.
  void RemoveHost(Win32Host* h);

  // Private messages: a library message sent or posted across threads.
  static UINT SendMsgId();
  static UINT PostMsgId();
  static UINT EnableMsgId();

 private:
  Win32Backend() = default;
  mutable std::mutex m_;
  std::map<const WindowWnd*, std::pair<Win32Host*, HWND>> hosts_;
};

// The Win32 back end in use, or nullptr.
Win32Backend* CurrentWin32();

// Frees the posted library messages waiting for `hwnd` (its thread only).
void FreePostedPackets(HWND hwnd);

// UTF-8 <-> UTF-16.
std::wstring Widen(const std::string& s);
std::string Narrow(const wchar_t* s, size_t n);

class Win32Host : public WindowHost {
 public:
  Win32Host(Win32Backend& backend, WindowWnd& wnd, const WindowCreateParams& p);
  ~Win32Host() override;
  bool Valid() const { return hwnd_ != nullptr; }

  void Destroy() override;
  void Show(int cmd) override;
  bool IsVisible() const override;
  bool IsIconic() const override;
  bool IsZoomed() const override;
  void Enable(bool on) override;
  bool IsEnabled() const override;
  Rect GetRect() const override;
  void SetRect(const Rect& r) override;
  void SetTitle(const std::string& title) override;
  void SetStyle(uint32_t style, uint32_t exStyle) override;
  uint32_t GetStyle() const override;
  uint32_t GetExStyle() const override { return ex_style_; }
  void SetOwner(WindowWnd* owner) override;
  void SetIcon(int resourceId) override;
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

  HWND Hwnd() const { return hwnd_; }
  // Frees the library messages posted to this window and not yet handled
  // (window thread).
  void DrainPosted();
  WindowWnd& Window() const { return wnd_; }
  // Paints the tree into `dc` (the back buffer path of WM_PAINT).
  void PaintInto(HDC dc, const RECT& dirty);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  LRESULT Handle(UINT msg, WPARAM w, LPARAM l);
  LRESULT HandleInput(UINT msg, WPARAM w, LPARAM l, bool* handled);
  bool Alive() const;
  MsgResult Deliver(uint32_t msg, MsgParamW w, MsgParamL l) const;
  void OnPaint();
  void ApplyEnable(bool on);
  void Activate();

  Win32Backend& backend_;
  WindowWnd& wnd_;
  WindowWnd* owner_;
  WindowKind kind_;
  HWND hwnd_ = nullptr;
  uint32_t style_;
  uint32_t ex_style_;
  // Set to false when the host goes, so a handler that destroyed the window
  // stops touching it.
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
  mutable std::mutex m_;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool focused_ = false;
  bool tracking_leave_ = false;
  bool text_input_ = false;
  bool layered_ = false;    // shows an image given by SetLayeredImage
  COLORREF color_key_ = CLR_INVALID;  // own drawing with this colour cut away
  bool activate_on_enable_ = false;
  bool minimised_ = false;
  Rect normal_rect_;  // last rectangle while not minimised
  Size round_;
  HCURSOR cursor_ = nullptr;
  HICON icon_big_ = nullptr;
  HICON icon_small_ = nullptr;
  HWND tooltip_ = nullptr;
  std::wstring tip_text_;
  Rect caret_;
  // The system message being handled: DefaultHandle passes it on unchanged.
  UINT cur_msg_ = 0;
  WPARAM cur_w_ = 0;
  LPARAM cur_l_ = 0;
  // Back buffer of the last paint.
  HDC mem_dc_ = nullptr;
  HBITMAP mem_bmp_ = nullptr;
  HGDIOBJ mem_old_ = nullptr;
  Size mem_size_;
};

// The tray icon of a window (win32_tray_win.cpp).
std::unique_ptr<TrayIcon> MakeWin32Tray(Win32Backend& backend, WindowWnd& wnd, uint32_t callbackMsg);
// A web pane in a window (win32_web_view_win.cpp); nullptr when the
// system's browser control cannot be made.
std::unique_ptr<WebView> MakeWin32WebView(Win32Backend& backend, WebBrowser& browser,
                                          const WebViewOptions& options);

}  // namespace ui
