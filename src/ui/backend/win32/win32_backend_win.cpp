#include "ui/backend/win32/win32_backend_win.h"

#include <commctrl.h>

#include <cstring>
#include <thread>

#include "ui/backend/win32/win32_canvas_win.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

Win32Backend* g_current = nullptr;

// A library message carried by one of the private messages. A sent packet
// lives on the sender's stack (it waits); a posted one on the heap, freed by
// the window procedure or when the window drops its queue.
struct Packet {
  WindowWnd* wnd;
  uint32_t msg;
  MsgParamW w;
  MsgParamL l;
};

}  // namespace

Win32Backend* CurrentWin32() { return g_current; }

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* s, size_t len) {
  if (!s || len == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), out.data(), n, nullptr, nullptr);
  return out;
}

UINT Win32Backend::SendMsgId() {
  static const UINT id = RegisterWindowMessageW(L"VolanUiSend");
  return id;
}
UINT Win32Backend::PostMsgId() {
  static const UINT id = RegisterWindowMessageW(L"VolanUiPost");
  return id;
}
UINT Win32Backend::EnableMsgId() {
  static const UINT id = RegisterWindowMessageW(L"VolanUiEnable");
  return id;
}

std::unique_ptr<Win32Backend> Win32Backend::Create(std::string* error) {
  if (!StartGdiplus()) {
    if (error) *error = "GDI+ cannot start";
    return nullptr;
  }
  if (!SendMsgId() || !PostMsgId() || !EnableMsgId()) {
    if (error) *error = "cannot register the window messages";
    return nullptr;
  }
  // Tool tips come from the common controls.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  std::unique_ptr<Win32Backend> b(new Win32Backend());
  g_current = b.get();
  return b;
}

Win32Backend::~Win32Backend() {
  if (g_current == this) g_current = nullptr;
}

std::unique_ptr<WindowHost> Win32Backend::CreateHost(WindowWnd& wnd, const WindowCreateParams& p) {
  auto host = std::make_unique<Win32Host>(*this, wnd, p);
  if (!host->Valid()) return nullptr;
  return host;
}

Rect Win32Backend::WorkAreaFor(const Rect& r) {
  RECT rc{r.left, r.top, r.right, r.bottom};
  HMONITOR mon = r.IsEmpty() ? MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)
                             : MonitorFromRect(&rc, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!mon || !GetMonitorInfoW(mon, &mi)) return {0, 0, 1024, 768};
  return {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

bool Win32Backend::IsKeyDown(uint32_t vk) { return (GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

Point Win32Backend::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

std::unique_ptr<WebView> Win32Backend::CreateWebView(WebBrowser& browser,
                                                     const WebViewOptions& options) {
  return MakeWin32WebView(*this, browser, options);
}

std::unique_ptr<TrayIcon> Win32Backend::CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) {
  return MakeWin32Tray(*this, wnd, callbackMsg);
}

namespace {

// The clipboard needs an owner window: a hidden message-only one per
// thread, kept for the thread's life.
HWND ClipboardOwner() {
  static thread_local HWND owner = [] {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"VolanClipboardOwner";
      return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered ? CreateWindowExW(0, L"VolanClipboardOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, GetModuleHandleW(nullptr), nullptr)
                      : nullptr;
  }();
  return owner;
}

// Another program may hold the clipboard for a moment.
bool OpenBoard(HWND owner) {
  for (int i = 0; i < 10; ++i) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

void Win32Backend::SetClipboardText(const std::string& utf8) {
  const std::wstring text = Widen(utf8);
  if (!OpenBoard(ClipboardOwner())) return;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), bytes);
      GlobalUnlock(mem);
      // The clipboard owns the memory once this succeeds.
      if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

std::optional<std::string> Win32Backend::GetClipboardText() {
  if (!OpenBoard(ClipboardOwner())) return std::nullopt;
  std::optional<std::string> out;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
      // Bounded by the block's size: a text without its terminator ends there.
      const size_t cap = GlobalSize(mem) / sizeof(wchar_t);
      size_t n = 0;
      while (n < cap && p[n]) ++n;
      out = Narrow(p, n);
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  return out;
}

bool Win32Backend::Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  std::thread::id t;
  if (!LookupWindow(&wnd, t)) return false;
  // Held while posting: the window's Destroy takes the entry out under the
  // same lock before it drops its queue, so no packet lands after that.
  std::lock_guard<std::mutex> lock(m_);
  auto it = hosts_.find(&wnd);
  if (it == hosts_.end()) return false;
  auto* p = new Packet{&wnd, msg, w, l};
  if (!PostMessageW(it->second.second, PostMsgId(), 0, reinterpret_cast<LPARAM>(p))) {
    delete p;
    return false;
  }
  return true;
}

MsgResult Win32Backend::Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  std::thread::id t;
  if (!LookupWindow(&wnd, t)) return 0;
  if (t == std::this_thread::get_id()) return wnd.Dispatch(msg, w, l);
  const HWND hwnd = HwndOf(wnd);
  if (!hwnd) return 0;
  Packet p{&wnd, msg, w, l};
  // SendMessageW answers messages sent to this thread while it waits.
  return SendMessageW(hwnd, SendMsgId(), reinterpret_cast<WPARAM>(&p), 0);
}

int Win32Backend::RunLoop(const std::function<bool()>& done) {
  MSG m;
  for (;;) {
    if (done && done()) return 0;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        const int code = static_cast<int>(m.wParam);
        // A nested loop leaves the quit for the outer loop.
        if (done) ::PostQuitMessage(code);
        return code;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
      continue;
    }
    // PeekMessage answered sent messages, which may have ended the loop.
    if (done && done()) return 0;
    // `done` may turn true on another thread with no message to wake this
    // one (a flag a worker sets): with a condition, look again every 20 ms.
    MsgWaitForMultipleObjectsEx(0, nullptr, done ? 20 : INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int Win32Backend::Pump() {
  MSG m;
  int n = 0;
  for (int round = 0; round < 100000; ++round) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) break;
    if (m.message == WM_QUIT) {
      // Not ours to consume: the next loop sees it.
      ::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

void Win32Backend::PostQuit(int code) { ::PostQuitMessage(code); }

void Win32Backend::Forget(WindowWnd& wnd) {
  if (Win32Host* h = HostOf(wnd)) h->DrainPosted();
}

void FreePostedPackets(HWND hwnd) {
  // Posted packets wait in the window thread's queue: only that thread can
  // take them out. Posted messages only: nothing sent is answered here.
  if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return;
  MSG m;
  while (PeekMessageW(&m, hwnd, Win32Backend::PostMsgId(), Win32Backend::PostMsgId(),
                      PM_REMOVE | PM_NOYIELD | PM_QS_POSTMESSAGE))
    delete reinterpret_cast<Packet*>(m.lParam);
}

HWND Win32Backend::HwndOf(const WindowWnd& wnd) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = hosts_.find(&wnd);
  return it == hosts_.end() ? nullptr : it->second.second;
}

Win32Host* Win32Backend::HostOf(const WindowWnd& wnd) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = hosts_.find(&wnd);
  return it == hosts_.end() ? nullptr : it->second.first;
}

WindowWnd* Win32Backend::WindowOfHwnd(HWND hwnd) const {
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& [wnd, entry] : hosts_)
    if (entry.second == hwnd) return const_cast<WindowWnd*>(wnd);
  return nullptr;
}

void Win32Backend::AddHost(Win32Host* h, HWND hwnd) {
  std::lock_guard<std::mutex> lock(m_);
  hosts_[&h->Window()] = {h, hwnd};
}

void Win32Backend::RemoveHost(Win32Host* h) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = hosts_.find(&h->Window());
  if (it != hosts_.end() && it->second.first == h) hosts_.erase(it);
}

// The packet messages, unpacked on the window's thread by Win32Host.
MsgResult RunPacket(UINT msg, WPARAM w, LPARAM l, bool* handled) {
  *handled = false;
  Packet* p = nullptr;
  if (msg == Win32Backend::SendMsgId()) {
    p = reinterpret_cast<Packet*>(w);
  } else if (msg == Win32Backend::PostMsgId()) {
    p = reinterpret_cast<Packet*>(l);
  } else {
    return 0;
  }
  *handled = true;
  const Packet copy = *p;
  if (msg == Win32Backend::PostMsgId()) delete p;
  std::thread::id t;
  if (!LookupWindow(copy.wnd, t) || t != std::this_thread::get_id()) return 0;
  return copy.wnd->Dispatch(copy.msg, copy.w, copy.l);
}

}  // namespace ui
