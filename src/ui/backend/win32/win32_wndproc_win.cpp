// The window procedure of every library window: the library's packets,
// the undecorated frame, painting through the back buffer, and input turned
// into the library's messages (the numbers are the Win32 ones).
#include "ui/backend/win32/win32_backend_win.h"

#include <imm.h>

#include <algorithm>

#include "ui/backend/win32/win32_canvas_win.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {

MsgResult RunPacket(UINT msg, WPARAM w, LPARAM l, bool* handled);

namespace {

// The library window of an HWND, or nullptr (another program's window
// included: its data must never be taken for one of ours).
WindowWnd* WindowOf(HWND hwnd) {
  Win32Backend* b = CurrentWin32();
  return hwnd && b ? b->WindowOfHwnd(hwnd) : nullptr;
}

std::string CompositionString(HWND hwnd, DWORD kind) {
  std::string out;
  if (HIMC imc = ImmGetContext(hwnd)) {
    const LONG bytes = ImmGetCompositionStringW(imc, kind, nullptr, 0);
    if (bytes > 0) {
      std::wstring w(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
      ImmGetCompositionStringW(imc, kind, w.data(), static_cast<DWORD>(bytes));
      out = Narrow(w.data(), w.size());
    }
    ImmReleaseContext(hwnd, imc);
  }
  return out;
}

}  // namespace

LRESULT CALLBACK Win32Host::WndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hwnd, msg, w, l);
  }
  auto* self = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) {
    // A packet for a window that is going away: free it, answer 0.
    bool handled = false;
    if (msg == Win32Backend::PostMsgId()) {
      RunPacket(msg, w, l, &handled);
      return 0;
    }
    if (msg == Win32Backend::SendMsgId()) return 0;
    return DefWindowProcW(hwnd, msg, w, l);
  }
  // Keep the previous system message: handlers nest (a send inside a paint).
  const UINT pm = self->cur_msg_;
  const WPARAM pw = self->cur_w_;
  const LPARAM pl = self->cur_l_;
  self->cur_msg_ = msg;
  self->cur_w_ = w;
  self->cur_l_ = l;
  std::shared_ptr<bool> life = self->life_;
  const LRESULT r = self->Handle(msg, w, l);
  if (*life) {
    self->cur_msg_ = pm;
    self->cur_w_ = pw;
    self->cur_l_ = pl;
  }
  return r;
}

LRESULT Win32Host::Handle(UINT msg, WPARAM w, LPARAM l) {
  bool handled = false;
  const MsgResult packet = RunPacket(msg, w, l, &handled);
  if (handled) return packet;
  if (msg == Win32Backend::EnableMsgId()) {
    ApplyEnable(w != 0);
    return 0;
  }
  // Before the library registered the window (creation) and after it let
  // it go, the system's defaults apply.
  if (!Alive()) {
    if (msg == WM_NCCALCSIZE && w) return 0;
    return DefWindowProcW(hwnd_, msg, w, l);
  }
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_NCCALCSIZE:
      // Undecorated: the client area is the whole window.
      if (w) return 0;
      break;
    case WM_NCPAINT:
      return 0;
    case WM_NCACTIVATE:
      Deliver(UIMSG_NCACTIVATE, w ? 1 : 0, 0);
      return TRUE;  // no system frame to repaint
    case WM_NCHITTEST: {
      const MsgResult hit = Deliver(UIMSG_NCHITTEST, 0, l);
          return hit;
    }
    case WM_ERASEBKGND:
      return 1;  // the back buffer covers everything
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_GETMINMAXINFO: {
      // Maximised: the monitor's work area, not the whole screen.
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      MONITORINFO mi{};
      mi.cbSize = sizeof(mi);
      if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) {
        mmi->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
        mmi->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
      }
      mmi->ptMinTrackSize = {1, 1};
      return 0;
    }
    case WM_MOVE: {
      if (!::IsIconic(hwnd)) {
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        normal_rect_ = {rc.left, rc.top, rc.right, rc.bottom};
      }
      Deliver(UIMSG_MOVE, 0, l);
      return 0;
    }
    case WM_SIZE: {
      // Owned windows (the window a shaped background carries) go and come
      // back with their owner, however it was minimised.
      if (w == SIZE_MINIMIZED && !minimised_) {
        minimised_ = true;
        ShowOwnedPopups(hwnd, FALSE);
      } else if (w != SIZE_MINIMIZED && minimised_) {
        minimised_ = false;
        ShowOwnedPopups(hwnd, TRUE);
      }
      if (w != SIZE_MINIMIZED) {
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        normal_rect_ = {rc.left, rc.top, rc.right, rc.bottom};
        if (round_.cx > 0 || round_.cy > 0) SetRoundRegion(round_);
      }
      Deliver(UIMSG_SIZE, w, w == SIZE_MINIMIZED ? 0 : l);
      return 0;
    }
    case WM_SHOWWINDOW:
      Deliver(UIMSG_SHOWWINDOW, w ? 1 : 0, 0);
      return DefWindowProcW(hwnd, msg, w, l);
    case WM_ACTIVATE:
      Deliver(UIMSG_ACTIVATE, LOWORD(w) != WA_INACTIVE ? 1 : 0, 0);
      if (LOWORD(w) != WA_INACTIVE && !HIWORD(w) && *life_ && Alive()) {
        // Activation by a click or by the system also gives the focus.
        if (GetFocus() != hwnd) ::SetFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      Deliver(UIMSG_SETFOCUS, reinterpret_cast<MsgParamW>(WindowOf(reinterpret_cast<HWND>(w))), 0);
      if (*life_ && text_input_) SetTextInput(true, caret_);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      Deliver(UIMSG_KILLFOCUS, reinterpret_cast<MsgParamW>(WindowOf(reinterpret_cast<HWND>(w))), 0);
      return 0;
    case WM_CLOSE:
      // Alt+F4, the taskbar: the library decides (its default destroys).
      Deliver(UIMSG_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      return Deliver(UIMSG_SYSCOMMAND, w, l);
    case WM_TIMER:
      Deliver(UIMSG_TIMER, w, 0);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT) {
        ::SetCursor(cursor_);
        return TRUE;
      }
      break;
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_CREATE:
      // The library sends its own create and destroy messages.
      return DefWindowProcW(hwnd, msg, w, l);
    default: {
      bool input = false;
      const LRESULT r = HandleInput(msg, w, l, &input);
      if (input) return r;
      // Messages of the program's own range (tray callbacks, TaskbarCreated
      // and other registered messages) go to the window.
      if (msg >= WM_USER) return Deliver(msg, w, l);
      break;
    }
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

LRESULT Win32Host::HandleInput(UINT msg, WPARAM w, LPARAM l, bool* handled) {
  *handled = true;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!tracking_leave_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
        tracking_leave_ = TrackMouseEvent(&tme) != FALSE;
      }
      Deliver(UIMSG_MOUSEMOVE, w, l);
      return 0;
    case WM_MOUSELEAVE:
      tracking_leave_ = false;
      Deliver(UIMSG_MOUSELEAVE, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
      Deliver(msg, w, l);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      Deliver(msg, w, 0);
      return 0;
    case WM_CHAR: {
      // Typed text; control characters arrive as their key messages.
      static thread_local wchar_t high = 0;
      const wchar_t c = static_cast<wchar_t>(w);
      if (c >= 0xD800 && c <= 0xDBFF) {
        high = c;
        return 0;
      }
      if (c < 0x20 || c == 0x7F || !text_input_) {
        high = 0;
        return 0;
      }
      wchar_t buf[2];
      size_t n = 0;
      if (high && c >= 0xDC00 && c <= 0xDFFF) buf[n++] = high;
      buf[n++] = c;
      high = 0;
      const std::string s = Narrow(buf, n);
      Deliver(UIMSG_TEXTINPUT, 0, reinterpret_cast<MsgParamL>(&s));
      return 0;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      return Deliver(msg, w, l);
    case WM_IME_COMPOSITION: {
      if (l & GCS_RESULTSTR) {
        // The committed text; answered here so no WM_CHAR repeats it.
        const std::string s = CompositionString(hwnd_, GCS_RESULTSTR);
        if (!s.empty()) Deliver(UIMSG_TEXTINPUT, 0, reinterpret_cast<MsgParamL>(&s));
        return 0;
      }
      const std::string pre = CompositionString(hwnd_, GCS_COMPSTR);
      return Deliver(UIMSG_IME_COMPOSITION, 0, reinterpret_cast<MsgParamL>(&pre));
    }
    default:
      *handled = false;
      return 0;
  }
}

void Win32Host::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!layered_ && dc) {
    std::shared_ptr<bool> life = life_;
    HWND hwnd = hwnd_;
    // Lays the tree out (and sends "windowinit" once).
    Deliver(UIMSG_PAINT, 0, 0);
    if (*life && Alive()) {
      PaintInto(dc, ps.rcPaint);
    }
    EndPaint(hwnd, &ps);
    return;
  }
  EndPaint(hwnd_, &ps);
}

void Win32Host::PaintInto(HDC dc, const RECT& dirty) {
  PaintManager* pm = wnd_.GetPaintManager();
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int w = std::max<int>(1, client.right), h = std::max<int>(1, client.bottom);
  if (!mem_dc_) {
    mem_dc_ = CreateCompatibleDC(dc);
  }
  if (!mem_bmp_ || mem_size_.cx != w || mem_size_.cy != h) {
    if (mem_bmp_) {
      SelectObject(mem_dc_, mem_old_);
      DeleteObject(mem_bmp_);
    }
    mem_bmp_ = CreateCompatibleBitmap(dc, w, h);
    mem_old_ = SelectObject(mem_dc_, mem_bmp_);
    mem_size_ = {w, h};
  }
  if (pm) {
    GdiplusCanvas canvas(mem_dc_);
    if (canvas.Valid()) {
      // Only the dirty part is drawn and copied: no flicker, little work.
      const Rect d{dirty.left, dirty.top, dirty.right, dirty.bottom};
      canvas.PushClip(d);
      pm->Paint(canvas);
      canvas.PopClip();
    }
  }
  BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, mem_dc_,
         dirty.left, dirty.top, SRCCOPY);
}

}  // namespace ui
