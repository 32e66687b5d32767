// A library window as an HWND: creation under the window's own class name,
// placement, showing, owner, timers, focus, shapes. The window procedure
// and painting are in win32_wndproc_win.cpp.
#include "ui/backend/win32/win32_backend_win.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <set>

#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

std::mutex& ClassMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

// Window classes are registered once per name: the name is what other
// programs (and a second instance) look the window up by.
bool EnsureClass(const std::wstring& name, uint32_t classStyle, WNDPROC proc) {
  static std::set<std::wstring>& done = *new std::set<std::wstring>;
  std::lock_guard<std::mutex> lock(ClassMutex());
  if (done.count(name)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = classStyle | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = name.c_str();
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  done.insert(name);
  return true;
}

// The native style: no caption (the library draws its own frame); the
// frame bits stay so the taskbar can minimise and restore the window.
DWORD NativeStyle(uint32_t style) {
  return (style & ~(WS_CAPTION | WS_VISIBLE)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}
// Layered comes with SetLayeredImage: a layered window without content is
// invisible.
DWORD NativeExStyle(uint32_t exStyle) { return exStyle & ~WS_EX_LAYERED; }

}  // namespace

Win32Host::Win32Host(Win32Backend& backend, WindowWnd& wnd, const WindowCreateParams& p)
    : backend_(backend),
      wnd_(wnd),
      owner_(p.owner),
      kind_(p.kind),
      style_(p.style & ~UIWS_VISIBLE),
      ex_style_(p.exStyle) {
  const std::wstring cls = Widen(p.className.empty() ? std::string("VolanWindow") : p.className);
  if (!EnsureClass(cls, p.classStyle, &Win32Host::WndProc)) return;
  const Rect r = InitialWindowRect(p.rect, backend_.WorkAreaFor({}));
  normal_rect_ = r;
  HWND owner = owner_ ? backend_.HwndOf(*owner_) : nullptr;
  DWORD ex = NativeExStyle(ex_style_);
  // Windows of the kinds that stay off the taskbar.
  if (kind_ == WindowKind::DropDown) ex |= WS_EX_TOOLWINDOW;
  hwnd_ = CreateWindowExW(ex, cls.c_str(), Widen(p.title).c_str(), NativeStyle(style_), r.left,
                          r.top, std::max(0, r.Width()), std::max(0, r.Height()), owner, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  cursor_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  // The frame change makes WM_NCCALCSIZE apply: the client is the window.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  backend_.AddHost(this, hwnd_);
}

Win32Host::~Win32Host() {
  if (!destroyed_) Destroy();
  *life_ = false;
}

void Win32Host::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  backend_.RemoveHost(this);
  if (!hwnd_) return;
  DrainPosted();
  const bool was_active = GetActiveWindow() == hwnd_;
  HWND hwnd = hwnd_;
  // The window procedure answers nothing more for the library.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (tooltip_) DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  DestroyWindow(hwnd);
  hwnd_ = nullptr;
  if (mem_dc_) {
    SelectObject(mem_dc_, mem_old_);
    DeleteDC(mem_dc_);
    mem_dc_ = nullptr;
  }
  if (mem_bmp_) DeleteObject(mem_bmp_);
  mem_bmp_ = nullptr;
  if (icon_big_) DestroyIcon(icon_big_);
  if (icon_small_) DestroyIcon(icon_small_);
  icon_big_ = icon_small_ = nullptr;
  // The focus goes back to the owner, as when a dialog closes; a modal
  // dialog's owner is still disabled here and is activated once enabled.
  if (was_active && owner_) {
    Win32Host* o = backend_.HostOf(*owner_);
    if (o && o->hwnd_ && GetWindowThreadProcessId(o->hwnd_, nullptr) == GetCurrentThreadId()) {
      if (o->IsEnabled()) {
        o->Activate();
      } else {
        o->activate_on_enable_ = true;
      }
    }
  }
}

void Win32Host::DrainPosted() { FreePostedPackets(hwnd_); }

bool Win32Host::Alive() const {
  std::thread::id t;
  return !destroyed_ && hwnd_ && LookupWindow(&wnd_, t);
}

MsgResult Win32Host::Deliver(uint32_t msg, MsgParamW w, MsgParamL l) const {
  return wnd_.Dispatch(msg, w, l);
}

void Win32Host::Show(int cmd) {
  if (destroyed_) return;
  // The show commands have the Win32 numbers.
  ShowWindow(hwnd_, cmd);
  if (cmd == UISW_SHOWNORMAL || cmd == UISW_SHOW || cmd == UISW_RESTORE ||
      cmd == UISW_SHOWMAXIMIZED) {
    if (!destroyed_ && hwnd_) Activate();
  }
}

void Win32Host::Activate() {
  if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  ::SetFocus(hwnd_);
}

bool Win32Host::IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
bool Win32Host::IsIconic() const { return hwnd_ && ::IsIconic(hwnd_); }
bool Win32Host::IsZoomed() const { return hwnd_ && ::IsZoomed(hwnd_); }

void Win32Host::Enable(bool on) {
  {
    std::lock_guard<std::mutex> lock(m_);
    enabled_ = on;
  }
  if (!hwnd_) return;
  if (GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId()) {
    ApplyEnable(on);
  } else {
    // Another thread's modal loop: the window's own thread applies it, so
    // this call never waits on that thread.
    PostMessageW(hwnd_, Win32Backend::EnableMsgId(), on ? 1 : 0, 0);
  }
}

void Win32Host::ApplyEnable(bool on) {
  if (!hwnd_) return;
  EnableWindow(hwnd_, on ? TRUE : FALSE);
  if (on && activate_on_enable_) {
    activate_on_enable_ = false;
    Activate();
  }
}

bool Win32Host::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_);
  return enabled_;
}

Rect Win32Host::GetRect() const {
  if (!hwnd_) return normal_rect_;
  if (::IsIconic(hwnd_)) return normal_rect_;
  RECT rc{};
  GetWindowRect(hwnd_, &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

void Win32Host::SetRect(const Rect& r) {
  if (destroyed_) return;
  // WM_MOVE and WM_SIZE come back through the window procedure.
  SetWindowPos(hwnd_, nullptr, r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Host::SetTitle(const std::string& title) {
  if (!destroyed_) SetWindowTextW(hwnd_, Widen(title).c_str());
}

void Win32Host::SetStyle(uint32_t style, uint32_t exStyle) {
  style_ = style & ~UIWS_VISIBLE;
  ex_style_ = exStyle;
  if (destroyed_) return;
  const DWORD visible = GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(NativeStyle(style_) | visible));
  DWORD ex = NativeExStyle(exStyle) | (layered_ || color_key_ != CLR_INVALID ? WS_EX_LAYERED : 0);
  if (kind_ == WindowKind::DropDown) ex |= WS_EX_TOOLWINDOW;
  SetWindowLongW(hwnd_, GWL_EXSTYLE, static_cast<LONG>(ex));
  SetWindowPos(hwnd_, (exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

uint32_t Win32Host::GetStyle() const { return style_ | (IsVisible() ? UIWS_VISIBLE : 0u); }

void Win32Host::SetOwner(WindowWnd* owner) {
  owner_ = owner;
  if (destroyed_) return;
  HWND o = owner ? backend_.HwndOf(*owner) : nullptr;
  SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(o));
}

void Win32Host::SetIcon(int resourceId) {
  if (destroyed_) return;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  auto load = [&](int cx, int cy) {
    return static_cast<HICON>(LoadImageW(inst, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, cx, cy, 0));
  };
  HICON big = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  HICON small = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  if (!big && !small) return;  // not in this program's resources
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (icon_big_) DestroyIcon(icon_big_);
  if (icon_small_) DestroyIcon(icon_small_);
  icon_big_ = big;
  icon_small_ = small;
}

void Win32Host::SetRoundRegion(Size corner) {
  round_ = corner;
  if (destroyed_) return;
  if (corner.cx <= 0 && corner.cy <= 0) {
    SetWindowRgn(hwnd_, nullptr, TRUE);
    return;
  }
  const Rect r = GetRect();
  // The region belongs to the window after this call.
  HRGN rgn = CreateRoundRectRgn(0, 0, r.Width() + 1, r.Height() + 1, corner.cx, corner.cy);
  if (rgn && !SetWindowRgn(hwnd_, rgn, TRUE)) DeleteObject(rgn);
}

void Win32Host::SetLayeredImage(const Image& image, Color key) {
  if (destroyed_) return;
  const LONG ex = GetWindowLongW(hwnd_, GWL_EXSTYLE);
  if (image.width <= 0 || image.height <= 0) {
    // The window keeps drawing itself; only the key colour is cut away
    // (no key: nothing is).
    if (layered_) return;
    if (key == 0) {
      if (color_key_ == CLR_INVALID) return;
      color_key_ = CLR_INVALID;
      SetWindowLongW(hwnd_, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
      InvalidateRect(hwnd_, nullptr, FALSE);
      return;
    }
    color_key_ = RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    SetWindowLongW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd_, color_key_, 255, LWA_COLORKEY);
    InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  if (!layered_) {
    layered_ = true;
    // A window given attributes takes no image until it is layered anew.
    if (color_key_ != CLR_INVALID) {
      color_key_ = CLR_INVALID;
      SetWindowLongW(hwnd_, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
    }
    SetWindowLongW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = image.width;
  bi.bmiHeader.biHeight = -image.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp && bits) {
    // Premultiplied BGRA; the key colour (when set) is cut away entirely.
    const uint8_t* s = image.rgba.data();
    auto* d = static_cast<uint8_t*>(bits);
    const uint32_t keyRgb = key & 0xFFFFFF;
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
      unsigned a = s[3];
      const uint32_t rgb = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
      if (key != 0 && rgb == keyRgb) a = 0;
      d[0] = static_cast<uint8_t>(s[2] * a / 255);
      d[1] = static_cast<uint8_t>(s[1] * a / 255);
      d[2] = static_cast<uint8_t>(s[0] * a / 255);
      d[3] = static_cast<uint8_t>(a);
      s += 4;
      d += 4;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    const Rect r = GetRect();
    POINT at{r.left, r.top};
    SIZE size{image.width, image.height};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd_, screen, &at, &size, mem, &src, 0, &blend, ULW_ALPHA);
    SelectObject(mem, old);
    // The size follows the image; WM_SIZE tells the library.
    if (r.Width() != image.width || r.Height() != image.height)
      SetRect({r.left, r.top, r.left + image.width, r.top + image.height});
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

void Win32Host::Invalidate(const Rect& r) {
  if (destroyed_ || layered_) return;
  RECT rc{r.left, r.top, r.right, r.bottom};
  // WM_PAINT comes later from the loop; no erase (the back buffer covers all).
  InvalidateRect(hwnd_, &rc, FALSE);
}

void Win32Host::SetTimer(uintptr_t id, unsigned ms) {
  if (!destroyed_) ::SetTimer(hwnd_, id, std::max(1u, ms), nullptr);
}

void Win32Host::KillTimer(uintptr_t id) {
  if (!destroyed_) ::KillTimer(hwnd_, id);
}

void Win32Host::SetFocus() {
  if (!destroyed_ && IsWindowVisible(hwnd_)) Activate();
}

void Win32Host::BringToFront() {
  if (destroyed_) return;
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd_);
}

void Win32Host::SetCapture(bool on) {
  if (destroyed_) return;
  if (on) {
    ::SetCapture(hwnd_);
  } else if (GetCapture() == hwnd_) {
    ReleaseCapture();
  }
}

void Win32Host::SetCursor(CursorShape shape) {
  LPCWSTR id = MAKEINTRESOURCEW(32512);  // IDC_ARROW
  switch (shape) {
    case CursorShape::Hand: id = MAKEINTRESOURCEW(32649); break;
    case CursorShape::IBeam: id = MAKEINTRESOURCEW(32513); break;
    case CursorShape::SizeWE: id = MAKEINTRESOURCEW(32644); break;
    case CursorShape::SizeNS: id = MAKEINTRESOURCEW(32645); break;
    case CursorShape::Arrow: break;
  }
  cursor_ = LoadCursorW(nullptr, id);
  // Shown now when the pointer is over this window; WM_SETCURSOR keeps it.
  POINT p{};
  if (!destroyed_ && GetCursorPos(&p) && WindowFromPoint(p) == hwnd_) ::SetCursor(cursor_);
}

void Win32Host::SetTextInput(bool active, const Rect& caret) {
  text_input_ = active;
  caret_ = caret;
  if (destroyed_) return;
  // The input method is on only while a text field has the focus.
  ImmAssociateContextEx(hwnd_, nullptr, active ? IACE_DEFAULT : 0);
  if (!active) return;
  if (HIMC imc = ImmGetContext(hwnd_)) {
    COMPOSITIONFORM cf{};
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = {caret.left, caret.top};
    ImmSetCompositionWindow(imc, &cf);
    CANDIDATEFORM cand{};
    cand.dwStyle = CFS_CANDIDATEPOS;
    cand.ptCurrentPos = {caret.left, caret.bottom};
    ImmSetCandidateWindow(imc, &cand);
    ImmReleaseContext(hwnd_, imc);
  }
}

void Win32Host::SetToolTip(const std::string& text) {
  if (destroyed_) return;
  const std::wstring wide = Widen(text);
  if (!tooltip_) {
    if (wide.empty()) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tip_text_ = wide;
    ti.lpszText = tip_text_.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  tip_text_ = wide;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  ti.lpszText = tip_text_.data();
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(tooltip_, TTM_ACTIVATE, wide.empty() ? FALSE : TRUE, 0);
}

MsgResult Win32Host::DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL l) {
  if (destroyed_ || !hwnd_) return 0;
  switch (msg) {
    case UIMSG_SYSCOMMAND:
      if ((w & 0xFFF0) == UISC_MOVE && (GetKeyState(VK_LBUTTON) & 0x8000)) {
        // The caption command with the button down: a move drag by mouse.
        // The drag starts from the pointer (the system's own command
        // carries it; the library's does not).
        LPARAM at = cur_msg_ == WM_SYSCOMMAND ? cur_l_ : 0;
        if (cur_msg_ != WM_SYSCOMMAND) {
          POINT p{};
          GetCursorPos(&p);
          at = MAKELPARAM(p.x, p.y);
        }
        ReleaseCapture();
        return DefWindowProcW(hwnd_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, at);
      }
      return DefWindowProcW(hwnd_, WM_SYSCOMMAND, w, l);
    case UIMSG_IME_STARTCOMPOSITION:
    case UIMSG_IME_ENDCOMPOSITION:
    case UIMSG_IME_COMPOSITION:
      // The system's composition window, with the message as it came.
      if (cur_msg_ == msg) return DefWindowProcW(hwnd_, cur_msg_, cur_w_, cur_l_);
      return 0;
    default:
      return 0;
  }
}

}  // namespace ui
